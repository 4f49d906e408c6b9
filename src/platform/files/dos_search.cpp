// DOS directory search: listing, matching, one entry per DOS name, and DOS file stamps.
#include "platform/files/dos_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/console/sjis.h"
#include "platform/files/dos_wildcard.h"

namespace kemu::platform {

namespace fs = std::filesystem;

namespace {

// A directory entry that matched a search, before duplicates of its DOS name are dropped.
struct Candidate {
  std::string dos_name;
  int preference = 0;  // which of the entries with the same DOS name that name would open
  std::string host_name;
};

// How the lookup of `dos_name` ranks `host_name`: exact bytes, UTF-8 form, case only.
int lookup_preference(const std::string& dos_name, const std::string& host_name) {
  if (host_name == dos_name) return 0;
  if (sjis_to_utf8(dos_name) == host_name) return 1;
  return 2;
}

// The ordinary, unhidden files of `directory` whose DOS names match `pattern`.
std::vector<Candidate> matching_files(const fs::path& directory, std::string_view pattern) {
  std::vector<Candidate> candidates;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string host_name = entry->path().filename().string();
    std::error_code status_error;
    if (host_name.starts_with('.') || !entry->is_regular_file(status_error)) continue;
    std::string dos_name = sjis_ascii_upper(dos_bytes_for(host_name));
    if (!dos_wildcard_match(pattern, dos_name)) continue;
    const int preference = lookup_preference(dos_name, host_name);
    candidates.push_back({std::move(dos_name), preference, std::move(host_name)});
  }
  return candidates;
}

// Sorts by DOS name and keeps, of the entries sharing one, the entry the name opens.
void keep_one_per_dos_name(std::vector<Candidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.dos_name, a.preference, a.host_name) <
           std::tie(b.dos_name, b.preference, b.host_name);
  });
  const auto duplicates =
      std::unique(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.dos_name == b.dos_name; });
  candidates.erase(duplicates, candidates.end());
}

// DOS packs dates from 1980 to 2107; times outside are held at the nearest end.
void set_dos_timestamp(FoundFile& file, std::time_t modified) {
  std::tm local{};
  const int year = localtime_r(&modified, &local) ? local.tm_year + 1900 : 1980;
  if (year < 1980) {
    file.dos_date = (1 << 5) | 1;
    file.dos_time = 0;
  } else if (year > 2107) {
    file.dos_date = (127 << 9) | (12 << 5) | 31;
    file.dos_time = (23 << 11) | (59 << 5) | 29;
  } else {
    file.dos_date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                                               local.tm_mday);
    file.dos_time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                               (local.tm_sec / 2));
  }
}

// The search result for one file, or nullopt when it has gone since it was listed.
std::optional<FoundFile> describe(const fs::path& path, std::string dos_name) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  FoundFile file;
  file.name = std::move(dos_name);
  file.size = static_cast<std::uint32_t>(status.st_size);
  set_dos_timestamp(file, status.st_mtime);
  return file;
}

}  // namespace

std::string dos_bytes_for(std::string_view host_name) {
  return utf8_to_sjis(host_name).value_or(std::string(host_name));
}

std::vector<FoundFile> search_directory(const fs::path& directory, std::string_view pattern) {
  std::vector<Candidate> candidates = matching_files(directory, pattern);
  keep_one_per_dos_name(candidates);
  std::vector<FoundFile> found;
  for (Candidate& candidate : candidates) {
    if (auto file = describe(directory / candidate.host_name, std::move(candidate.dos_name))) {
      found.push_back(std::move(*file));
    }
  }
  return found;
}

}  // namespace kemu::platform
