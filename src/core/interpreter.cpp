// The interpreter's small shared services: the Ctrl-Break test and console output.
#include "core/interpreter.h"

#include "platform/host.h"

namespace kemu::core {

Interpreter::Interpreter(platform::Host& host_layer)
    : host(host_layer), errors(host_layer), screen(host_layer.screen_memory()) {}

bool Interpreter::check_break(BreakCheck check) {
  if (!host.break_flag()) return false;
  if (check == BreakCheck::clear_flag) host.clear_break_flag();
  return true;
}

void Interpreter::console_write(std::string_view text) {
  host.console_write(text);
}

std::uint16_t Interpreter::file_count() const {
  return service.installed() ? service.file_count() : 0xFFFF;
}

}  // namespace kemu::core
