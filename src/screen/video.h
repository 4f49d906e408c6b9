// The video steps of the run sequence: the graphics mode and the hidden cursor while a
// script runs, the saved mode and the two-line cursor afterwards.
#pragma once

#include <cstdint>

namespace kemu::platform {
class Host;
}

namespace kemu::screen {

// Modes from this number up are the machine's own and are left as they are.
constexpr std::uint8_t first_kept_video_mode = 0x70;

// Reads the current mode and, unless it is kept, sets the 640 x 200 graphics mode; gives
// the mode found, to be restored.
std::uint8_t enter_graphics_mode(platform::Host& host);
void hide_cursor(platform::Host& host);
// The cursor of lines 6 to 7, then the saved mode unless it was kept.
void restore_video(platform::Host& host, std::uint8_t saved_mode);

}  // namespace kemu::screen
