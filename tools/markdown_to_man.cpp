// Turns a Markdown reference (docs/language.md) into a manual page, so that the page and the
// document are one source. It knows what the document uses: headings, paragraphs, lists,
// code blocks, tables, quotes, and inline code, bold, emphasis and links.
//   markdown_to_man INPUT.md OUTPUT NAME SECTION VERSION "WHAT IT IS" "SYNOPSIS LINE"
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The result is a view into the caller's characters, so it holds only while they live. Text made
// only of blanks comes back empty, which blank() relies on.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// A backslash starts a roff escape, so a literal one must go out as \e. A bare hyphen may be
// typeset as a hyphen character, while \- keeps the minus that option names and code need.
std::string escaped_char(char c) {
  if (c == '\\') return "\\e";
  if (c == '-') return "\\-";
  return std::string(1, c);
}

// Inline Markdown as roff: `code` and **bold** in bold, *emphasis* and _emphasis_ in
// italics, [text](address) as its text, backslash escapes kept as their character.
std::string inline_roff(std::string_view text) {
  // The scan goes left to right, and each construct counts only when its closing mark is found.
  // Otherwise control falls through to the last line of the loop and the opening character is
  // printed as it stands.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::size_t rest = text.size() - i;
    if (c == '`') {
      const std::size_t end = text.find('`', i + 1);
      if (end != std::string_view::npos) {
        out += "\\fB";
        // Code is escaped character by character instead of recursing, so asterisks and
        // underscores inside backticks stay literal.
        for (char code : text.substr(i + 1, end - i - 1))
          out += escaped_char(code);
        out += "\\fR";
        i = end;
        continue;
      }
    }
    if (c == '*' && rest > 1 && text[i + 1] == '*') {
      const std::size_t end = text.find("**", i + 2);
      if (end != std::string_view::npos) {
        out += "\\fB" + inline_roff(text.substr(i + 2, end - i - 2)) + "\\fR";
        // The closing mark has two characters: this steps onto the second, and the loop's own
        // increment moves past it.
        i = end + 1;
        continue;
      }
    }
    // Emphasis may open only at the start, after a space or after an opening parenthesis. That
    // keeps the underscore in max_size, where the character before it is x.
    const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    if ((c == '*' || c == '_') && word_start && rest > 1 && text[i + 1] != ' ') {
      const std::size_t end = text.find(c, i + 1);
      if (end != std::string_view::npos && text[end - 1] != ' ') {
        out += "\\fI" + inline_roff(text.substr(i + 1, end - i - 1)) + "\\fR";
        i = end;
        continue;
      }
    }
    if (c == '[') {
      const std::size_t close = text.find("](", i);
      // When no "](" was found, close is already npos and is passed on, so a plain bracket is
      // printed as text.
      const std::size_t end = close == std::string_view::npos ? close : text.find(')', close);
      if (end != std::string_view::npos) {
        out += inline_roff(text.substr(i + 1, close - i - 1));
        i = end;
        continue;
      }
    }
    // Only punctuation that Markdown can escape loses its backslash: \* gives *, but \n keeps its
    // backslash and comes out as \en.
    if (c == '\\' && rest > 1 &&
        std::string_view("\\`*_{}[]()#+-.!|<>\"").find(text[i + 1]) != std::string_view::npos) {
      out += escaped_char(text[++i]);
      continue;
    }
    out += escaped_char(c);
  }
  return out;
}

// A line of running text: no control character may begin it.
std::string text_line(std::string_view text) {
  std::string out = inline_roff(trimmed(text));
  // roff reads a line that starts with a dot or an apostrophe as a request. The zero-width \& in
  // front makes it text, so ".5 MB" becomes "\&.5 MB".
  if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
  return out + "\n";
}

