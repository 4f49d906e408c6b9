// The DOS name mapper: every DOS file name a script names is mapped onto the Linux file
// system here, with drive letters, current directories and case-insensitive lookup.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/case_index.h"
#include "platform/host.h"

namespace kemu::platform {

// DOS names are Shift-JIS bytes. `\` and `/` both separate directories; the second byte of a
// double-byte character is never a separator or special character. A name holding `"`, `<`,
// `>`, `|`, a byte below 0x20, or `*` or `?` outside a search pattern, names no file; nor
// does an empty name or a name on a drive without a mount. Each component is looked up
// afresh at every call: an entry with exactly its bytes, else (for a non-ASCII component)
// the entry named by its UTF-8 conversion, else the first entry in byte order whose name
// differs only in ASCII letter case from either. ".." never climbs above a drive's root.
class DosFileSystem {
 public:
  // `mounts` maps drive letters to host directories; unless it maps C:, C: is the host root
  // "/". The current drive is the one whose directory holds the working directory (the
  // longest such); when none does, C:. The current
  // directory of the current drive is always the process's working directory; other drives
  // start at their root.
  explicit DosFileSystem(std::map<char, std::filesystem::path> mounts);

  // The host path of the existing file or directory `dos_name` names, if any.
  std::optional<std::filesystem::path> find_existing(std::string_view dos_name) const;

  // The host path a file `dos_name` is created at: every directory on the way must exist;
  // an existing entry matching the last component is reused, else the component becomes a
  // new host name in UTF-8 (its raw bytes when it does not convert).
  std::optional<std::filesystem::path> path_for_create(std::string_view dos_name) const;

  // The entry that DOS name component `name` (no separators) names in host `directory`:
  // its exact bytes, else its UTF-8 form, else a match ignoring ASCII letter case.
  std::optional<std::filesystem::path> find_in_directory(const std::filesystem::path& directory,
                                                         std::string_view name) const;

  // Opens an existing regular file "rb" (read_binary) or the path_for_create path "wb"
  // (write_binary). A directory never opens. Null on failure.
  FilePointer open(std::string_view dos_name, FileMode mode) const;

  // The ordinary files (no directories, no names starting with ".") in the directory of
  // `dos_pattern` whose DOS names match its last component (see dos_wildcard_match). Names
  // are host names converted to Shift-JIS (raw bytes when they do not convert) with ASCII
  // letters in capitals, sorted in byte order; host names that give the same DOS name are
  // reported once, as the entry that name opens. Empty when the directory does not exist.
  std::vector<FoundFile> find_files(std::string_view dos_pattern) const;

  // From now on no name reaches outside the mounted directories: ".." at a drive's root names
  // nothing (in place of the root), and an entry whose links lead outside every mounted
  // directory is not there (a search passes over it).
  void confine() { confined_ = true; }

  // The current drive: 0 for A:, 1 for B: and so on.
  int current_drive() const { return current_drive_ - 'A'; }

  // Makes `drive` (0 for A:) current, remembering the old drive's current directory and
  // moving the working directory to the new drive's remembered one (its root when that is
  // gone). False, with nothing changed, for a drive without a mount.
  bool select_drive(int drive);

  // Makes `dos_path`, an existing directory, its drive's current directory; for the current
  // drive that is the process's working directory. A drive letter in the path does not
  // select the drive. False, with nothing changed, when the directory does not exist.
  bool change_directory(std::string_view dos_path);

  // The current drive and directory as DOS shows them: "C:\WORK\main", the components as on
  // the host converted to Shift-JIS. Just "X:\" when the working directory is outside the
  // current drive's directory.
  std::string current_directory_text() const;
  // The same, or none when the working directory is outside the current drive's directory.
  std::optional<std::string> current_directory_name() const;

 private:
  enum class NameUse { file, search_pattern };
  // A name resolved up to its last component: the drive it is on, the directory holding the
  // last component, and that component's bytes (empty when the name ends at a directory).
  struct Parent;

  // Resolves every component of `dos_name` but the last, which must all be directories;
  // wildcards may stand in the last component only for a search pattern.
  std::optional<Parent> locate_parent(std::string_view dos_name, NameUse use) const;

  // Where a name on drive letter `drive` starts: the drive's root when `from_root`, else its
  // current directory ("." for the current drive: the working directory, reached relatively).
  // Nullopt for a drive without a mount.
  std::optional<std::filesystem::path> start_directory(char drive, bool from_root) const;
  // True unless confined and `path`, its links resolved, lies outside every mount.
  bool reachable(const std::filesystem::path& path) const;

  std::map<char, std::filesystem::path> mounts_;      // upper-case letter -> host directory
  std::map<char, std::filesystem::path> remembered_;  // current directories of other drives
  mutable CaseIndex case_index_;
  char current_drive_ = 'C';
  bool confined_ = false;
};

}  // namespace kemu::platform
