// The PC BIOS keyboard buffer ring and DOS console input without echo.
#include "platform/keys/key_buffer.h"

namespace kemu::platform {

namespace {

// Keeps typed keys in a ring between head_ and tail_, and turns them into the bytes a program
// reads. KeyBuffer moves whole key words; ConsoleInput pops one at a time and holds back the scan
// code of an extended key for its next call.
constexpr std::uint16_t character_mask = 0x00FF;
constexpr int scan_code_shift = 8;
constexpr std::uint16_t ctrl_break_key_word = 0x0000;

}  // namespace

bool KeyBuffer::push(std::uint16_t key_word) {
  const std::size_t after_tail = next_slot(tail_);
  // Equal indexes mean empty, so filling the last slot would look like no keys at all. With head_
  // 0 and tail_ 15 the next slot is 0, and the key is refused.
  if (after_tail == head_) return false;
  slots_[tail_] = key_word;
  tail_ = after_tail;
  return true;
}

std::size_t KeyBuffer::size() const {
  // Adding slot_count handles a wrapped tail: head_ 14 and tail_ 2 give (2 + 16 - 14) % 16 = 4.
  return (tail_ + slot_count - head_) % slot_count;
}

bool KeyBuffer::empty() const {
  return head_ == tail_;
}

std::optional<std::uint16_t> KeyBuffer::pop() {
  if (empty()) return std::nullopt;
  const std::uint16_t key_word = slots_[head_];
  head_ = next_slot(head_);
  return key_word;
}

void KeyBuffer::flush() {
  head_ = tail_;
}

void KeyBuffer::ctrl_break() {
  flush();
  // Can't fail, as the flush has just made room.
  push(ctrl_break_key_word);
}

std::optional<std::uint8_t> ConsoleInput::read_byte(KeyBuffer& buffer) {
  // Comes before the pop so that the two bytes of one key stay together: 0x4800 reads as 0, then
  // 0x48.
  if (pending_scan_code_) {
    const std::uint8_t scan_code = *pending_scan_code_;
    pending_scan_code_.reset();
    return scan_code;
  }
  const std::optional<std::uint16_t> key_word = buffer.pop();
  if (!key_word) return std::nullopt;
  const auto character = static_cast<std::uint8_t>(*key_word & character_mask);
  if (character == 0) pending_scan_code_ = static_cast<std::uint8_t>(*key_word >> scan_code_shift);
  return character;
}

}  // namespace kemu::platform
