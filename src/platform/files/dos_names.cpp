// The DOS name mapper: parsing DOS names, drive and directory state, and the component-by-
// component lookup that maps each name onto an existing or new host path.
#include "platform/files/dos_names.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/console/sjis.h"
#include "platform/files/case_index.h"
#include "platform/files/dos_search.h"

namespace kemu::platform {

namespace fs = std::filesystem;

namespace {

// A DOS name taken apart.
struct DosName {
  std::optional<char> drive;  // upper case, when the name starts with "X:"
  bool from_root = false;     // the path starts with a separator
  // The text between separators, never an empty list: the last is empty when the name ends
  // with a separator or holds nothing after its drive.
  std::vector<std::string> components;
};

// A directory reached while resolving a name, and how many components it lies below the
// floor that ".." stops at.
struct Location {
  fs::path directory;
  std::size_t depth = 0;
};

bool is_separator(char byte) {
  return byte == '\\' || byte == '/';
}

bool is_wildcard(char byte) {
  return byte == '*' || byte == '?';
}

// Characters DOS never allows in a file name (wildcards are checked apart).
bool is_forbidden(char byte) {
  return static_cast<unsigned char>(byte) < 0x20 || byte == '"' || byte == '<' || byte == '>' ||
         byte == '|';
}

bool is_ascii_letter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

char ascii_upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// "", "." and "..": components that move between directories rather than name an entry.
bool is_navigation(std::string_view component) {
  return component.empty() || component == "." || component == "..";
}

// Appends one character of a name to `name`, or fails for a character DOS does not allow.
bool append_character(DosName& name, std::string_view character, bool allow_wildcards) {
  const bool single = character.size() == 1;
  if (single && is_forbidden(character[0])) return false;
  if (single && is_wildcard(character[0]) && !allow_wildcards) return false;
  name.components.back().append(character);
  return true;
}

// Takes `text` apart, or nullopt when it names no file. Wildcards are accepted in the last
// component only, and only when `allow_wildcards`.
std::optional<DosName> parse_dos_name(std::string_view text, bool allow_wildcards) {
  if (text.empty()) return std::nullopt;
  DosName name;
  if (text.size() >= 2 && text[1] == ':' && is_ascii_letter(text[0])) {
    name.drive = ascii_upper(text[0]);
    text.remove_prefix(2);
  }
  if (!text.empty() && is_separator(text[0])) {
    name.from_root = true;
    text.remove_prefix(1);
  }
  name.components.emplace_back();
  bool wildcard_seen = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::string_view character = text.substr(pos, sjis_char_length(text, pos));
    pos += character.size();
    if (character.size() == 1 && is_separator(character[0])) {
      if (wildcard_seen) return std::nullopt;  // a wildcard in a directory component
      name.components.emplace_back();
      continue;
    }
    if (!append_character(name, character, allow_wildcards)) return std::nullopt;
    wildcard_seen = wildcard_seen || (character.size() == 1 && is_wildcard(character[0]));
  }
  return name;
}

// The components of `directory` below `root`, or nullopt when `directory` is not inside it.
std::optional<std::vector<fs::path>> components_below(const fs::path& directory,
                                                      const fs::path& root) {
  const auto [root_end, rest] =
      std::mismatch(root.begin(), root.end(), directory.begin(), directory.end());
  if (root_end != root.end()) return std::nullopt;
  return std::vector<fs::path>(rest, directory.end());
}

// How many components `directory` lies below the drive's directory, or below the host root
// when it lies outside that.
std::size_t depth_below(const fs::path& directory, const fs::path& mount) {
  auto below = components_below(directory, mount);
  if (!below) below = components_below(directory, directory.root_path());
  return below ? below->size() : 0;
}

std::optional<fs::path> working_directory() {
  std::error_code error;
  fs::path directory = fs::current_path(error);
  if (error) return std::nullopt;
  return directory;
}

// `directory` as a starting point, with its depth. The working directory is reached as ".",
// relative, so that names in it work at any depth (an absolute path beyond PATH_MAX reaches
// nothing) and a removed working directory simply holds nothing; its absolute path only
// gives the depth.
Location located(const fs::path& directory, const fs::path& mount) {
  if (directory != ".") return {directory, depth_below(directory, mount)};
  const std::optional<fs::path> cwd = working_directory();
  return {directory, cwd ? depth_below(*cwd, mount) : 0};
}

// The directory above `directory`: a relative one that ends in "." or ".." climbs with "..".
fs::path parent_of(const fs::path& directory) {
  const fs::path last = directory.filename();
  if (directory.is_relative() && (last == "." || last == "..")) return directory / "..";
  return directory.parent_path();
}

bool enter_working_directory(const fs::path& directory) {
  std::error_code error;
  fs::current_path(directory, error);
  return !error;
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool is_directory_entry(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool is_regular_entry(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The host name for DOS bytes: their UTF-8 conversion, or the bytes when they do not convert.
std::string host_name_for(std::string_view dos_bytes) {
  return sjis_to_utf8(dos_bytes).value_or(std::string(dos_bytes));
}

// The entry of `directory` that a non-navigation `component` names: the exact bytes, else
// the UTF-8 conversion of a non-ASCII component, else a match ignoring case.
std::optional<fs::path> find_entry(CaseIndex& index, const fs::path& directory,
                                   const std::string& component) {
  if (entry_exists(directory / component)) return directory / component;
  const std::optional<std::string> utf8 =
      is_plain_ascii(component) ? std::nullopt : sjis_to_utf8(component);
  if (utf8 && entry_exists(directory / *utf8)) return directory / *utf8;
  const std::optional<std::string> name = index.find(directory, component, utf8);
  if (!name) return std::nullopt;
  return directory / *name;
}

// Moves `location` through one directory component; false when there is no such directory.
// ".." stays at the drive's root, or names nothing there when `confined`.
bool enter(CaseIndex& index, Location& location, const std::string& component, bool confined) {
  if (component == "..") {
    if (location.depth == 0) return !confined;
    location.directory = parent_of(location.directory);
    --location.depth;
    return true;
  }
  if (is_navigation(component)) return true;
  const std::optional<fs::path> entry = find_entry(index, location.directory, component);
  if (!entry || !is_directory_entry(*entry)) return false;
  location.directory = *entry;
  ++location.depth;
  return true;
}

// The existing file or directory `component` names within `location`.
std::optional<fs::path> existing_entry(CaseIndex& index, Location location,
                                       const std::string& component, bool confined) {
  if (!is_navigation(component)) return find_entry(index, location.directory, component);
  if (!enter(index, location, component, confined)) return std::nullopt;
  return location.directory;
}

// The mount directory in the form the working directory is compared with: absolute, links
// resolved as far as it exists, no trailing separator.
fs::path normalized_directory(const fs::path& directory) {
  std::error_code error;
  fs::path normal = fs::weakly_canonical(fs::absolute(directory, error), error);
  if (error) normal = directory.lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

// The drive holding the working directory (the longest mount that does); when none does
// (C: is mounted elsewhere), C:.
char initial_drive(const std::map<char, fs::path>& mounts) {
  char drive = 'C';
  const std::optional<fs::path> cwd = working_directory();
  if (!cwd) return drive;
  std::optional<std::ptrdiff_t> longest;
  for (const auto& [letter, directory] : mounts) {
    const std::ptrdiff_t length = std::distance(directory.begin(), directory.end());
    if (components_below(*cwd, directory) && (!longest || length > *longest)) {
      drive = letter;
      longest = length;
    }
  }
  return drive;
}

}  // namespace

struct DosFileSystem::Parent {
  char drive;
  Location location;
  std::string last;
};

DosFileSystem::DosFileSystem(std::map<char, fs::path> mounts) {
  for (const auto& [letter, directory] : mounts) {
    mounts_[ascii_upper(letter)] = normalized_directory(directory);
  }
  // Drive C: is the host root unless it is mounted elsewhere.
  if (!mounts_.contains('C')) mounts_['C'] = "/";
  current_drive_ = initial_drive(mounts_);
}

std::optional<fs::path> DosFileSystem::start_directory(char drive, bool from_root) const {
  const auto mount = mounts_.find(drive);
  if (mount == mounts_.end()) return std::nullopt;
  if (from_root) return mount->second;
  if (drive == current_drive_) return fs::path(".");
  const auto remembered = remembered_.find(drive);
  return remembered != remembered_.end() ? remembered->second : mount->second;
}

std::optional<DosFileSystem::Parent> DosFileSystem::locate_parent(std::string_view dos_name,
                                                                  NameUse use) const {
  std::optional<DosName> name = parse_dos_name(dos_name, use == NameUse::search_pattern);
  if (!name) return std::nullopt;
  const char drive = name->drive.value_or(current_drive_);
  const std::optional<fs::path> start = start_directory(drive, name->from_root);
  if (!start) return std::nullopt;
  Location location = located(*start, mounts_.at(drive));
  for (auto component = name->components.begin(); component + 1 != name->components.end();
       ++component) {
    if (!enter(case_index_, location, *component, confined_)) return std::nullopt;
  }
  if (!reachable(location.directory)) return std::nullopt;
  return Parent{drive, std::move(location), std::move(name->components.back())};
}

std::optional<fs::path> DosFileSystem::find_existing(std::string_view dos_name) const {
  const std::optional<Parent> parent = locate_parent(dos_name, NameUse::file);
  if (!parent) return std::nullopt;
  std::optional<fs::path> entry =
      existing_entry(case_index_, parent->location, parent->last, confined_);
  if (entry && !reachable(*entry)) return std::nullopt;
  return entry;
}

std::optional<fs::path> DosFileSystem::path_for_create(std::string_view dos_name) const {
  const std::optional<Parent> parent = locate_parent(dos_name, NameUse::file);
  if (!parent || is_navigation(parent->last)) return std::nullopt;
  const fs::path& directory = parent->location.directory;
  if (auto existing = find_entry(case_index_, directory, parent->last))
    return reachable(*existing) ? existing : std::nullopt;
  return directory / host_name_for(parent->last);
}

std::optional<fs::path> DosFileSystem::find_in_directory(const fs::path& directory,
                                                         std::string_view name) const {
  if (is_navigation(name)) return std::nullopt;
  return find_entry(case_index_, directory, std::string(name));
}

FilePointer DosFileSystem::open(std::string_view dos_name, FileMode mode) const {
  const bool reading = mode == FileMode::read_binary;
  const std::optional<fs::path> path =
      reading ? find_existing(dos_name) : path_for_create(dos_name);
  if (!path) return nullptr;
  if (reading ? !is_regular_entry(*path) : is_directory_entry(*path)) return nullptr;
  return FilePointer(std::fopen(path->c_str(), reading ? "rb" : "wb"));
}

std::vector<FoundFile> DosFileSystem::find_files(std::string_view dos_pattern) const {
  const std::optional<Parent> parent = locate_parent(dos_pattern, NameUse::search_pattern);
  if (!parent || parent->last.empty()) return {};
  std::vector<FoundFile> found = search_directory(parent->location.directory, parent->last);
  if (confined_) {
    std::erase_if(found, [this, &parent](const FoundFile& file) {
      const auto entry = find_entry(case_index_, parent->location.directory, file.name);
      return !entry || !reachable(*entry);
    });
  }
  return found;
}

bool DosFileSystem::select_drive(int drive) {
  if (drive < 0 || drive >= 26) return false;
  const char letter = static_cast<char>('A' + drive);
  if (!mounts_.contains(letter)) return false;
  if (letter == current_drive_) return true;
  const std::optional<fs::path> old_directory = working_directory();
  // The remembered directory may have gone since; the drive's root is then the place.
  if (!enter_working_directory(*start_directory(letter, false)) &&
      !enter_working_directory(mounts_.at(letter))) {
    return false;
  }
  if (old_directory && components_below(*old_directory, mounts_.at(current_drive_))) {
    remembered_[current_drive_] = *old_directory;
  }
  current_drive_ = letter;
  return true;
}

bool DosFileSystem::change_directory(std::string_view dos_path) {
  const std::optional<Parent> parent = locate_parent(dos_path, NameUse::file);
  if (!parent) return false;
  const std::optional<fs::path> target =
      existing_entry(case_index_, parent->location, parent->last, confined_);
  if (!target || !is_directory_entry(*target) || !reachable(*target)) return false;
  if (parent->drive == current_drive_) return enter_working_directory(*target);
  remembered_[parent->drive] = *target;
  return true;
}

// Links resolved, the entry must lie in a mounted directory.
bool DosFileSystem::reachable(const fs::path& path) const {
  if (!confined_) return true;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  return std::any_of(mounts_.begin(), mounts_.end(), [&resolved](const auto& mount) {
    return components_below(resolved, mount.second).has_value();
  });
}

std::string DosFileSystem::current_directory_text() const {
  return current_directory_name().value_or(std::string{current_drive_, ':', '\\'});
}

std::optional<std::string> DosFileSystem::current_directory_name() const {
  std::string text{current_drive_, ':', '\\'};
  const std::optional<fs::path> cwd = working_directory();
  if (!cwd) return std::nullopt;
  const auto below = components_below(*cwd, mounts_.at(current_drive_));
  if (!below) return std::nullopt;
  for (std::size_t index = 0; index < below->size(); ++index) {
    if (index > 0) text += '\\';
    text += dos_bytes_for((*below)[index].string());
  }
  return text;
}

}  // namespace kemu::platform
