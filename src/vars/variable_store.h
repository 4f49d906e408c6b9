// The variable store: 26 numeric and 26 string variables a..z and a$..z$ and the extra
// entries of each kind that defm asks for, read and written by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vars/library_error.h"

namespace kemu::vars {

constexpr int letter_variable_count = 26;
constexpr int max_extra_count = 30000;
// A string slot holds a text of at most 79 bytes and its terminator.
constexpr std::size_t string_slot_size = 80;
constexpr std::size_t max_string_length = string_slot_size - 1;
constexpr std::size_t max_numeric_words = letter_variable_count + max_extra_count;

// Where the numeric block lives while a script runs, and who hears of it: the shared
// variable service keeps the block in memory that the programs a script starts can reach.
class NumericBlockHome {
 public:
  virtual ~NumericBlockHome() = default;
  // Room for max_numeric_words words.
  virtual std::span<std::int16_t> numeric_area() = 0;
  // The block and its extra count, published each time they change; null and -1 once the
  // block is released.
  virtual void publish_numeric_block(const std::int16_t* block, std::int16_t extra_count) = 0;
};

class VariableStore {
 public:
  VariableStore() = default;
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  // The value of a numeric variable; 0 for an index outside the block.
  std::int16_t get_numeric(std::int16_t index) const {
    return holds_numeric(index) ? numeric_[index] : 0;
  }
  // Read access to the numeric block for a stretch in which nothing resizes it.
  struct NumericView {
    const std::int16_t* words;
    std::uint16_t count;
    std::int16_t get(std::int16_t index) const {
      return static_cast<std::uint16_t>(index) < count ? words[index] : 0;
    }
  };
  NumericView numeric_view() const { return {numeric_, numeric_words_}; }
  // Stores the low 16 bits of `value`; false (nothing stored) for an index outside the block.
  bool set_numeric(std::int16_t index, std::int32_t value) {
    if (!holds_numeric(index)) return false;
    numeric_[index] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return true;
  }
  // Copies a text of at most 79 bytes into a string slot; false outside the block.
  bool set_string(std::int16_t index, std::string_view text);
  // The text of a string slot; an index outside the block gives the last slot.
  std::string_view string_slot(std::int16_t index) const;

  // Resizes both blocks to 26 + count entries: numeric values survive, every string is
  // emptied. A negative count releases both. 0, or -1 with library_error set.
  int set_extra_count(std::int16_t count);
  std::int16_t extra_count() const { return static_cast<std::int16_t>(numeric_extra_count_); }

  // From now on the numeric block lives in `home` (null: in the store's own memory).
  void set_numeric_home(NumericBlockHome* home) { home_ = home; }
  // Makes a block owned elsewhere (an interpreter's, reached through the service) this
  // store's numeric block, with `extra_count` extra words.
  void attach_numeric_block(std::int16_t* block, std::int16_t extra_count);

  std::uint16_t library_error = 0;

 private:
  // A negative index, cast, lies past every block.
  bool holds_numeric(std::int16_t index) const {
    return static_cast<std::uint16_t>(index) < numeric_words_;
  }
  void set_numeric_block(std::int16_t* block, int extra_count);
  int resize_numeric(int count);
  int replace_strings(int count);
  void release();

  NumericBlockHome* home_ = nullptr;
  std::vector<std::int16_t> own_words_;
  std::int16_t* numeric_ = nullptr;
  int numeric_extra_count_ = 0;
  // 26 + numeric_extra_count_ while there is a numeric block, else 0.
  std::uint16_t numeric_words_ = 0;
  std::vector<char> strings_;
  int string_extra_count_ = 0;
};

}  // namespace kemu::vars
