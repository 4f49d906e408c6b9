// Replacing a file's whole content so that nothing is lost: the new bytes go to a temporary
// file beside the old one, and only a complete, flushed copy is moved over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "platform/host.h"

namespace kemu::platform {

// A file as the file system knows it, whatever name reaches it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// Room for the files the scripts write; unlimited unless --disk-free says otherwise. What
// counts is what the files this run wrote take now: a file written again counts with its
// new size only, a temporary copy and the files that were there before the run not at all.
// A write that needs more fails as on a full disk, after writing what fits.
class DiskSpace {
 public:
  explicit DiskSpace(std::optional<std::uint64_t> free_bytes) : free_bytes_(free_bytes) {}
  // How many of `wanted` bytes fit in place of the file `replaced` (none: a new file).
  std::uint64_t available(std::uint64_t wanted, std::optional<FileIdentity> replaced) const;
  // `written` now holds `bytes` in place of `replaced`.
  void record(std::optional<FileIdentity> replaced, FileIdentity written, std::uint64_t bytes);

 private:
  std::uint64_t counted_except(std::optional<FileIdentity> replaced) const;

  std::optional<std::uint64_t> free_bytes_;
  std::map<FileIdentity, std::uint64_t> written_;  // the run's files and their sizes
};

// Makes `contents` the whole content of host file `path`. An existing file is replaced only
// while it begins with `required_head`, and that is checked again when the new file is
// moved into place: the move swaps the two files in one step and looks at what it took
// away, swapping back when that no longer begins with `required_head`. So a file that does
// not (or no longer does) begin with it is never lost, even when it changes meanwhile; an
// absent file is created only if no file appeared under its name. A link is followed to the
// file it names. The new file keeps the old one's permission bits (a new file gets those of
// a file the program creates). On any failure the old file stays as it was and no temporary
// file is left behind.
ReplaceOutcome replace_file_safely(const std::filesystem::path& path, std::string_view contents,
                                   std::string_view required_head, DiskSpace& space);

// The last step of replace_file_safely: moves the finished file `temporary` to `path`
// under the same rule (a file at `path` that does not begin with `required_head` stays) and
// removes the temporary name, which on success may hold the old file.
ReplaceOutcome move_replacement(const std::filesystem::path& temporary,
                                const std::filesystem::path& path, std::string_view required_head);

}  // namespace kemu::platform
