// The table of built-in programs: the data bank reader.
#include "platform/programs/built_in_programs.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "reader/data_reader.h"

namespace kemu::platform {

namespace {

// Resolves a command word to an entry of a constant table, whose function pointer runs the
// program. The one entry is a thin adapter that unpacks the context for run_reader.
int run_zorva(std::span<const std::string> arguments, const BuiltInContext& context) {
  return reader::run_reader(arguments, context.files, context.channels, context.output);
}

constexpr std::array built_in_programs{
    BuiltInProgram{.name = "ZORVA", .main = run_zorva},
};

constexpr std::string_view executable_extension = ".EXE";

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // toupper is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

const BuiltInProgram* find_built_in_program(std::string_view word) {
  // The min keeps the subtraction from wrapping when the word is shorter than the extension: "AB"
  // gives 0, "zorva.exe" gives 9 - 4 = 5.
  const std::size_t extension_at = word.size() - std::min(word.size(), executable_extension.size());
  if (same_ignoring_case(word.substr(extension_at), executable_extension))
    word.remove_suffix(executable_extension.size());
  for (const BuiltInProgram& program : built_in_programs) {
    if (same_ignoring_case(program.name, word)) return &program;
  }
  return nullptr;
}

}  // namespace kemu::platform
