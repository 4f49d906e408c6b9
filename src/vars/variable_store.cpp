// The variable store. Both blocks are resized together; the numeric block is published
// to the shared variable service each time it changes.
#include "vars/variable_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kemu::vars {

// Keeps numbers and strings in two blocks, 26 entries plus the extras in each. set_extra_count
// resizes the numeric block first, then rebuilds the strings empty; until it has succeeded once
// there are no string slots and set_string returns false. The numeric words lie in the store's own
// vector, a home's area or an attached block, and set_numeric_block changes their pointer, count
// and bound together.
bool VariableStore::set_string(std::int16_t index, std::string_view text) {
  const int slots = letter_variable_count + string_extra_count_;
  if (strings_.empty() || index < 0 || index >= slots) return false;
  char* slot = strings_.data() + static_cast<std::size_t>(index) * string_slot_size;
  const std::size_t length = std::min(text.size(), max_string_length);
  std::memcpy(slot, text.data(), length);
  slot[length] = '\0';
  return true;
}

std::string_view VariableStore::string_slot(std::int16_t index) const {
  if (strings_.empty()) return {};
  const int slots = letter_variable_count + string_extra_count_;
  // With 10 extras there are 36 slots, so index 40 or -1 reads slot 35.
  const int slot_index = (index < 0 || index >= slots) ? slots - 1 : index;
  return strings_.data() + static_cast<std::size_t>(slot_index) * string_slot_size;
}

int VariableStore::set_extra_count(std::int16_t count) {
  if (count < 0) {
    release();
    return 0;
  }
  if (count > max_extra_count) {
    library_error = static_cast<std::uint16_t>(LibraryError::out_of_range);
    return -1;
  }
  if (resize_numeric(count) != 0 || replace_strings(count) != 0) {
    library_error = static_cast<std::uint16_t>(LibraryError::not_enough_memory);
    return -1;
  }
  return 0;
}

// Keeps the first min(old, new) words; words that a growth adds are zero. The count
// changes only with the block, so no access can reach past its end.
int VariableStore::resize_numeric(int count) {
  // A release keeps the extra count but nulls the pointer; counting 0 old words then makes the
  // whole reused area zero.
  const std::size_t old_words = numeric_ ? letter_variable_count + numeric_extra_count_ : 0;
  const std::size_t new_words = letter_variable_count + count;
  if (home_) {
    const std::span<std::int16_t> area = home_->numeric_area();
    if (area.size() < new_words) return -1;
    // Growing from 10 to 20 extras keeps words 0 to 35 and clears 36 to 45; shrinking gives an
    // empty range.
    std::fill(area.begin() + static_cast<std::ptrdiff_t>(std::min(old_words, new_words)),
              area.begin() + static_cast<std::ptrdiff_t>(new_words), 0);
    set_numeric_block(area.data(), count);
    home_->publish_numeric_block(numeric_, static_cast<std::int16_t>(count));
    return 0;
  }
  try {
    own_words_.resize(new_words, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  set_numeric_block(own_words_.data(), count);
  return 0;
}

int VariableStore::replace_strings(int count) {
  // Freed first so that the old and new blocks need not fit in memory together; after a failure
  // the empty vector makes both string accessors stop early.
  strings_.clear();
  strings_.shrink_to_fit();
  try {
    strings_.assign(string_slot_size * static_cast<std::size_t>(letter_variable_count + count), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  string_extra_count_ = count;
  return 0;
}

void VariableStore::release() {
  set_numeric_block(nullptr, numeric_extra_count_);
  own_words_.clear();
  own_words_.shrink_to_fit();
  if (home_) home_->publish_numeric_block(nullptr, -1);
  strings_.clear();
  strings_.shrink_to_fit();
}

void VariableStore::attach_numeric_block(std::int16_t* block, std::int16_t extra_count) {
  set_numeric_block(block, extra_count);
}

void VariableStore::set_numeric_block(std::int16_t* block, int extra_count) {
  numeric_ = block;
  numeric_extra_count_ = extra_count;
  // At most 30026, so a negative index cast to unsigned (-1 becomes 65535) fails the same single
  // comparison as one that is too large.
  numeric_words_ =
      block ? static_cast<std::uint16_t>(std::max(0, letter_variable_count + extra_count)) : 0;
}

}  // namespace kemu::vars
