// How script files are written: as --script-encoding says, or unsaid (Shift-JIS bytes, with
// a warning for a script that looks like UTF-8).
#pragma once

namespace kemu::platform {

enum class ScriptEncoding { unsaid, shift_jis, utf8 };

}  // namespace kemu::platform
