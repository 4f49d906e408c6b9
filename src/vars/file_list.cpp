// The file list: built from directory searches, sorted, walked and released, with its
// entries in the service's object so that a started program can follow them too.
#include "vars/file_list.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "core/text_routines.h"
#include "platform/console/sjis.h"
#include "platform/host.h"

namespace kemu::vars {

namespace {

using Entries = std::span<FileListEntry>;

constexpr std::uint32_t anchor_offset = platform::file_entry_offset(0);

FileListEntry* entry_at(Entries entries, std::uint32_t offset) {
  const std::optional<std::size_t> slot = platform::file_entry_slot(offset);
  return slot && *slot < entries.size() ? &entries[*slot] : nullptr;
}

bool is_pattern_separator(char c) {
  return c == '+' || c == ';';
}

bool is_directory_separator(char c) {
  return c == '\\' || c == '/';
}

// The length of the directory part of `pattern` (see join_directory).
std::size_t directory_part_length(std::string_view pattern) {
  std::size_t after_separator = 0;
  for (std::size_t pos = 0; pos < pattern.size(); pos += platform::sjis_char_length(pattern, pos)) {
    if (is_directory_separator(pattern[pos])) after_separator = pos + 1;
  }
  if (after_separator > 0) return after_separator;
  const std::size_t colon = pattern.find(':');
  return colon == std::string_view::npos ? 0 : colon + 1;
}

// The anchor's links become empty and the empty list is published.
void initialise_list(core::Interpreter& interpreter) {
  FileList& list = interpreter.file_list;
  if (list.initialised) return;
  const Entries entries = interpreter.service.file_entries();
  if (!entries.empty()) entries[0].prev = entries[0].next = 0;
  interpreter.service.publish_file_list(true);
  interpreter.service.publish_file_count(0);
  list.initialised = true;
}

// The offset of a fresh slot, or none when the service has no room (or is absent).
std::optional<std::uint32_t> obtain_entry(FileList& list, Entries entries) {
  if (list.used_slots >= entries.size()) return std::nullopt;
  return platform::file_entry_offset(list.used_slots++);
}

std::size_t slot_of(Entries entries, const FileListEntry& entry) {
  return static_cast<std::size_t>(&entry - entries.data());
}

// Keeps the whole name of the entry at `offset`; its field gets the name when it fits.
void name_entry(FileList& list, FileListEntry& entry, std::size_t slot, std::string_view name) {
  if (list.names.size() <= slot) list.names.resize(slot + 1);
  list.names[slot] = name;
  if (name.size() <= max_listed_name_length) std::memcpy(entry.name, name.data(), name.size());
}

// Links a new entry in front of the first one; false when there is no memory for it.
bool add_entry(core::Interpreter& interpreter, std::string_view name,
               const platform::FoundFile& file) {
  const Entries entries = interpreter.service.file_entries();
  FileList& list = interpreter.file_list;
  const std::optional<std::uint32_t> offset = obtain_entry(list, entries);
  if (!offset) return false;
  FileListEntry& anchor = entries[0];
  FileListEntry& entry = *entry_at(entries, *offset);
  entry = FileListEntry{};
  entry.next = anchor.next;
  entry.prev = anchor_offset;
  if (FileListEntry* old_first = entry_at(entries, anchor.next)) old_first->prev = *offset;
  anchor.next = *offset;
  name_entry(list, entry, slot_of(entries, entry), name);
  entry.file_size = file.size;
  entry.file_date = file.dos_date;
  entry.file_time = file.dos_time;
  interpreter.service.publish_file_count(
      static_cast<std::uint16_t>(interpreter.service.file_count() + 1));
  return true;
}

// Adds the matches of one pattern, in the order the search gives them, until a Ctrl-Break is
// pending or an entry finds no memory.
void add_matches(core::Interpreter& interpreter, const std::string& pattern) {
  for (const platform::FoundFile& file : interpreter.host.find_files(pattern)) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return;
    if (!add_entry(interpreter, join_directory(pattern, file.name), file)) return;
  }
}

// Orders the list by name, ascending byte by byte; equal names keep the order in which they
// were added. (Entries were linked in front, so the list holds them newest first.)
void sort_list(core::Interpreter& interpreter, Entries entries) {
  std::vector<std::uint32_t> offsets;
  for (const FileListEntry* entry = entry_at(entries, entries[0].next); entry;
       entry = entry_at(entries, entry->next)) {
    offsets.push_back(static_cast<std::uint32_t>(platform::file_entry_offset(entry - &entries[0])));
  }
  std::reverse(offsets.begin(), offsets.end());
  std::stable_sort(offsets.begin(), offsets.end(), [&](std::uint32_t a, std::uint32_t b) {
    return listed_name(interpreter, *entry_at(entries, a)) <
           listed_name(interpreter, *entry_at(entries, b));
  });
  std::uint32_t previous = anchor_offset;
  for (const std::uint32_t offset : offsets) {
    entry_at(entries, previous)->next = offset;
    entry_at(entries, offset)->prev = previous;
    previous = offset;
  }
  entry_at(entries, previous)->next = 0;
}

}  // namespace

