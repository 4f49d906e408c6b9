// The --import mode: its own options, the host options accepted and ignored, then read,
// frame, resample, dither and write.
#include "platform/import/import_command.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/capture/pcx_encoder.h"
#include "platform/import/dither.h"
#include "platform/import/resample.h"
#include "platform/options/host_options.h"
#include "platform/output_files.h"
#include "platform/screen/screen_memory.h"

namespace kemu::platform::import {

namespace {

// Turns the command line into one picture conversion. run_import has parse_import fill an
// ImportRequest through the two option tables, with the remaining arguments going to the host
// parser, then reads the picture, runs it through import_picture and writes the encoded bytes.
// Refusals travel as text: an empty error string means accepted, and a non-empty one ends the run
// before the picture is opened. The same tables answer import_option_names and
// import_option_takes_value, so a new row is parsed and listed at once.
constexpr int exit_refused = 2;

// The defaults are what an import without options does; options overwrite them in command-line
// order, so of --fit and --fill the later one wins.
struct ImportRequest {
  std::string picture;
  std::string output;
  int box_width_px = screen_width_px;
  int box_height_px = screen_height_px;
  Placement placement = Placement::fit;
  Dither method = Dither::floyd_steinberg;
  bool invert = false;
};

// The request is to be used only when error is empty: an option refused midway leaves the earlier
// ones already applied.
struct ImportCommandLine {
  ImportRequest request;
  std::string error;  // empty when accepted
};

// The whole text must be a decimal number. from_chars stops at the first character it can't use,
// so "12a" is caught by the end check; a value too big for int comes back as an error code. A
// minus sign is accepted, which leaves range checks to the caller.
std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// WxH within the screen: a picture larger than the screen could never be shown whole.
std::string apply_size(ImportRequest& request, const std::string& value) {
  // The first 'x' splits the value: "320x100" gives 320 and 100. In "320x100x2" the height text is
  // "100x2", which whole_number refuses.
  const std::size_t by = value.find('x');
  const std::optional<int> width = whole_number(std::string_view(value).substr(0, by));
  const std::optional<int> height =
      by == std::string::npos ? std::nullopt : whole_number(std::string_view(value).substr(by + 1));
  // Both numbers are checked before either is stored, so a refused size leaves the box unchanged.
  if (!width || !height || *width < 1 || *width > screen_width_px || *height < 1 ||
      *height > screen_height_px)
    return "--size takes WIDTHxHEIGHT within 640x200, not '" + value + "'";
  request.box_width_px = *width;
  request.box_height_px = *height;
  return {};
}

std::string apply_dither(ImportRequest& request, const std::string& value) {
  if (value == "floyd-steinberg")
    request.method = Dither::floyd_steinberg;
  else if (value == "ordered")
    request.method = Dither::ordered;
  else if (value == "threshold")
    request.method = Dither::threshold;
  else
    return "--dither takes floyd-steinberg, ordered or threshold, not '" + value + "'";
  return {};
}

// --import needs a row although it changes nothing: the match takes it out of the arguments, so
// the host parser does not get it.
void apply_nothing(ImportRequest&) {}
void apply_fit(ImportRequest& request) {
  request.placement = Placement::fit;
}
void apply_fill(ImportRequest& request) {
  request.placement = Placement::fill;
}
void apply_stretch(ImportRequest& request) {
  request.placement = Placement::stretch;
}
void apply_invert(ImportRequest& request) {
  request.invert = true;
}

struct FlagRow {
  std::string_view name;
  void (*apply)(ImportRequest&);
};

// clang-format off
constexpr FlagRow flags[] = {
  {"--import",  apply_nothing},
  {"--fit",     apply_fit},
  {"--fill",    apply_fill},
  {"--stretch", apply_stretch},
  {"--invert",  apply_invert},
};
// clang-format on

using ValuedOption = std::string (*)(ImportRequest&, const std::string&);

// Unlike a flag's function, apply can refuse: it returns the error text, or an empty string when
// the value is accepted.
struct ValuedRow {
  std::string_view name;
  ValuedOption apply;
};

// clang-format off
constexpr ValuedRow valued_options[] = {
  {"--size",   apply_size},
  {"--dither", apply_dither},
};
// clang-format on

// The import's own flags; false for any other argument.
bool apply_flag(ImportRequest& request, std::string_view argument) {
  for (const FlagRow& row : flags) {
    if (row.name != argument) continue;
    row.apply(request);
    return true;
  }
  return false;
}

// Returns the function rather than calling it, because parse_import must first find out where the
// value is, and import_option_takes_value needs only to know that a row exists.
std::optional<ValuedOption> valued_option(std::string_view name) {
  for (const ValuedRow& row : valued_options) {
    if (row.name == name) return row.apply;
  }
  return std::nullopt;
}

// Five characters is the shortest name accepted, one in front of the extension: "a.PCX" passes and
// ".pcx" does not. Only A to Z are folded, so the locale has no effect.
bool has_pcx_extension(std::string_view name) {
  if (name.size() < 5) return false;
  std::string extension(name.substr(name.size() - 4));
  for (char& c : extension)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".pcx";
}

// Takes the import's options out; the rest is read as the host options and the two names.
ImportCommandLine parse_import(const std::vector<std::string>& arguments) {
  ImportCommandLine line;
  std::vector<std::string> rest;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--") {
      // The "--" itself is passed on with everything after it, so the host parser also sees where
      // the options end.
      rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
      break;
    }
    if (apply_flag(line.request, argument)) continue;
    // Without '=' this is npos, and substr(0, npos) below then looks up the whole argument. An
    // unknown name such as "a=b" goes to the host parser uncut.
    const std::size_t equals = argument.find('=');
    const std::optional<ValuedOption> apply = valued_option(argument.substr(0, equals));
    if (!apply) {
      rest.push_back(argument);
    } else if (equals != std::string::npos) {
      line.error = (*apply)(line.request, argument.substr(equals + 1));
    } else if (at + 1 < arguments.size()) {
      // The increment makes the loop skip the value. Whatever follows is taken as the value, even
      // if it looks like an option: "--size --invert" is refused by apply_size.
      line.error = (*apply)(line.request, arguments[++at]);
    } else {
      line.error = argument + " takes a value";
    }
    if (!line.error.empty()) return line;
  }
  // Runs after the loop so that the host parser gets only what the import did not take; two plain
  // arguments must then remain, picture first.
  const CommandLine host = parse_command_line(rest);
  if (!host.error.empty()) return {{}, host.error};
  if (host.arguments.size() != 2 || !has_pcx_extension(host.arguments[1]))
    return {{},
            "--import takes a picture and the .pcx file to write: "
            "kemu --import PICTURE OUT.pcx [options] (see kemu --help)"};
  line.request.picture = host.arguments[0];
  line.request.output = host.arguments[1];
  return line;
}

