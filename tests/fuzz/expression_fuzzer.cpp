// Fuzzes the expression compiler against the text evaluator: every input, taken as an
// expression and as an if condition, must give the same value, messages, exit and reads of
// the host both ways.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "expression_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Longer texts are cut to an expression's length by both sides alike.
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 120));
  for (const auto evaluated :
       {kemu::testing::Evaluated::expression, kemu::testing::Evaluated::condition}) {
    const std::string difference = kemu::testing::compare_evaluations(text, {}, evaluated);
    if (!difference.empty()) {
      std::fprintf(stderr, "%s\n", difference.c_str());
      std::abort();
    }
  }
  return 0;
}
