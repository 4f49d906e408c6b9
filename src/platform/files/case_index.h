// The entries of host directories by their names without regard to ASCII letter case, kept
// between lookups while a directory stays unchanged, so that a slide show of a thousand
// files does not read its folder a thousand times.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kemu::platform {

class CaseIndex {
 public:
  // The name of the entry of `directory` that differs from `name` (Shift-JIS), or from its
  // UTF-8 form `utf8`, only in ASCII letter case; the first in byte order of those. A directory is
  // read again whenever its inode, modification or change time differs from when it was read, or
  // when it was changed so recently that a later change could leave those times as they are.
  std::optional<std::string> find(const std::filesystem::path& directory, std::string_view name,
                                  const std::optional<std::string>& utf8);

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  struct Directory {
    Stamp stamp;
    bool settled = false;  // changed long enough before it was read to be kept
    std::unordered_map<std::string, std::string> by_sjis_key;  // key -> first name
    std::unordered_map<std::string, std::string> by_utf8_key;
  };

  static std::optional<Stamp> stamp_of(const std::filesystem::path& directory);
  static Directory read(const std::filesystem::path& directory, const Stamp& stamp);

  std::map<std::filesystem::path, Directory> directories_;
};

}  // namespace kemu::platform
