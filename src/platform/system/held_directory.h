// A directory held open, so that names in it can be reached however long its path is and
// wherever the working directory goes meanwhile.
#pragma once

#include <filesystem>

namespace kemu::platform {

class HeldDirectory {
 public:
  // Holds the working directory as it is now.
  HeldDirectory();
  ~HeldDirectory();
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  // A path naming the held directory (through its descriptor); a relative name joined to it
  // is reached inside it, an absolute one stays as it is. "." when it could not be held.
  const std::filesystem::path& path() const { return path_; }

 private:
  int descriptor_;
  std::filesystem::path path_;
};

}  // namespace kemu::platform
