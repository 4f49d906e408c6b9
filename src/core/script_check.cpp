// The script check: the compiler's own findings, then a walk over the compiled program.
#include "core/script_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "core/fault_reasons.h"
#include "core/for_next.h"
#include "core/if_statement.h"
#include "core/interpreter.h"
#include "core/jumps.h"
#include "core/loader.h"
#include "host/sound.h"
#include "platform/console/sjis.h"
#include "platform/host.h"
#include "screen/pcx_decoder.h"
#include "screen/pcx_library.h"
#include "screen/print_statement.h"
#include "varfile/transfer.h"
#include "vars/assignment.h"
#include "vars/file_list.h"

namespace kemu::core {

namespace {

// The characters the tune language reads: its command letters in either case, digits,
// blanks, and its signs.
bool tune_reads(char c) {
  constexpr std::string_view commands = "CDEFGABRPOQLT";
  constexpr std::string_view signs = "<>&.-#+";
  // Only letters are folded to upper case; the signs are compared as they stand.
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return commands.find(upper) != std::string_view::npos ||
         signs.find(c) != std::string_view::npos || (c >= '0' && c <= '9') || c == ' ' || c == '\t';
}

// Joins with commas and a final "or": "xyz" becomes 'x', 'y' or 'z', a single character stands
// alone, and no characters give an empty text.
std::string quoted_list(std::string_view characters) {
  std::string text;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (i > 0) text += i + 1 == characters.size() ? " or " : ", ";
    text += '\'';
    text += characters[i];
    text += '\'';
  }
  return text;
}

// Counts from 0 for 'a', so 2 gives "c". The value -1, which marks a next without a variable, must
// be handled by the caller.
std::string variable_letter(std::int16_t variable) {
  return std::string(1, static_cast<char>('a' + variable));
}

// A name from the script looked up from a directory that a path$ above it chose.
std::string from_directory(std::string_view directory, std::string_view name) {
  const bool absolute =
      name.find(':') != std::string_view::npos || name.starts_with('\\') || name.starts_with('/');
  // An absolute name ignores the directory. The empty case also has to leave here, because back()
  // below needs at least one character.
  if (directory.empty() || absolute) return std::string(name);
  const char last = directory.back();
  // A separator is added only where none ends the directory: "pics" and "a.pcx" give "pics\a.pcx",
  // while "c:" gives "c:a.pcx".
  const bool separated = last == '\\' || last == '/' || last == ':';
  return std::string(directory) + (separated ? "" : "\\") + std::string(name);
}

// The walk over one compiled program, line by line.
class ProgramCheck {
 public:
  // Keeps references only, so the interpreter and the findings must outlive the walk.
  ProgramCheck(Interpreter& interpreter, std::vector<Finding>& findings)
      : interpreter_(interpreter), findings_(findings) {}

  // Nodes are visited in program order, so each check sees just the path$ and write statements
  // above its own. Loops wait until the end because a for is matched with a next further down.
  void run() {
    for (const ProgramNode& node : interpreter_.program.nodes())
      check_node(node);
    check_loops();
  }

 private:
  void add(const ProgramNode& node, Severity severity, std::string message) {
    findings_.push_back({node.line_number, severity, std::move(message)});
  }

  void check_node(const ProgramNode& node);
  void check_label(const ProgramNode& node);
  void check_target(const ProgramNode& node, std::string_view statement, std::string_view name);
  void check_tune(const ProgramNode& node, std::string_view statement);
  void check_print(const ProgramNode& node);
  void check_file_list(const ProgramNode& node);
  void check_sheet(const ProgramNode& node);
  void check_read(const ProgramNode& node);
  void check_loops();
  void note_picture_depth(const ProgramNode& node, std::string_view statement,
                          std::string_view host_name, std::string_view named_as);

  // The names a file reference may reach: from the current directory and from every
  // directory a literal path$ above chose.
  std::vector<std::string> candidates(std::string_view name) const {
    // The plain name comes first, then one name for each directory in script order. With "pics"
    // and "c:\art" above, "a.pcx" yields "a.pcx", "pics\a.pcx" and "c:\art\a.pcx". The walk does
    // not follow jumps, so every path$ above counts as possibly in force.
    std::vector<std::string> names = {std::string(name)};
    for (const std::string& directory : directories_)
      names.push_back(from_directory(directory, name));
    return names;
  }

