// The file list: the sorted names of the files that the patterns assigned to file$ match,
// kept as 96-byte entries in the shared variable service's memory, where the programs a
// script starts can read them, and the small name routines the list and print share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared/shared_object.h"

namespace kemu::core {
struct Interpreter;
}

namespace kemu::vars {

using platform::FileListEntry;

// An entry's name field holds a name of at most this many bytes (and the NUL). A longer
// name is listed all the same, with the field left empty: kemu keeps every name whole, so a
// name is never cut into another file's.
constexpr std::size_t max_listed_name_length = sizeof(FileListEntry::name) - 1;
// One pattern list gives at most this many patterns; later ones are ignored.
constexpr std::size_t max_list_patterns = 64;

// The directory part of `pattern` joined with `found_name` (as a directory search gives it):
// the pattern up to and including its last separator ("\" or "/"; the trail byte of a
// double-byte character is never one), else up to and including its first ":", then the
// found name; the found name alone when the pattern has neither.
std::string join_directory(std::string_view pattern, std::string_view found_name);

// The patterns of a pattern list: cut at every "+" and ";", blanks removed, empty
// pieces skipped, at most max_list_patterns.
std::vector<std::string> list_patterns(std::string_view pattern_list);

// The list's bookkeeping; the entries themselves live in the service's object, linked by
// offsets from the anchor in slot 0. Entries are only ever returned all at once, so slots
// are handed out in order and all taken back by a release.
struct FileList {
  bool initialised = false;
  bool built = false;
  std::uint32_t cursor = 0;        // offset of the entry the next walk step gives (0: none)
  std::size_t used_slots = 1;      // the anchor and the entries handed out since the last release
  std::vector<std::string> names;  // the whole name of each slot's entry
};

// The whole name of a listed entry (one that next_file_entry gave).
std::string_view listed_name(core::Interpreter& interpreter, const FileListEntry& entry);

// Builds the list from `pattern_list` (the value assigned to file$), replacing any list
// built before: every pattern's matches in turn, then sorted by their full names in
// ascending byte order, equal names in the order they were found. 0, or -1 when the
// pattern list holds no pattern. A pending Ctrl-Break adds no further names; the list
// found so far is sorted and stays.
int build_file_list(core::Interpreter& interpreter, std::string_view pattern_list);

// The number of names as the service holds it (0xFFFF when the service is absent).
std::uint16_t file_list_count(core::Interpreter& interpreter);

// A walk over the list: step 0 starts at the first entry, any other step goes on from the
// last one given. Null at the end. The walk is shared with file_list_name.
const FileListEntry* next_file_entry(core::Interpreter& interpreter, std::uint16_t step);

// The name of entry `n` (0 for the first); none for a negative n or one at or beyond the
// count, and none after a pending Ctrl-Break. When the list holds fewer entries than the
// service's count says, writes "cannot find file No.%u\r\n" with the step that found none.
std::optional<std::string> file_list_name(core::Interpreter& interpreter, std::int32_t n);

// Returns every entry and empties the list (count 0); does nothing when no list was made.
void release_file_list(core::Interpreter& interpreter);

}  // namespace kemu::vars
