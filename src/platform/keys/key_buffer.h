// The PC BIOS keyboard buffer and DOS console input without echo read from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kemu::platform {

// The BIOS keyboard buffer: a ring of key words (character code in the low byte, PC scan
// code in the high byte). One slot always stays free, so it holds one key fewer than it has
// slots; a key typed into a full buffer is lost.
class KeyBuffer {
 public:
  static constexpr std::size_t slot_count = 16;
  static constexpr std::size_t capacity = slot_count - 1;

  // Stores `key_word` as the newest key; false (and the key is lost) when the buffer is full.
  bool push(std::uint16_t key_word);
  // The number of keys waiting, 0..capacity.
  std::size_t size() const;
  bool empty() const;
  // Removes and gives the oldest key; nothing when the buffer is empty.
  std::optional<std::uint16_t> pop();
  // Discards every waiting key.
  void flush();
  // What the BIOS does on Ctrl-Break: the buffer is emptied and a 0x0000 key word is stored.
  // Setting the break flag is the caller's job.
  void ctrl_break();

 private:
  static std::size_t next_slot(std::size_t slot) { return (slot + 1) % slot_count; }

  std::array<std::uint16_t, slot_count> slots_{};
  std::size_t head_ = 0;  // slot of the oldest key
  std::size_t tail_ = 0;  // slot the next key goes into
};

// DOS console input without echo: an extended key (character code 0) is read as two bytes,
// 0 and then its scan code, so the scan code waits here between the two reads.
class ConsoleInput {
 public:
  // The next input byte: a scan code left over from an extended key if one waits; otherwise
  // the next key's character code, or 0 for an extended key (its scan code comes at the next
  // read). Nothing when no byte waits and the buffer is empty.
  std::optional<std::uint8_t> read_byte(KeyBuffer& buffer);

 private:
  std::optional<std::uint8_t> pending_scan_code_;
};

}  // namespace kemu::platform
