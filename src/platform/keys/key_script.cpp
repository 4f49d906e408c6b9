// Parses typed-key scripts into keys with their arrival times.
#include "platform/keys/key_script.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "platform/keys/key_names.h"

namespace kemu::platform {

namespace {

constexpr std::int64_t us_per_ms = 1000;
constexpr std::int64_t max_time_ms = std::numeric_limits<std::int64_t>::max() / us_per_ms;
constexpr char quote = '"';
constexpr char escape = '\\';
constexpr char absolute_time_mark = '@';
constexpr char relative_time_mark = '+';
constexpr std::string_view ctrl_break_name = "ctrl-break";
// Long items are cut in messages.
constexpr std::size_t max_item_shown = 40;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_printable(char c) {
  return c >= 0x20 && c <= 0x7E;
}

std::string shown(std::string_view item) {
  std::string text(1, '\'');
  text.append(item.substr(0, max_item_shown));
  text.append(item.size() > max_item_shown ? "...'" : "'");
  return text;
}

// Walks the text item by item, keeping the current time; the first error stops it.
class KeyScriptParser {
 public:
  explicit KeyScriptParser(std::string_view text) : text_(text) {}

  KeyScript run() {
    while (error_.empty() && skip_blanks())
      parse_item();
    if (!error_.empty()) return {{}, error_};
    return {std::move(keys_), {}};
  }

 private:
  // Moves past blanks; false at the end of the text.
  bool skip_blanks() {
    while (position_ < text_.size() && is_blank(text_[position_]))
      ++position_;
    return position_ < text_.size();
  }

  void parse_item() {
    if (text_[position_] == quote) {
      parse_quoted_text();
      return;
    }
    const std::size_t start = position_;
    while (position_ < text_.size() && !is_blank(text_[position_]))
      ++position_;
    parse_word(text_.substr(start, position_ - start));
  }

  void parse_word(std::string_view item) {
    const bool is_time_mark =
        item.front() == absolute_time_mark || item.front() == relative_time_mark;
    if (is_time_mark && item.size() > 1) {
      parse_time(item);
    } else if (key_names_equal(item, ctrl_break_name)) {
      add_key(0, true);
    } else if (const std::optional<std::uint16_t> key_word = key_word_for_name(item)) {
      add_key(*key_word, false);
    } else {
      error_ = "unknown key name " + shown(item);
    }
  }

  void add_key(std::uint16_t key_word, bool ctrl_break) {
    keys_.push_back({now_us_, key_word, ctrl_break, from_first_look_});
  }

  void parse_time(std::string_view item) {
    const std::optional<std::int64_t> ms = milliseconds(item.substr(1));
    if (!ms) {
      error_ = "bad time " + shown(item) + ": expected " + item.front() +
               " followed by a whole number of milliseconds";
      return;
    }
    const std::int64_t delta_us = *ms * us_per_ms;
    // Only keys before every time item, and the +MS items after them, count from the first look.
    if (item.front() == absolute_time_mark || keys_.empty()) from_first_look_ = false;
    if (item.front() == relative_time_mark) {
      if (delta_us > std::numeric_limits<std::int64_t>::max() - now_us_) {
        error_ = "time " + shown(item) + " is too late";
        return;
      }
      now_us_ += delta_us;
    } else if (delta_us < now_us_) {
      error_ = "keys must be in time order: " + shown(item) + " is earlier than " +
               std::to_string(now_us_ / us_per_ms) + " ms";
    } else {
      now_us_ = delta_us;
    }
  }

  // Decimal digits only (no sign), at most max_time_ms.
  static std::optional<std::int64_t> milliseconds(std::string_view digits) {
    std::uint64_t value = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, failure] = std::from_chars(digits.data(), end, value);
    if (failure != std::errc() || stop != end) return std::nullopt;
    if (value > static_cast<std::uint64_t>(max_time_ms)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }

  // A quoted text ends on its own line: the end of the text or of the line before the
  // closing quote leaves the quote open.
  void parse_quoted_text() {
    const std::size_t start = position_++;
    while (position_ < text_.size() && text_[position_] != quote && !is_line_end(position_)) {
      const char typed = take_quoted_character(start);
      if (!error_.empty()) return;
      add_key(*key_word_for_char(static_cast<unsigned char>(typed)), false);
    }
    if (position_ == text_.size() || is_line_end(position_)) {
      error_ = "the quote opened at character " + std::to_string(start + 1) + " is not closed";
      return;
    }
    ++position_;
    if (position_ < text_.size() && !is_blank(text_[position_]))
      error_ = "expected a blank after the closing quote of " + shown(item_so_far(start));
  }

  // Consumes one character of quoted text (an escape counts as one); sets the error when it
  // cannot be typed.
  char take_quoted_character(std::size_t item_start) {
    char typed = text_[position_++];
    if (typed == escape && position_ < text_.size()) {
      typed = text_[position_++];
      if (typed != quote && typed != escape) {
        error_ = "unknown escape in " + shown(item_so_far(item_start)) +
                 ": only \\\" and \\\\ may follow a backslash";
      }
    } else if (!is_printable(typed)) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(typed));
      error_ = "character " + std::string(code) + " in quoted text " +
               shown(item_so_far(item_start)) + " cannot be typed; use a key name";
    }
    return typed;
  }

  bool is_line_end(std::size_t position) const {
    return text_[position] == '\n' || text_[position] == '\r';
  }

  std::string_view item_so_far(std::size_t item_start) const {
    return text_.substr(item_start, position_ - item_start);
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::int64_t now_us_ = 0;
  bool from_first_look_ = true;
  std::vector<TypedKey> keys_;
  std::string error_;
};

}  // namespace

KeyScript parse_key_script(std::string_view text) {
  return KeyScriptParser(text).run();
}

}  // namespace kemu::platform
