// kemu --import PICTURE OUT.pcx: turns a PNG, JPEG, GIF or BMP picture into a one-plane,
// one-bit PCX file that print shows as the picture looks on paper.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kemu::platform::import {

// True when the command line asks for an import (an --import before any "--").
bool import_requested(const std::vector<std::string>& arguments);

// The import's own options, "--import" first; those that take a value.
std::vector<std::string_view> import_option_names();
bool import_option_takes_value(std::string_view name);

// Runs the import that the command line describes: the exit status, 0 when the file was
// written, 2 for a command line it refuses or a picture it cannot read, 3 when the file
// cannot be written. Host options that only matter to a run are accepted and ignored.
int run_import(const std::vector<std::string>& arguments);

}  // namespace kemu::platform::import
