// Case-insensitive directory lookup with directories kept while their stamps hold.
#include "platform/files/case_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "platform/console/sjis.h"

namespace kemu::platform {

namespace fs = std::filesystem;

namespace {

// File times advance in steps of a clock tick at the coarsest (a few milliseconds); a
// directory changed within this long of being read might change again unseen.
constexpr long settle_ns = 100'000'000;

char ascii_upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Every ASCII letter in capitals, byte by byte: right for UTF-8, whose multi-byte sequences
// hold no ASCII bytes.
std::string ascii_upper_bytes(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), ascii_upper);
  return upper;
}

// Keeps the first name in byte order under `key`.
void keep_first(std::unordered_map<std::string, std::string>& names, std::string key,
                const std::string& name) {
  auto [slot, added] = names.try_emplace(std::move(key), name);
  if (!added && name < slot->second) slot->second = name;
}

long long ns_of(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

bool settled_since(const timespec& changed) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now) - ns_of(changed) > settle_ns;
}

}  // namespace

bool CaseIndex::Stamp::operator==(const Stamp& other) const {
  return device == other.device && inode == other.inode &&
         ns_of(modified) == ns_of(other.modified) && ns_of(changed) == ns_of(other.changed);
}

std::optional<CaseIndex::Stamp> CaseIndex::stamp_of(const fs::path& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return std::nullopt;
  return Stamp{status.st_dev, status.st_ino, status.st_mtim, status.st_ctim};
}

CaseIndex::Directory CaseIndex::read(const fs::path& directory, const Stamp& stamp) {
  Directory read_directory;
  read_directory.stamp = stamp;
  read_directory.settled = settled_since(stamp.modified) && settled_since(stamp.changed);
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    keep_first(read_directory.by_sjis_key, sjis_ascii_upper(name), name);
    keep_first(read_directory.by_utf8_key, ascii_upper_bytes(name), name);
  }
  return read_directory;
}

std::optional<std::string> CaseIndex::find(const fs::path& directory, std::string_view name,
                                           const std::optional<std::string>& utf8) {
  const std::optional<Stamp> stamp = stamp_of(directory);
  if (!stamp) return std::nullopt;
  auto kept = directories_.find(directory);
  if (kept == directories_.end() || !kept->second.settled || !(kept->second.stamp == *stamp)) {
    kept = directories_.insert_or_assign(directory, read(directory, *stamp)).first;
  }
  const Directory& names = kept->second;
  std::optional<std::string> best;
  const auto by_sjis = names.by_sjis_key.find(sjis_ascii_upper(name));
  if (by_sjis != names.by_sjis_key.end()) best = by_sjis->second;
  if (utf8) {
    const auto found = names.by_utf8_key.find(ascii_upper_bytes(*utf8));
    if (found != names.by_utf8_key.end() && (!best || found->second < *best)) best = found->second;
  }
  return best;
}

}  // namespace kemu::platform
