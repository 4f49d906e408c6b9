// kemu --export-web DIR SCRIPT: writes a folder that any static web server can host, in
// which the web player plays the script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform::web_export {

// The export's options, each of which takes a value.
std::vector<std::string_view> export_option_names();

// True when the command line asks for an export (before any "--").
bool export_requested(const std::vector<std::string>& arguments);

// Writes the folder; exit status 0, 2 when the command line cannot be used or no web build
// is found, 3 when a file cannot be read or written (each said on stderr).
int run_export(const std::vector<std::string>& arguments);

}  // namespace kemu::platform::web_export
