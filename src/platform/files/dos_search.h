// DOS directory search over one host directory, and the DOS form of host file names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace kemu::platform {

// The DOS bytes for a host file name: its Shift-JIS conversion, or the name's own bytes when
// it does not convert. Letter case is kept.
std::string dos_bytes_for(std::string_view host_name);

// The ordinary files of host `directory` (no directories, no names starting with ".") whose
// DOS names match wildcard `pattern` (see dos_wildcard_match). A DOS name is dos_bytes_for
// the host name with ASCII letters in capitals; results are sorted by it in byte order.
// Host names that give the same DOS name are reported once, as the entry a lookup of that
// name picks (exact bytes, then UTF-8 form, then the first in byte order). Size is cut to
// 32 bits; date and time are the local modification time packed as DOS packs them, held at
// 1980-01-01 00:00:00 or 2107-12-31 23:59:58 when outside. Empty when the directory cannot
// be read.
std::vector<FoundFile> search_directory(const std::filesystem::path& directory,
                                        std::string_view pattern);

}  // namespace kemu::platform