std::string_view listed_name(core::Interpreter& interpreter, const FileListEntry& entry) {
  const std::vector<std::string>& names = interpreter.file_list.names;
  const std::size_t slot = slot_of(interpreter.service.file_entries(), entry);
  return slot < names.size() ? std::string_view(names[slot]) : std::string_view();
}

std::string join_directory(std::string_view pattern, std::string_view found_name) {
  std::string joined(pattern.substr(0, directory_part_length(pattern)));
  joined += found_name;
  return joined;
}

std::vector<std::string> list_patterns(std::string_view pattern_list) {
  std::string text(pattern_list);
  core::remove_blanks(text);
  std::vector<std::string> patterns;
  std::size_t start = 0;
  while (start <= text.size() && patterns.size() < max_list_patterns) {
    const auto end = std::find_if(text.begin() + start, text.end(), is_pattern_separator);
    const std::size_t stop = end - text.begin();
    if (stop > start) patterns.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return patterns;
}

int build_file_list(core::Interpreter& interpreter, std::string_view pattern_list) {
  if (interpreter.file_list.built) release_file_list(interpreter);
  initialise_list(interpreter);
  const std::vector<std::string> patterns = list_patterns(pattern_list);
  if (patterns.empty()) return -1;
  for (const std::string& pattern : patterns)
    add_matches(interpreter, pattern);
  const Entries entries = interpreter.service.file_entries();
  if (!entries.empty()) sort_list(interpreter, entries);
  interpreter.file_list.built = true;
  return 0;
}

std::uint16_t file_list_count(core::Interpreter& interpreter) {
  return interpreter.file_count();
}

const FileListEntry* next_file_entry(core::Interpreter& interpreter, std::uint16_t step) {
  const Entries entries = interpreter.service.file_entries();
  FileList& list = interpreter.file_list;
  if (step == 0) list.cursor = entries.empty() ? 0 : entries[0].next;
  const FileListEntry* entry = entry_at(entries, list.cursor);
  if (!entry) return nullptr;
  list.cursor = entry->next;
  return entry;
}

std::optional<std::string> file_list_name(core::Interpreter& interpreter, std::int32_t n) {
  const std::uint16_t count = file_list_count(interpreter);
  for (std::uint16_t step = 0; step < count; ++step) {
    if (interpreter.check_break(core::BreakCheck::keep_flag)) return std::nullopt;
    const FileListEntry* entry = next_file_entry(interpreter, step);
    if (!entry) {
      interpreter.console_write("cannot find file No." + std::to_string(step) + "\r\n");
      interpreter.note_fault(core::reason::no_file_number(step));
      return std::nullopt;
    }
    if (step == n) return std::string(listed_name(interpreter, *entry));
  }
  return std::nullopt;
}

void release_file_list(core::Interpreter& interpreter) {
  FileList& list = interpreter.file_list;
  if (!list.initialised) return;
  const Entries entries = interpreter.service.file_entries();
  if (!entries.empty()) entries[0].next = 0;
  list.used_slots = 1;
  list.names.clear();
  list.cursor = 0;
  interpreter.service.publish_file_count(0);
  list.initialised = false;
  list.built = false;
}

}  // namespace kemu::vars
