// Writes what is made from kemu's own option table and --help text, so that none of it can
// drift from the program: the kemu(1) manual page from its template, and the bash and zsh
// completions.
//   host_option_documents man TEMPLATE VERSION DATADIR OUTPUT
//   host_option_documents bash OUTPUT
//   host_option_documents zsh OUTPUT
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/import/import_command.h"
#include "platform/options/host_options.h"
#include "platform/web_export/export_command.h"

namespace {

using kemu::platform::host_options_help;

// One item of a --help block: its head ("--scale=N", "0") and its description.
struct HelpItem {
  std::string head;
  std::string text;
};

std::vector<std::string> help_lines() {
  std::vector<std::string> lines;
  std::istringstream help(host_options_help());
  for (std::string line; std::getline(help, line);)
    lines.push_back(line);
  return lines;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// The items of the block under the heading that starts with `heading`, up to a blank line:
// an item starts two spaces in, its description follows after two blanks or on the lines
// indented further below it.
std::vector<HelpItem> help_block(std::string_view heading) {
  std::vector<HelpItem> items;
  bool inside = false;
  bool heading_open = false;  // the heading goes on past its first line
  for (const std::string& line : help_lines()) {
    if (!inside) {
      inside = line.starts_with(heading);
      heading_open = inside && !line.ends_with(":");
      continue;
    }
    if (line.empty()) break;
    if (heading_open) {
      heading_open = !line.ends_with(":");
      continue;
    }
    // Lines at the margin after the items are a note: an item without a head.
    const bool note = !line.starts_with(" ");
    if (note && (items.empty() || !items.back().head.empty())) items.push_back({});
    const bool continuation = line.starts_with("   ") || note;
    if (continuation && !items.empty()) {
      items.back().text += (items.back().text.empty() ? "" : " ") + std::string(trimmed(line));
      continue;
    }
    const std::string_view body = trimmed(line);
    const std::size_t gap = body.find("  ");
    items.push_back({std::string(body.substr(0, gap)),
                     gap == std::string_view::npos ? "" : std::string(trimmed(body.substr(gap)))});
  }
  return items;
}

// The items of the option blocks: the host options, the picture import's and the web export's.
std::vector<HelpItem> option_items() {
  std::vector<HelpItem> items = help_block("Host options");
  for (const char* heading : {"Picture import", "Web export"})
    for (HelpItem& item : help_block(heading))
      items.push_back(std::move(item));
  return items;
}

// Every option kemu takes, the host options first.
std::vector<std::string_view> option_names() {
  std::vector<std::string_view> names = kemu::platform::host_option_names();
  for (std::string_view name : kemu::platform::import::import_option_names())
    names.push_back(name);
  for (std::string_view name : kemu::platform::web_export::export_option_names())
    names.push_back(name);
  return names;
}

bool option_takes_value(std::string_view name) {
  const std::vector<std::string_view> exports = kemu::platform::web_export::export_option_names();
  return kemu::platform::host_option_takes_value(name) ||
         kemu::platform::import::import_option_takes_value(name) ||
         std::find(exports.begin(), exports.end(), name) != exports.end();
}

// Text as a roff line: backslashes escaped, minus signs marked, no leading control dot.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
  return out;
}

// "--scale=N" as a bold name and an italic value.
std::string roff_head(std::string_view head) {
  const std::size_t equals = head.find('=');
  if (equals == std::string_view::npos) return "\\fB" + roff(head) + "\\fR";
  return "\\fB" + roff(head.substr(0, equals)) + "\\fR=\\fI" + roff(head.substr(equals + 1)) +
         "\\fR";
}

std::string roff_items(const std::vector<HelpItem>& items) {
  std::string out;
  for (const HelpItem& item : items) {
    if (item.head.empty())
      out += ".PP\n" + roff(item.text) + "\n";
    else
      out += ".TP\n" + roff_head(item.head) + "\n" + roff(item.text) + "\n";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string replaced(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

std::string manual_page(const std::string& template_path, const std::string& version,
                        const std::string& data_dir) {
  std::string page = read_all(template_path);
  page = replaced(page, "@HOST_OPTIONS@", roff_items(help_block("Host options")));
  page = replaced(page, "@IMPORT_OPTIONS@", roff_items(help_block("Picture import")));
  page = replaced(page, "@EXPORT_OPTIONS@", roff_items(help_block("Web export")));
  page = replaced(page, "@EXIT_STATUS@", roff_items(help_block("Exit status")));
  page = replaced(page, "@VERSION@", version);
  return replaced(page, "@DATADIR@", roff(data_dir));
}

// What completes an option's value: a list of words, files (of one extension), folders, or
// nothing.
struct ValueCompletion {
  std::vector<std::string> words;
  bool files = false;
  std::string extension;
};

bool is_word(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

// Read from the heads of the option's --help items: "--clock=real" and "--clock=virtual"
// give two words, "--aspect=lcd|square" two, "--record=FILE.gif" files ending in .gif.
ValueCompletion value_completion(std::string_view name) {
  ValueCompletion completion;
  for (const HelpItem& item : option_items()) {
    if (!item.head.starts_with(std::string(name) + "=")) continue;
    const std::string value = item.head.substr(name.size() + 1);
    if (value.starts_with("FILE")) {
      completion.files = true;
      if (value.size() > 5 && value[4] == '.') completion.extension = value.substr(5);
      continue;
    }
    std::istringstream words(replaced(value, "|", " "));
    for (std::string word; words >> word;) {
      if (is_word(word)) completion.words.push_back(word);
    }
  }
  return completion;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words)
    out += (out.empty() ? "" : " ") + word;
  return out;
}

std::string bash_completion() {
  std::string cases;
  std::vector<std::string> options;
  for (std::string_view name : option_names()) {
    const bool valued = option_takes_value(name);
    options.push_back(std::string(name) + (valued ? "=" : ""));
    if (!valued) continue;
    const ValueCompletion value = value_completion(name);
    std::string action = "return";
    if (!value.words.empty())
      action = "COMPREPLY=($(compgen -W '" + joined(value.words) + "' -- \"$cur\")); return";
    else if (value.files)
      action =
          "_filedir" + (value.extension.empty() ? "" : " '" + value.extension + "'") + "; return";
    cases += "    " + std::string(name) + ") " + action + " ;;\n";
  }
  return "# bash completion for kemu, made from kemu's option table and --help text\n"
         "_kemu() {\n"
         "  local cur prev words cword split\n"
         "  _init_completion -s || return\n"
         "  local i\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    [[ ${words[i]} == -- ]] && { _filedir '@(kem|KEM)'; return; }\n"
         "  done\n"
         "  case $prev in\n" +
         cases +
         "  esac\n"
         "  $split && return\n"
         "  if [[ $cur == --* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" +
         joined(options) +
         " --' -- \"$cur\"))\n"
         "    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
         "    return\n"
         "  fi\n"
         "  _filedir '@(kem|KEM)'\n"
         "} &&\n"
         "  complete -F _kemu kemu\n";
}

// A description as an _arguments spec may hold it: no brackets, colons or quotes.
std::string zsh_description(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, text.find(';'))) {
    if (c == '[' || c == ']' || c == ':' || c == '\'' || c == '\\') continue;
    out += c;
  }
  return std::string(trimmed(out));
}

std::string zsh_spec(std::string_view name) {
  std::string description;
  bool repeatable = false;
  for (const HelpItem& item : option_items()) {
    if (item.head == name || item.head.starts_with(std::string(name) + "=")) {
      description = zsh_description(item.text);
      repeatable = item.text.find("repeatable") != std::string::npos;
      break;
    }
  }
  const std::string spec = (repeatable ? "*" : "") + std::string(name);
  if (!option_takes_value(name)) return "'" + spec + "[" + description + "]'";
  const ValueCompletion value = value_completion(name);
  std::string action = " ";
  if (!value.words.empty())
    action = "(" + joined(value.words) + ")";
  else if (value.files)
    action = value.extension.empty() ? "_files" : "_files -g \"*.(" + value.extension + ")\"";
  return "'" + spec + "=[" + description + "]:value:" + action + "'";
}

std::string zsh_completion() {
  std::string specs;
  for (std::string_view name : option_names())
    specs += "  " + zsh_spec(name) + " \\\n";
  return "#compdef kemu\n"
         "# zsh completion for kemu, made from kemu's option table and --help text\n"
         "_arguments -S \\\n" +
         specs + "  '*:script:_files -g \"*.(kem|KEM)\"'\n";
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 5 && arguments[0] == "man")
    return write(arguments[4], manual_page(arguments[1], arguments[2], arguments[3])) ? 0 : 1;
  if (arguments.size() == 2 && arguments[0] == "bash")
    return write(arguments[1], bash_completion()) ? 0 : 1;
  if (arguments.size() == 2 && arguments[0] == "zsh")
    return write(arguments[1], zsh_completion()) ? 0 : 1;
  std::cerr << "usage: host_option_documents man TEMPLATE VERSION DATADIR OUTPUT | bash OUTPUT"
               " | zsh OUTPUT\n";
  return 2;
}