  Interpreter& interpreter_;
  std::vector<Finding>& findings_;
  // Each label name with the line of its first definition.
  std::map<std::string, std::uint16_t> label_lines_;
  std::vector<std::string> directories_;
  // Targets of the write statements passed so far, for check_read.
  std::vector<std::string> written_files_;
  // Pointers to the program's own nodes, so the program must stay unchanged until check_loops is
  // done.
  std::vector<const ProgramNode*> loop_nodes_;
};

void ProgramCheck::check_node(const ProgramNode& node) {
  switch (node.code) {
    case StatementCode::label:
      return check_label(node);
    case StatementCode::go_to:
      return check_target(node, "goto", arguments_of<JumpArgs>(node).target.name);
    case StatementCode::gosub:
      return check_target(node, "gosub", arguments_of<JumpArgs>(node).target.name);
    case StatementCode::if_then:
      return check_target(node, "if", arguments_of<IfArgs>(node).target.name);
    case StatementCode::for_loop:
    case StatementCode::next:
      // Only collected here; check_loops judges them once the list is complete.
      loop_nodes_.push_back(&node);
      return;
    case StatementCode::play:
      return check_tune(node, "play");
    case StatementCode::music:
      return check_tune(node, "music");
    case StatementCode::print:
      return check_print(node);
    case StatementCode::file_assignment:
      return check_file_list(node);
    case StatementCode::gmem_assignment:
      return check_sheet(node);
    case StatementCode::path_assignment:
      // Stored as written, without a test that the directory exists.
      directories_.push_back(arguments_of<vars::SpecialTargetArgs>(node).value_text);
      return;
    case StatementCode::write:
      // Other forms do not give a file name in the script's text, so they leave nothing for
      // check_read to compare with.
      if (arguments_of<varfile::TransferArgs>(node).form == varfile::TransferForm::file_name)
        written_files_.push_back(arguments_of<varfile::TransferArgs>(node).target);
      return;
    case StatementCode::read:
      return check_read(node);
    default:
      return;
  }
}

void ProgramCheck::check_label(const ProgramNode& node) {
  const std::string& name = arguments_of<LabelArgs>(node).name;
  const auto [first, inserted] = label_lines_.emplace(name, node.line_number);
  if (inserted) return;
  add(node, Severity::warning,
      "label '" + name + "' is defined again; only its first definition, on line " +
          std::to_string(first->second) + ", is ever reached");
}

void ProgramCheck::check_target(const ProgramNode& node, std::string_view statement,
                                std::string_view name) {
  // The whole program is compiled before the walk, so a label below the jump is found as well. A
  // missing one is the only finding of this walk that is an error rather than a warning.
  if (interpreter_.labels.find(interpreter_.program, name)) return;
  add(node, Severity::error, statement_reason(statement, reason::no_label(name)));
}

void ProgramCheck::check_tune(const ProgramNode& node, std::string_view statement) {
  const std::string& text = arguments_of<host::SoundArgs>(node).text;
  if (!text.starts_with('"')) return;  // a string variable's tune is known only when it runs
  std::string unread;
  // Skips the opening quote and gathers each unread character once, in order of appearance. For
  // "CXDXH after the quote, X is noted, its second occurrence is passed over and H is added, so
  // the message lists 'X' or 'H'.
  for (char c : std::string_view(text).substr(1)) {
    if (!tune_reads(c) && unread.find(c) == std::string::npos) unread += c;
  }
  if (unread.empty()) return;
  add(node, Severity::warning,
      statement_reason(statement, "the tune language does not read " + quoted_list(unread)));
}

void ProgramCheck::note_picture_depth(const ProgramNode& node, std::string_view statement,
                                      std::string_view dos_name, std::string_view named_as) {
  platform::FilePointer file =
      interpreter_.host.open_file(dos_name, platform::FileMode::read_binary);
  // A file that does not open, or is shorter than a picture header, gives no finding here; whether
  // a file exists is the callers' concern.
  if (!file) return;
  std::uint8_t header[screen::pcx_header_size] = {};
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return;
  const screen::PictureDepth depth = screen::picture_depth(header);
  // Pictures of one bit and one plane need no warning. For others, `named_as` is the name the
  // message shows, which may differ from the one opened.
  if (depth.one_bit_one_plane()) return;
  add(node, Severity::warning, statement_reason(statement, screen::stripes_text(named_as, depth)));
}

void ProgramCheck::check_print(const ProgramNode& node) {
  const auto& args = arguments_of<screen::PrintArgs>(node);
  if (args.form != screen::PrintForm::file_name) return;
  for (const std::string& name : candidates(args.operand)) {
    // The operand may be a pattern, so one candidate can match several files, and the depth of
    // each is examined.
    const std::vector<platform::FoundFile> found = interpreter_.host.find_files(name);
    for (const platform::FoundFile& match : found) {
      const std::string path = vars::join_directory(name, match.name);
      // A single match is called what the script calls it; with several, the full path tells them
      // apart.
      note_picture_depth(node, "print", path, found.size() == 1 ? args.operand : path);
    }
    // The first candidate with a match settles it, so later directories are not searched and no
    // missing-file warning follows.
    if (!found.empty()) return;
  }
  add(node, Severity::warning, statement_reason("print", "no file matches '" + args.operand + "'"));
}

void ProgramCheck::check_file_list(const ProgramNode& node) {
  const std::string& value = arguments_of<vars::SpecialTargetArgs>(node).value_text;
  // Only the first 79 characters of the value are split into patterns. What lies beyond is not
  // checked, and a pattern that crosses the limit is looked up in its shortened form.
  for (const std::string& pattern : vars::list_patterns(std::string_view(value).substr(0, 79))) {
    const std::vector<std::string> names = candidates(pattern);
    // One match from any candidate directory is enough. Each pattern is judged by itself, so a
    // single file$ line can produce several warnings.
    const bool matched = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return !interpreter_.host.find_files(name).empty();
    });
    if (!matched)
      add(node, Severity::warning, statement_reason("file$", "no file matches '" + pattern + "'"));
  }
}

