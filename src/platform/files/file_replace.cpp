// The safe replacement of a file: a temporary file in the same directory, written, flushed
// and closed with every error checked, then swapped into place and the swap verified.
#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/system/file_swap.h"

namespace kemu::platform {

namespace fs = std::filesystem;

namespace {

constexpr int max_name_attempts = 100;
constexpr mode_t new_file_mode = 0666;  // narrowed by the umask, as for any created file

// What an existing file was found to be.
enum class Existing { absent, allowed, refused, unreadable };

struct OldFile {
  Existing state = Existing::absent;
  struct stat status {};
};

// Reads up to `size` bytes from the start; fewer only at the end of the file.
std::string read_head(int descriptor, std::size_t size) {
  std::string head(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t step = pread(descriptor, head.data() + got, size - got, static_cast<off_t>(got));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) break;
    got += static_cast<std::size_t>(step);
  }
  head.resize(got);
  return head;
}

OldFile look_at(const fs::path& path, std::string_view required_head) {
  OldFile old;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    old.state = errno == ENOENT ? Existing::absent : Existing::unreadable;
    return old;
  }
  if (fstat(descriptor, &old.status) != 0 || !S_ISREG(old.status.st_mode)) {
    old.state = Existing::unreadable;
  } else {
    old.state = read_head(descriptor, required_head.size()) == required_head ? Existing::allowed
                                                                             : Existing::refused;
  }
  close(descriptor);
  return old;
}

// A hidden name beside `path` that no entry has yet, created for writing; -1 on failure.
int create_temporary(const fs::path& path, fs::path& temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    std::string name = ".";
    name += path.filename().string();
    name += '.';
    name += std::to_string(getpid());
    name += '.';
    name += std::to_string(++counter);
    name += ".tmp";
    temporary = path.parent_path() / name;
    const int descriptor =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t step = write(descriptor, bytes.data(), bytes.size());
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(step));
  }
  return true;
}

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The old file whose bytes the new one takes the place of.
std::optional<FileIdentity> replaced_identity(const OldFile& old) {
  if (old.state != Existing::allowed) return std::nullopt;
  return identity_of(old.status);
}

// Writes what the space allows; false, with errno saying why (ENOSPC beyond the space),
// unless every byte was written, flushed and closed.
bool fill_and_close(int descriptor, std::string_view contents, const DiskSpace& space,
                    std::optional<FileIdentity> replaced) {
  const std::size_t fitting = static_cast<std::size_t>(space.available(contents.size(), replaced));
  bool written = write_all(descriptor, contents.substr(0, fitting));
  if (written && fitting != contents.size()) {
    errno = ENOSPC;
    written = false;
  }
  written = written && fsync(descriptor) == 0;
  const int error = errno;
  const bool closed = close(descriptor) == 0;
  if (!written) errno = error;
  return closed && written;
}

// The old file's permission bits and, where allowed, its owner on the new one.
void keep_attributes(int descriptor, const OldFile& old) {
  if (old.state != Existing::allowed) return;
  const mode_t mode = old.status.st_mode & 07777;
  fchmod(descriptor, mode);
  // Only root may give a file away (the new file then stays the writer's own); a change of
  // owner clears the set-id bits, so they are set once more.
  if (fchown(descriptor, old.status.st_uid, old.status.st_gid) == 0) fchmod(descriptor, mode);
}

void sync_directory(const fs::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

bool swap_flags_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// The file a link names, link by link (a relative target from the link's directory), so that
// the path stays relative when it was: an absolute one may be longer than PATH_MAX.
fs::path followed_link(const fs::path& path) {
  constexpr int max_links = 40;  // as many as the kernel follows
  fs::path followed = path;
  for (int link = 0; link < max_links; ++link) {
    std::error_code error;
    if (!fs::is_symlink(followed, error)) return followed;
    const fs::path target = fs::read_symlink(followed, error);
    if (error) return followed;
    followed = target.is_absolute() ? target : followed.parent_path() / target;
  }
  return followed;
}

}  // namespace

std::uint64_t DiskSpace::counted_except(std::optional<FileIdentity> replaced) const {
  std::uint64_t counted = 0;
  for (const auto& [file, bytes] : written_) {
    if (file != replaced) counted += bytes;
  }
  return counted;
}

std::uint64_t DiskSpace::available(std::uint64_t wanted,
                                   std::optional<FileIdentity> replaced) const {
  if (!free_bytes_) return wanted;
  const std::uint64_t counted = counted_except(replaced);
  return counted >= *free_bytes_ ? 0 : std::min(wanted, *free_bytes_ - counted);
}

void DiskSpace::record(std::optional<FileIdentity> replaced, FileIdentity written,
                       std::uint64_t bytes) {
  if (replaced) written_.erase(*replaced);
  written_[written] = bytes;
}

// Without atomic swaps (some network file systems) a last look and a plain rename serve.
ReplaceOutcome move_replacement(const fs::path& temporary, const fs::path& path,
                                std::string_view required_head) {
  const char* from = temporary.c_str();
  const char* to = path.c_str();
  if (move_without_replacing(from, to)) return ReplaceOutcome::replaced;
  if (swap_flags_unsupported(errno)) {
    const Existing now = look_at(path, required_head).state;
    const bool allowed = now == Existing::absent || now == Existing::allowed;
    if (allowed && rename(from, to) == 0) return ReplaceOutcome::replaced;
    unlink(from);
    return allowed ? ReplaceOutcome::cannot_write : ReplaceOutcome::refused;
  }
  if (errno != EEXIST || !exchange_files(from, to)) {
    // The file may have gone again between the two tries: then create it once more.
    const bool created = errno == ENOENT && move_without_replacing(from, to);
    if (!created) unlink(from);
    return created ? ReplaceOutcome::replaced : ReplaceOutcome::cannot_write;
  }
  // The temporary name now holds what was at `path`: it goes back unless it was allowed. If
  // it cannot go back it stays under the temporary name rather than be lost.
  if (look_at(temporary, required_head).state == Existing::allowed) {
    unlink(from);
    return ReplaceOutcome::replaced;
  }
  if (exchange_files(from, to) || rename(from, to) == 0) unlink(from);
  return ReplaceOutcome::refused;
}

ReplaceOutcome replace_file_safely(const fs::path& named_path, std::string_view contents,
                                   std::string_view required_head, DiskSpace& space) {
  const fs::path path = followed_link(named_path);
  const OldFile old = look_at(path, required_head);
  if (old.state == Existing::refused) return ReplaceOutcome::refused;
  if (old.state == Existing::unreadable) return ReplaceOutcome::cannot_create;
  fs::path temporary;
  const int descriptor = create_temporary(path, temporary);
  if (descriptor < 0) return ReplaceOutcome::cannot_create;
  keep_attributes(descriptor, old);
  struct stat written {};
  fstat(descriptor, &written);
  if (!fill_and_close(descriptor, contents, space, replaced_identity(old))) {
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return ReplaceOutcome::cannot_write;
  }
  const ReplaceOutcome outcome = move_replacement(temporary, path, required_head);
  if (outcome == ReplaceOutcome::replaced) {
    space.record(replaced_identity(old), identity_of(written), contents.size());
    sync_directory(path.parent_path());
  }
  return outcome;
}

}  // namespace kemu::platform
