// The machine check and the machine report. The emulated machine is an HP 200LX: the
// standard keyboard buffer, the model byte of an IBM PC and the palmtop's identification.
#include "host/machine_check.h"

#include "core/interpreter.h"
#include "host/timing.h"

namespace kemu::host {

namespace {

constexpr std::uint8_t model_byte = 0xFF;
constexpr std::uint16_t model_hp_95lx = 0x0101;
constexpr std::uint16_t model_hp_100lx_200lx = 0x0102;
constexpr std::uint16_t palmtop_model = model_hp_100lx_200lx;

// The report's name for a model byte; empty where the palmtop line follows directly.
const char* model_name(std::uint8_t model) {
  switch (model) {
    case 0xFF:
      return "IBM-PC\r\n";
    case 0xFE:
      return "PC-XT\r\n";
    case 0xFC:
      return "PC-AT\r\n";
    case 0xFB:
      return "PC-XT\r\n";
    default:
      return "";
  }
}

}  // namespace

// The host's key queue is the standard 16-key buffer, so the keyboard operations work.
char check_machine(core::Interpreter&) {
  return 'I';
}

int machine_info(core::Interpreter& interpreter) {
  interpreter.console_write("machine:");
  if (model_byte < 0xF8) {
    interpreter.console_write("not IBM-PC\r\n");
    return -1;
  }
  interpreter.console_write(model_name(model_byte));
  if (palmtop_model == model_hp_100lx_200lx) {
    interpreter.console_write("HP 100LX/200LX ");
    calibrate_clock(interpreter);
    interpreter.console_write(interpreter.timing.double_clock ? "double clock\r\n"
                                                              : "normal clock\r\n");
  } else if (palmtop_model == model_hp_95lx) {
    interpreter.console_write("HP 95LX\r\n");
  }
  return 0;
}

}  // namespace kemu::host