// Shape is settled before tone. With a 640x200 box and fit, an 800x600 picture of square pixels
// has the shape 800/600 * 6/5 = 1.6 against the box's 3.2, so it becomes 320x200. Dithering comes
// last because resampling works on grey levels, not on finished dots.
OneBitImage import_picture(const Picture& picture, const ImportRequest& request) {
  const Framing framing =
      frame_picture(picture.width_px, picture.height_px, picture.pixel_aspect, request.box_width_px,
                    request.box_height_px, request.placement);
  return dither(resample(grey_on_white(picture), framing), request.method, request.invert);
}

bool write_whole_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, since buffered bytes may reach the disk only here.
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::vector<std::string_view> import_option_names() {
  std::vector<std::string_view> names;
  for (const FlagRow& row : flags)
    names.push_back(row.name);
  for (const ValuedRow& row : valued_options)
    names.push_back(row.name);
  return names;
}

bool import_option_takes_value(std::string_view name) {
  return valued_option(name).has_value();
}

bool import_requested(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // Stops where parse_import stops, so a file named --import can follow "--" without asking for
    // an import.
    if (argument == "--") return false;
    if (argument == "--import") return true;
  }
  return false;
}

int run_import(const std::vector<std::string>& arguments) {
  const ImportCommandLine line = parse_import(arguments);
  if (!line.error.empty()) {
    std::fprintf(stderr, "kemu: %s\n", line.error.c_str());
    return exit_refused;
  }
  const ImportRequest& request = line.request;
  const PictureRead read = read_picture_file(request.picture);
  if (!read.picture) {
    std::fprintf(stderr, "kemu: cannot read the picture '%s': %s\n", request.picture.c_str(),
                 read.error.c_str());
    return exit_refused;
  }
  // The complete PCX is built in memory before the output is opened, so a picture that can't be
  // read leaves an existing output file untouched.
  const std::string bytes = encode_one_bit_pcx(import_picture(*read.picture, request));
  if (!write_whole_file(request.output, bytes)) {
    std::fprintf(stderr, "kemu: cannot write '%s': %s\n", request.output.c_str(),
                 std::strerror(errno));
    return exit_output_failed;
  }
  return 0;
}

}  // namespace kemu::platform::import
