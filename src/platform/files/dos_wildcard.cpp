// DOS wildcard matching over Shift-JIS characters, part by part.
#include "platform/files/dos_wildcard.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/console/sjis.h"

namespace kemu::platform {
namespace {

using Characters = std::vector<std::string_view>;

// `text` cut into its characters, a double-byte character being one.
Characters characters_of(std::string_view text) {
  Characters characters;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = sjis_char_length(text, pos);
    characters.push_back(text.substr(pos, length));
    pos += length;
  }
  return characters;
}

// The name part and the extension part, split at the last dot.
std::pair<Characters, Characters> split_at_last_dot(std::string_view text) {
  Characters characters = characters_of(text);
  const auto dot = std::find(characters.rbegin(), characters.rend(), ".");
  if (dot == characters.rend()) return {std::move(characters), {}};
  const auto dot_position = dot.base() - 1;
  return {Characters(characters.begin(), dot_position),
          Characters(dot_position + 1, characters.end())};
}

char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool same_character(std::string_view a, std::string_view b) {
  if (a.size() == 1 && b.size() == 1) return ascii_lower(a[0]) == ascii_lower(b[0]);
  return a == b;
}

// True when the pattern from `from` on holds only `?`s and they can cover what is left of
// the name (each of them matching one character or none).
bool trailing_questions_cover(const Characters& pattern, std::size_t from, std::size_t left) {
  const bool only_questions =
      std::all_of(pattern.begin() + from, pattern.end(), [](auto c) { return c == "?"; });
  return only_questions && left <= pattern.size() - from;
}

// One part against one part. Stars are matched greedily from the shortest run, going back
// to the last star and letting it take one more character when the rest fails.
bool match_part(const Characters& pattern, const Characters& name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star;
  std::size_t star_name = 0;
  while (!trailing_questions_cover(pattern, p, name.size() - n)) {
    if (p < pattern.size() && pattern[p] == "*") {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && n < name.size() &&
               (pattern[p] == "?" || same_character(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star && star_name < name.size()) {
      p = *star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  const auto [pattern_name, pattern_extension] = split_at_last_dot(pattern);
  const auto [name_name, name_extension] = split_at_last_dot(name);
  return match_part(pattern_name, name_name) && match_part(pattern_extension, name_extension);
}

}  // namespace kemu::platform
