// The shared variable service's object as every process sees it: the service record, the
// interpreter's numeric block and the file list's entries, laid out as on the palmtop with
// offsets in place of addresses.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace kemu::platform {

// The first record word of every object of ours: "KEMU".
inline constexpr std::uint32_t shared_record_magic = 0x4B454D55;
inline constexpr std::uint16_t shared_service_version = 0x12;
// Room for the largest numeric block: the 26 letter variables and 30000 extra words.
inline constexpr std::size_t shared_numeric_capacity = 26 + 30000;

// One listed file, laid out as the palmtop lays out a file-list entry (96 bytes). Where the
// palmtop links entries by far address, `prev` and `next` hold offsets into the object (0:
// none). Numbers are little-endian, as on the palmtop.
struct FileListEntry {
  char name[80];  // with the pattern's directory part, NUL-terminated
  std::uint32_t file_size;
  std::uint16_t file_date;  // DOS date word
  std::uint16_t file_time;  // DOS time word
  std::uint32_t prev;
  std::uint32_t next;
};
// Slot 0 holds the list's anchor; the others room for the most names a file count counts.
inline constexpr std::size_t shared_file_slots = 65536;

// The service record. Where the palmtop keeps addresses, the object keeps offsets into
// itself (0: none), since every process maps it at an address of its own.
struct SharedRecord {
  std::uint32_t magic;
  std::uint16_t version;
  std::uint16_t reserved_after_version;
  // shared_numeric_offset while the interpreter's numeric block is present, else 0.
  std::uint32_t numeric_block_offset;
  // The block's extra count; -1 once the interpreter released its blocks.
  std::int16_t numeric_count;
  std::uint16_t reserved_after_count;
  // The anchor entry's offset once the interpreter has made a file list, else 0.
  std::uint32_t file_list_anchor;
  std::uint16_t file_count;
  std::uint16_t reserved_after_file_count;
  std::uint32_t spare_address;
  std::uint32_t reserved_tail;
};

// The whole object: the record, the numeric words (little-endian int16, index 26 + k is
// the array element @(k)), then the file-list entries. Pages are zero until first used, so
// the room for entries costs nothing until a list fills it.
struct SharedObject {
  SharedRecord record;
  std::array<std::int16_t, shared_numeric_capacity> numeric_words;
  std::array<FileListEntry, shared_file_slots> file_entries;
};

inline constexpr std::uint32_t shared_numeric_offset = offsetof(SharedObject, numeric_words);
inline constexpr std::uint32_t shared_file_entries_offset = offsetof(SharedObject, file_entries);

static_assert(std::is_standard_layout_v<SharedObject>);
static_assert(offsetof(SharedRecord, version) == 4);
static_assert(offsetof(SharedRecord, numeric_block_offset) == 8);
static_assert(offsetof(SharedRecord, numeric_count) == 12);
static_assert(offsetof(SharedRecord, file_list_anchor) == 16);
static_assert(offsetof(SharedRecord, file_count) == 20);
static_assert(offsetof(SharedRecord, spare_address) == 24);
static_assert(sizeof(SharedRecord) == 32);
static_assert(shared_numeric_offset == 32);
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(FileListEntry) == 96);
static_assert(offsetof(FileListEntry, file_size) == 80);
static_assert(offsetof(FileListEntry, file_date) == 84);
static_assert(offsetof(FileListEntry, file_time) == 86);
static_assert(offsetof(FileListEntry, prev) == 88);
static_assert(offsetof(FileListEntry, next) == 92);
static_assert(shared_file_entries_offset == 32 + 2 * shared_numeric_capacity);
static_assert(sizeof(SharedObject) ==
              shared_file_entries_offset + sizeof(FileListEntry) * shared_file_slots);

// The offset of file-entry slot `slot`, and the slot an offset names (none for 0, or for an
// offset that is not the start of a slot).
constexpr std::uint32_t file_entry_offset(std::size_t slot) {
  return static_cast<std::uint32_t>(shared_file_entries_offset + sizeof(FileListEntry) * slot);
}
constexpr std::optional<std::size_t> file_entry_slot(std::uint32_t offset) {
  if (offset < shared_file_entries_offset) return std::nullopt;
  const std::size_t from_first = offset - shared_file_entries_offset;
  if (from_first % sizeof(FileListEntry) != 0) return std::nullopt;
  const std::size_t slot = from_first / sizeof(FileListEntry);
  if (slot >= shared_file_slots) return std::nullopt;
  return slot;
}

}  // namespace kemu::platform