void ProgramCheck::check_sheet(const ProgramNode& node) {
  const std::string& name = arguments_of<vars::SpecialTargetArgs>(node).value_text;
  for (const std::string& candidate : candidates(name)) {
    // Opening serves only as a test of existence; note_picture_depth opens the file again to read
    // its header. The first candidate that opens is the one examined.
    if (!interpreter_.host.open_file(candidate, platform::FileMode::read_binary)) continue;
    note_picture_depth(node, "gmem$", candidate, name);
    return;
  }
  add(node, Severity::warning, statement_reason("gmem$", reason::cannot_find(name)));
}

void ProgramCheck::check_read(const ProgramNode& node) {
  const auto& args = arguments_of<varfile::TransferArgs>(node);
  if (args.form != varfile::TransferForm::file_name) return;
  // A file that the script itself writes further up may not exist yet at check time, so it is not
  // reported. The names must be equal character for character.
  if (std::find(written_files_.begin(), written_files_.end(), args.target) != written_files_.end())
    return;
  for (const std::string& candidate : candidates(args.target)) {
    if (interpreter_.host.open_file(candidate, platform::FileMode::read_binary)) return;
  }
  add(node, Severity::warning,
      statement_reason("read", "no file '" + args.target + "', and no write above names it"));
}

// A next needs a for of its variable above it, a for a next of its variable (or of none)
// below it; crossed loops are no finding.
void ProgramCheck::check_loops() {
  auto variable_of = [](const ProgramNode* node) {
    // The argument type depends on the statement code. Only for and next nodes are ever collected,
    // so whatever is not a for holds NextArgs.
    return node->code == StatementCode::for_loop ? arguments_of<ForArgs>(*node).variable
                                                 : arguments_of<NextArgs>(*node).variable;
  };
  for (std::size_t i = 0; i < loop_nodes_.size(); ++i) {
    const ProgramNode& node = *loop_nodes_[i];
    const std::int16_t variable = variable_of(&node);
    const bool is_for = node.code == StatementCode::for_loop;
    // Two nodes pair when they are of opposite kinds and their variables agree; -1 on either side
    // agrees with any variable.
    const auto pairs = [&](const ProgramNode* other) {
      if ((other->code == StatementCode::for_loop) == is_for) return false;
      const std::int16_t other_variable = variable_of(other);
      return variable == -1 || other_variable == -1 || other_variable == variable;
    };
    // A for searches the nodes after it, a next those before it. Nothing is used up by a match, so
    // two for statements of one variable are both satisfied by a single next below them.
    const bool paired =
        is_for ? std::any_of(loop_nodes_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             loop_nodes_.end(), pairs)
               : std::any_of(loop_nodes_.begin(),
                             loop_nodes_.begin() + static_cast<std::ptrdiff_t>(i), pairs);
    if (paired) continue;
    // The leading blank belongs to the letter, so that a next without a variable reads "next: no
    // for above it" with no gap.
    const std::string letter =
        variable == -1 ? "" : std::string(" ").append(variable_letter(variable));
    add(node, Severity::warning,
        is_for ? "for" + letter + ": no next" + letter + " below it"
               : "next" + letter + ": no for" + letter + " above it");
  }
}

