// The interpreter's small shared services: console output and the file count.
#include "core/interpreter.h"

#include "core/fault_reasons.h"
#include "core/statement_table.h"
#include "platform/host.h"

namespace kemu::core {

// Binds the error reporter, screen and optional trace to one host, then passes console text to it
// and words faults by the running statement.
Interpreter::Interpreter(platform::Host& host_layer)
    : host(host_layer), errors(host_layer), screen(host_layer.screen_memory()) {
  // Stays empty unless the host asks for a trace, so test it before use.
  if (host.trace_request().any()) trace.emplace(host.trace_request());
}

void Interpreter::console_write(std::string_view text) {
  host.console_write(text);
}

void Interpreter::note_fault(std::string_view text, bool named) {
  // With no current node the keyword is empty and the line is 0.
  const std::string_view keyword = named && current_node ? keyword_of(current_node->code) : "";
  errors.note_fault(current_line(), statement_reason(keyword, text));
}

std::uint16_t Interpreter::file_count() const {
  // 0xFFFF keeps an absent service distinct from a count of 0.
  return service.installed() ? service.file_count() : 0xFFFF;
}

}  // namespace kemu::core
