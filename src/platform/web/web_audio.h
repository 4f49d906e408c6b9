// The page's speaker: the live sound output of this build, through WebAudio.
#pragma once

namespace kemu::platform {

// Hands the page the speaker's samples up to the host clock's present, if a live sound
// output is open; the web backend calls it whenever the page gets its turn.
void play_due_web_audio();

}  // namespace kemu::platform
