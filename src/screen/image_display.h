// Showing screen images: each loaded image is composed into work_buffer under the put
// mode, the whole work_buffer goes to the screen, and the automatic pause follows. Images
// come from a wildcard name, the whole file list or one list entry.
#pragma once

#include <cstdint>
#include <string_view>

namespace kemu::core {
struct Interpreter;
}

namespace kemu::screen {

// Shows the image the last pcx_load read: 0, or -1 when its pause was broken off.
int show_image(core::Interpreter& interpreter);

// Loads the picture file `name` like pcx_load; a failure is noted as a fault of the running
// statement (a missing file or one that cannot be loaded) under `named_as` (`name` when
// empty), with nothing on the console.
int load_picture(core::Interpreter& interpreter, std::string_view name,
                 std::string_view named_as = {});

// The automatic pause after an image or a pattern, as wait set it: 0, or -1 when broken off.
int image_pause(core::Interpreter& interpreter);

// Every file matching `name`, in name order; files that cannot be loaded are skipped. When
// nothing matches: the location, " cannot find ---> NAME\r\n" and a wait for a key. 0, or
// -1 when nothing matched or a Ctrl-Break ended the showing.
int show_matching_files(core::Interpreter& interpreter, std::string_view name);

// Every file-list entry in list order: 0, or -1 when a Ctrl-Break ended the showing.
int show_file_list(core::Interpreter& interpreter);

// Entry `n` of the file list; nothing for n negative or not below the count. When the list
// ends before entry n: the location and "cannot find file No.%u\r\n". 0, or -1 when a
// Ctrl-Break ended the search.
int show_file_list_entry(core::Interpreter& interpreter, std::int32_t n);

}  // namespace kemu::screen