// Only ASCII letters change; the bytes of a UTF-8 character pass through untouched.
std::string upper(std::string_view text) {
  std::string out;
  for (char c : text)
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

std::vector<std::string> table_cells(std::string_view row) {
  std::vector<std::string> cells;
  row = trimmed(row);
  // The outer bars go first, since they would otherwise yield an empty cell at each end.
  if (row.starts_with('|')) row.remove_prefix(1);
  if (row.ends_with('|')) row.remove_suffix(1);
  std::string cell;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      // The backslash stays in the cell so that inline_roff() can resolve it later. The row "| a
      // \| b | c |" gives two cells, "a \| b" and "c".
      cell += "\\|";
      ++i;
    } else if (row[i] == '|') {
      cells.push_back(std::string(trimmed(cell)));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  // The last cell has no bar after it, so it is added here. This also means the result holds at
  // least one cell, which table() needs when it takes row.front().
  cells.push_back(std::string(trimmed(cell)));
  return cells;
}

bool is_table_rule(std::string_view line) {
  line = trimmed(line);
  return line.starts_with('|') && line.find_first_not_of("|-: ") == std::string_view::npos;
}

// The list marker's length ("- ", "1. "), or 0 for another line.
std::size_t list_marker(std::string_view line) {
  if (line.starts_with("- ") || line.starts_with("* ") || line.starts_with("+ ")) return 2;
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
    ++digits;
  // For "12. text" there are two digits, so the result is 4, the offset of the text. "3.5" gives 0
  // because no space follows the dot.
  if (digits > 0 && line.substr(digits).starts_with(". ")) return digits + 2;
  return 0;
}

// The handlers share one cursor, at_, and append to out_. Each starts on the line that block()
// classified and leaves at_ on the first line it did not use, so body() moves on until the lines
// run out.
class Converter {
 public:
  explicit Converter(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::string body() {
    while (at_ < lines_.size())
      block();
    return out_;
  }

 private:
  // Not const, because list_item() rewrites a nested item's line in place.
  std::vector<std::string> lines_;
  std::size_t at_ = 0;
  std::string out_;
  bool first_heading_ = true;

  // Valid only while at_ is below lines_.size(), so each loop tests that first.
  const std::string& line() const { return lines_[at_]; }
  bool blank() const { return trimmed(line()).empty(); }

  void block() {
    const std::string_view text = line();
    if (blank()) {
      ++at_;
    } else if (text.starts_with("<!--")) {
      // The search begins on the opening line, so a one-line comment ends there. Whatever follows
      // the closing mark on its line is dropped too.
      while (at_ < lines_.size() && line().find("-->") == std::string::npos)
        ++at_;
      ++at_;
    } else if (text.starts_with('#')) {
      heading();
    } else if (text.starts_with("```") || text.starts_with("~~~")) {
      // The order of tests matters: four spaces mean code before a list marker is looked for, so a
      // deeply indented item is a list item only when list_item() meets it.
      fenced_code();
    } else if (text.starts_with("    ") || text.starts_with('\t')) {
      indented_code();
    } else if (text.starts_with('|')) {
      table();
    } else if (text.starts_with('>')) {
      quote();
    } else if (list_marker(text) > 0) {
      list_item();
    } else {
      paragraph();
    }
  }

  void heading() {
    const std::string_view text = line();
    // The index of the first character that is not # equals the heading level: "## Usage" gives 2
    // and becomes a .SH section, while three or more give .SS.
    const std::size_t level = text.find_first_not_of('#');
    const std::string title(trimmed(text.substr(level)));
    ++at_;
    // The document's own title names the page; it shows as its NAME line instead.
    if (level == 1 && first_heading_) {
      first_heading_ = false;
      return;
    }
    out_ += (level <= 2 ? ".SH " + upper(inline_roff(title)) : ".SS " + inline_roff(title)) + "\n";
  }

  // Unlike text_line(), this neither trims nor interprets Markdown, so indentation and symbols
  // survive.
  void code_line(std::string_view text) {
    std::string out;
    for (char c : text)
      out += escaped_char(c);
    if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
    out_ += out + "\n";
  }

  void fenced_code() {
    // Only the fence's own three characters close the block, so a ~~~ line inside a ``` block is
    // code. A language name after the opening fence is ignored.
    const std::string fence = line().substr(0, 3);
    ++at_;
    out_ += ".PP\n.RS\n.EX\n";
    while (at_ < lines_.size() && !line().starts_with(fence)) {
      code_line(line());
      ++at_;
    }
    ++at_;
    out_ += ".EE\n.RE\n";
  }

  void indented_code() {
    out_ += ".PP\n.RS\n.EX\n";
    while (at_ < lines_.size() &&
           (line().starts_with("    ") || line().starts_with('\t') ||
            (blank() && at_ + 1 < lines_.size() && lines_[at_ + 1].starts_with("    ")))) {
      code_line(line().starts_with('\t') ? line().substr(1) : line().substr(4));
      ++at_;
    }
    out_ += ".EE\n.RE\n";
  }

  // A table as tagged paragraphs: the first cell the tag, the others the text. The header
  // row names the columns once.
  void table() {
    const std::vector<std::string> header = table_cells(line());
    ++at_;
    const bool has_rule = at_ < lines_.size() && is_table_rule(line());
    if (has_rule) ++at_;
    std::vector<std::vector<std::string>> rows;
    // Without a rule line below it, the first row is data, not a header.
    if (!has_rule) rows.push_back(header);
    while (at_ < lines_.size() && trimmed(line()).starts_with('|')) {
      rows.push_back(table_cells(line()));
      ++at_;
    }
    out_ += ".PP\n";
    if (has_rule) {
      std::string names;
      for (const std::string& cell : header)
        names += (names.empty() ? "" : " \\(em ") + inline_roff(cell);
      out_ += "\\fI" + names + "\\fR\n";
    }
    for (const std::vector<std::string>& row : rows) {
      out_ += ".TP\n" + text_line(row.front());
      std::string rest;
      for (std::size_t i = 1; i < row.size(); ++i) {
        // Empty cells are skipped so that no stray separator appears: cells a, b, an empty one and
        // d give the tag a and the text "b; d".
        if (!row[i].empty()) rest += (rest.empty() ? "" : "; ") + row[i];
      }
      out_ += text_line(rest.empty() ? std::string("\\ ") : rest);
    }
  }

  void quote() {
    out_ += ".RS\n";
    while (at_ < lines_.size() && line().starts_with('>')) {
      // The view is taken before substr() because std::string::substr() would return a temporary,
      // leaving text dangling.
      const std::string_view text = trimmed(std::string_view(line()).substr(1));
      out_ += text.empty() ? ".PP\n" : text_line(text);
      ++at_;
    }
    out_ += ".RE\n";
  }

  // An item and its continuation lines; an item indented under another sits inside it.
  void list_item() {
    const std::string_view text = line();
    const std::size_t marker = list_marker(text);
    const bool numbered = text.front() >= '0' && text.front() <= '9';
    // The tag leaves out the marker's trailing space: "12. " has length 4, so "12." is kept.
    out_ += numbered ? ".IP " + std::string(text.substr(0, marker - 1)) + " 4\n" : ".IP \\(bu 2\n";
    out_ += text_line(text.substr(marker));
    ++at_;
    while (at_ < lines_.size() && !blank() && list_marker(line()) == 0 &&
           !line().starts_with('#') && !line().starts_with('|')) {
      const std::string_view inner = trimmed(line());
      if (list_marker(inner) > 0 && line().starts_with("  ")) {
        out_ += ".RS\n";
        // With its indentation gone, the line looks like a top-level item to the recursive call.
        // That call advances at_, so the loop continues without doing so.
        lines_[at_] = std::string(inner);
        list_item();
        out_ += ".RE\n";
        continue;
      }
      if (inner.starts_with("```")) break;
      out_ += text_line(inner);
      ++at_;
    }
  }

  void paragraph() {
    out_ += ".PP\n";
    // block() has already ruled out these stops for the first line, so at least one line is
    // consumed and body() cannot stall.
    while (at_ < lines_.size() && !blank() && !line().starts_with('#') &&
           !line().starts_with("```") && !line().starts_with('|') && list_marker(line()) == 0) {
      out_ += text_line(line());
      ++at_;
    }
  }
};

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string text; std::getline(file, text);) {
    // Binary mode keeps the carriage return of CRLF files on every platform, so it is removed
    // here.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  // Seven arguments plus the program name. Wrong usage returns 2, a failed output stream 1.
  if (argc != 8) {
    std::cerr << "usage: markdown_to_man INPUT.md OUTPUT NAME SECTION VERSION DESCRIPTION "
                 "SYNOPSIS\n";
    return 2;
  }
  const std::string name = argv[3];
  const std::string section = argv[4];
  std::ostringstream page;
  // The page is built in memory, so the output file is opened only once conversion is done. Only
  // the input's file name goes into the leading roff comment, which keeps build directories out of
  // the page.
  page << ".\\\" " << name << "(" << section << "), made from "
       << std::filesystem::path(argv[1]).filename().string() << " at build time.\n"
       << ".TH " << upper(name) << " " << section << " \"\" \"" << name << " " << argv[5]
       << "\" \"File Formats\"\n"
       << ".SH NAME\n"
       << name << " \\- " << inline_roff(argv[6]) << "\n"
       << ".SH SYNOPSIS\n"
       << text_line(argv[7]) << ".SH DESCRIPTION\n"
       << Converter(read_lines(argv[1])).body() << ".SH SEE ALSO\n"
       << ".BR kemu (1),\n.BR zorva (1)\n";
  std::ofstream output(argv[2], std::ios::binary);
  output << page.str();
  return output ? 0 : 1;
}