std::string utf8_of(std::string_view sjis_text) {
  if (platform::is_plain_ascii(sjis_text)) return std::string(sjis_text);
  // Text that does not convert is passed on with its original bytes rather than lost.
  return platform::sjis_to_utf8(sjis_text).value_or(std::string(sjis_text));
}

std::string_view severity_word(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  // The bytes must be unsigned: as negative values, those of UTF-8 characters would pass the test
  // for control characters and be escaped one by one.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string gcc_line(const std::string& file, const Finding& finding) {
  const std::string place = finding.line ? file + ":" + std::to_string(finding.line) : file;
  return place + ": " + std::string(severity_word(finding.severity)) + ": " +
         utf8_of(finding.message) + "\n";
}

std::string json_object(const std::string& file, const Finding& finding) {
  // Only the message is converted from Shift-JIS; the file name goes in as it was given.
  return "{\"file\": " + json_string(file) + ", \"line\": " + std::to_string(finding.line) +
         ", \"severity\": \"" + std::string(severity_word(finding.severity)) +
         "\", \"message\": " + json_string(utf8_of(finding.message)) + "}";
}

}  // namespace

ScriptFindings check_script(Interpreter& interpreter, std::string_view file_name) {
  ScriptFindings result{std::string(file_name), {}};
  std::vector<Finding>& findings = result.findings;
  // Both listeners write into the local result through a reference, so they must be removed before
  // this function returns.
  interpreter.errors.set_fault_listener([&findings](const Fault& fault) {
    findings.push_back({fault.line, Severity::error, std::string(fault.message)});
  });
  interpreter.errors.set_notice_listener([&findings](const Fault& fault) {
    findings.push_back({fault.line, Severity::warning, std::string(fault.message)});
  });
  // The walk needs a compiled program; when loading fails, the listeners' findings are the whole
  // result.
  if (load_script(interpreter, file_name, CompileMode::check) == 0)
    ProgramCheck(interpreter, findings).run();
  interpreter.errors.set_fault_listener(nullptr);
  interpreter.errors.set_notice_listener(nullptr);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return result;
}

std::string findings_report(std::span<const ScriptFindings> scripts, ReportFormat format) {
  std::string report;
  for (const ScriptFindings& script : scripts) {
    for (const Finding& finding : script.findings) {
      if (format == ReportFormat::gcc)
        report += gcc_line(script.file, finding);
      else
        report += (report.empty() ? "[\n" : ",\n") + json_object(script.file, finding);
    }
  }
  if (format == ReportFormat::json) report = report.empty() ? "[]\n" : report + "\n]\n";
  return report;
}

int run_script_check(Interpreter& interpreter, std::span<const std::string> names,
                     ReportFormat format) {
  std::vector<ScriptFindings> scripts;
  bool found = false;
  for (const std::string& name : names) {
    scripts.push_back(check_script(interpreter, name));
    found = found || !scripts.back().findings.empty();
  }
  // Written once after all scripts are checked, so that the JSON output is a single array.
  // Warnings alone also lead to 1.
  interpreter.host.standard_output(findings_report(scripts, format));
  return found ? 1 : 0;
}

}  // namespace kemu::core
