// kemu --check: compiles scripts without running anything and lists what their author should
// look at: lines that do not compile, names cut to their stored length, jumps to no label,
// labels defined twice, loops without their other half, tune letters no command reads, and
// files that no name finds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kemu::core {

struct Interpreter;

enum class Severity { error, warning };

struct Finding {
  std::uint16_t line = 0;  // 0: the script as a whole
  Severity severity = Severity::warning;
  std::string message;  // English; names from the script keep their Shift-JIS bytes
};

struct ScriptFindings {
  std::string file;  // as named
  std::vector<Finding> findings;
};

// Every finding of one script, in the order of its lines. Nothing runs and nothing is written.
ScriptFindings check_script(Interpreter& interpreter, std::string_view file_name);

enum class ReportFormat { gcc, json };

// "FILE:LINE: error|warning: MESSAGE" lines, or one JSON array of objects with file, line,
// severity and message ("[]" for none); messages in UTF-8.
std::string findings_report(std::span<const ScriptFindings> scripts, ReportFormat format);

// Checks every script and writes the report on standard output: 0 when nothing was found,
// 1 when anything was.
int run_script_check(Interpreter& interpreter, std::span<const std::string> names,
                     ReportFormat format);

}  // namespace kemu::core
