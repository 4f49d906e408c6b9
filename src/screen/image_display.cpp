// Showing screen images under the put mode, one by one, each followed by the automatic
// pause that a key, Ctrl-C or Ctrl-Break may cut short.
#include "screen/image_display.h"

#include <string>

#include "core/fault_reasons.h"
#include "core/interpreter.h"
#include "host/timing.h"
#include "platform/host.h"
#include "screen/pcx_library.h"
#include "vars/file_list.h"

namespace kemu::screen {

namespace {

// The modes other than pset and not read the screen's picture before combining with it.
constexpr std::uint16_t pset_bit = 0x01;
constexpr std::uint16_t screen_reading_bits = 0x7C;

// Why a picture file that exists could not be loaded.
std::string_view picture_fault(const PcxLibrary& library) {
  switch (library.pcx_error) {
    case PcxError::no_memory:
      return "not enough memory";
    case PcxError::too_small:
      return "too short for a picture";
    default:
      return "the file cannot be read";
  }
}

bool break_pending(core::Interpreter& interpreter) {
  return interpreter.check_break(core::BreakCheck::keep_flag);
}

// Loads and shows one file; a file that cannot be loaded is nothing to show (0), which the
// console passes over in silence.
int show_file(core::Interpreter& interpreter, std::string_view name,
              std::string_view named_as = {}) {
  if (load_picture(interpreter, name, named_as) != 0) return 0;
  return show_image(interpreter);
}

void report_missing_entry(core::Interpreter& interpreter, std::uint16_t step) {
  interpreter.errors.report_location(interpreter.current_line());
  interpreter.console_write("cannot find file No." + std::to_string(step) + "\r\n");
  interpreter.note_fault(core::reason::no_file_number(step));
}

}  // namespace

int load_picture(core::Interpreter& interpreter, std::string_view name, std::string_view named_as) {
  if (pcx_load(interpreter, name, named_as) == 0) return 0;
  if (!named_as.empty()) name = named_as;
  const bool missing = interpreter.pcx.pcx_error == PcxError::cannot_open;
  interpreter.note_fault(missing ? core::reason::cannot_find(name)
                                 : core::reason::cannot_load(name, picture_fault(interpreter.pcx)));
  return -1;
}

int show_image(core::Interpreter& interpreter) {
  ScreenState& state = interpreter.screen;
  const auto mode = static_cast<std::uint16_t>(state.put_mode);
  if (mode & pset_bit) {
    pcx_decode(interpreter, state.work_buffer);
  } else {
    if (mode & screen_reading_bits) screen_to_bitmap(state.screen, state.work_buffer);
    pcx_decode_combined(interpreter, state.work_buffer);
  }
  bitmap_to_screen(state.work_buffer, state.screen);
  return image_pause(interpreter);
}

int image_pause(core::Interpreter& interpreter) {
  switch (interpreter.timing.auto_wait_mode) {
    case host::WaitMode::key:
      return host::slide_wait_for_key(interpreter) == -1 ? -1 : 0;
    case host::WaitMode::on:
      return host::slide_wait_time(interpreter, interpreter.timing.auto_wait_time);
    default:
      return 0;
  }
}

int show_matching_files(core::Interpreter& interpreter, std::string_view name) {
  const std::vector<platform::FoundFile> found = interpreter.host.find_files(name);
  if (found.empty()) {
    interpreter.errors.report_location(interpreter.current_line());
    interpreter.console_write(" cannot find ---> " + std::string(name) + "\r\n");
    interpreter.note_fault(core::reason::cannot_find(name));
    host::wait_for_key(interpreter);
    return -1;
  }
  for (const platform::FoundFile& file : found) {
    if (break_pending(interpreter)) return -1;
    // A name without wildcards is told as the script wrote it, not as the search found it.
    const bool wildcards = name.find_first_of("*?") != std::string_view::npos;
    if (show_file(interpreter, vars::join_directory(name, file.name), wildcards ? "" : name) != 0)
      return 0;
  }
  return 0;
}

int show_file_list(core::Interpreter& interpreter) {
  const std::uint16_t count = vars::file_list_count(interpreter);
  for (std::uint16_t step = 0; step < count; ++step) {
    if (break_pending(interpreter)) return -1;
    const vars::FileListEntry* entry = vars::next_file_entry(interpreter, step);
    if (!entry) return 0;
    if (show_file(interpreter, vars::listed_name(interpreter, *entry)) != 0) return 0;
  }
  return 0;
}

int show_file_list_entry(core::Interpreter& interpreter, std::int32_t n) {
  const std::uint16_t count = vars::file_list_count(interpreter);
  for (std::uint16_t step = 0; step < count; ++step) {
    if (break_pending(interpreter)) return -1;
    const vars::FileListEntry* entry = vars::next_file_entry(interpreter, step);
    if (!entry) {
      report_missing_entry(interpreter, step);
      return 0;
    }
    if (step == n) {
      if (load_picture(interpreter, vars::listed_name(interpreter, *entry)) == 0)
        show_image(interpreter);
      return 0;
    }
  }
  return 0;
}

}  // namespace kemu::screen
