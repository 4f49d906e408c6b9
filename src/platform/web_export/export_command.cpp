// The export of a show for the web: the player's files from the web build, the show's files,
// and files.json listing them.
#include "platform/web_export/export_command.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/system/own_path.h"

namespace kemu::platform::web_export {

namespace {

namespace fs = std::filesystem;

// Turns one command line into a folder ready to be served. run_export reads the arguments into an
// ExportLine, then checks the script and looks for the web build before it writes anything, so a
// refused command leaves the folder untouched. It lists the show's files before the first copy,
// writes the player's files with the script's name put into index.html, then the show's files, and
// files.json last. The helpers report failure by an empty optional, false or an error text;
// run_export turns each into a message and exit status through fail.
constexpr int exit_refused = 2;
constexpr int exit_write_failed = 3;
constexpr std::string_view usage =
    "--export-web takes the folder to write and the script: kemu --export-web DIR SCRIPT "
    "[--export-files=GLOB] (see kemu --help)";
// The player's files, as ./build.sh web leaves them in build-web/.
constexpr const char* player_files[] = {"index.html", "player.js", "player.css", "kemu.js",
                                        "kemu.wasm"};
// Where the page finds the show it plays when its address names none.
constexpr std::string_view show_marker = R"(<meta name="kemu-show" content="">)";

// What parse_export made of the arguments. The other fields may be used only while error is empty;
// no globs means the whole tree.
struct ExportLine {
  fs::path folder;
  fs::path script;
  std::vector<std::string> globs;
  std::string error;
};

// The option's value: after "=", or the next word.
std::optional<std::string> option_value(const std::vector<std::string>& arguments, std::size_t& at,
                                        std::string_view name) {
  const std::string& argument = arguments[at];
  // The "=" is part of the comparison, so a longer option with the same beginning does not match.
  // "--export-files=*.txt" gives "*.txt": the name has 14 characters, the value starts at 15.
  if (argument.starts_with(std::string(name) + "=")) return argument.substr(name.size() + 1);
  // Moves the caller's index onto the value, so that its loop does not take the value for the
  // script. A name that ends the line has no value and matches nothing.
  if (argument == name && at + 1 < arguments.size()) return arguments[++at];
  return std::nullopt;
}

ExportLine parse_export(const std::vector<std::string>& arguments) {
  ExportLine line;
  std::vector<std::string> rest;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    if (auto folder = option_value(arguments, at, "--export-web")) {
      line.folder = *folder;
    } else if (auto glob = option_value(arguments, at, "--export-files")) {
      // Globs add up over repeated options, while a repeated --export-web replaces the folder
      // before it.
      line.globs.push_back(*glob);
    } else {
      rest.push_back(arguments[at]);
    }
  }
  // Whatever is no export option lands in rest, unknown options too, so exactly one word must
  // remain there: the script.
  if (line.folder.empty() || rest.size() != 1) line.error = usage;
  if (!rest.empty()) line.script = rest.front();
  return line;
}

// A directory counts only when every player file is in it, so a half-finished build is passed
// over. The error code keeps a missing path from throwing.
bool complete_web_build(const fs::path& directory) {
  std::error_code error;
  return std::all_of(std::begin(player_files), std::end(player_files), [&](const char* name) {
    return fs::is_regular_file(directory / name, error);
  });
}

// build-web/ beside the build tree kemu runs from, or PREFIX/share/kemu/web once installed.
std::optional<fs::path> find_web_build() {
  const std::optional<std::string> own = own_executable_path();
  if (!own) return std::nullopt;
  const fs::path bin = fs::path(*own).parent_path();
  // With kemu at /usr/local/bin/kemu this is /usr/local/share/kemu/web; it is tried before the
  // build tree.
  std::vector<fs::path> candidates = {bin.parent_path() / "share/kemu/web"};
  std::error_code error;
  // Compares the directories themselves, not their spelling; a build tree that no longer exists
  // gives an error and false.
  if (fs::equivalent(bin, KEMU_BUILD_TREE, error)) candidates.push_back(KEMU_WEB_BUILD_TREE);
  for (const fs::path& candidate : candidates)
    if (complete_web_build(candidate)) return candidate;
  return std::nullopt;
}

// The show's files, relative to the script's directory with "/", in name order: all of its
// tree, or those a glob matches; never the export folder itself.
std::vector<std::string> show_files(const fs::path& show_directory, const fs::path& folder,
                                    const std::vector<std::string>& globs) {
  std::vector<std::string> names;
  std::error_code error;
  // The folder may not exist yet, which weakly_canonical allows; resolving both sides lets a
  // relative path or a symbolic link still match.
  const fs::path skipped = fs::weakly_canonical(folder, error);
  for (auto entry = fs::recursive_directory_iterator(show_directory, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (error) break;
    if (entry->is_directory() && fs::weakly_canonical(entry->path(), error) == skipped) {
      // Keeps an earlier export inside the show's directory from being copied into the next one.
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_regular_file()) continue;
    const std::string name = entry->path().lexically_relative(show_directory).generic_string();
    const bool chosen =
        globs.empty() || std::any_of(globs.begin(), globs.end(), [&](const auto& g) {
          // Without FNM_PATHNAME a "*" also matches "/", so "*.txt" takes "docs/a.txt" as well as
          // "a.txt".
          return fnmatch(g.c_str(), name.c_str(), 0) == 0;
        });
    if (chosen) names.push_back(name);
  }
  // Directory iteration has no fixed order; sorting gives the same files.json for the same tree.
  std::sort(names.begin(), names.end());
  return names;
}

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string files_json(const std::vector<std::string>& names) {
  std::string json = "[";
  for (std::size_t i = 0; i < names.size(); ++i)
    json += (i ? ",\n " : "") + json_string(names[i]);
  return json + "]\n";
}

std::optional<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file adds nothing here and gives an empty string, not nullopt, so it is still
  // exported.
  bytes << in.rdbuf();
  return bytes.str();
}

bool write_whole(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last bytes, so a full disk shows in the stream's state only after this. A
  // failed create_directories shows there too, as the file then cannot open.
  out.close();
  return static_cast<bool>(out);
}

// The page, told which script to play when its address names none.
std::string page_for(std::string page, const std::string& script) {
  // The marker must stand in index.html character for character; a page without it is returned
  // unchanged.
  const std::size_t at = page.find(show_marker);
  if (at != std::string::npos)
    page.replace(at, show_marker.size(), R"(<meta name="kemu-show" content=")" + script + R"(">)");
  return page;
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "kemu: %s\n", message.c_str());
  return status;
}

}  // namespace

std::vector<std::string_view> export_option_names() {
  return {"--export-web", "--export-files"};
}

bool export_requested(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--export-web" || argument.starts_with("--export-web=")) return true;
  }
  return false;
}

int run_export(const std::vector<std::string>& arguments) {
  const ExportLine line = parse_export(arguments);
  if (!line.error.empty()) return fail(exit_refused, line.error);
  std::error_code error;
  if (!fs::is_regular_file(line.script, error))
    return fail(exit_refused, "--export-web: no script '" + line.script.string() + "'");
  const std::optional<fs::path> web_build = find_web_build();
  if (!web_build)
    return fail(exit_refused,
                "--export-web: no web build found; run ./build.sh web in kemu's source tree");
  // Made absolute first, because a bare "show.txt" has an empty parent path and would leave no
  // directory to walk.
  const fs::path show_directory = fs::absolute(line.script).parent_path();
  std::vector<std::string> names = show_files(show_directory, line.folder, line.globs);
  const std::string script = line.script.filename().string();
  // The globs may leave the script out, yet the page is told to play it, so it is added, at the
  // front.
  if (std::find(names.begin(), names.end(), script) == names.end())
    names.insert(names.begin(), script);
  for (const char* name : player_files) {
    std::optional<std::string> bytes = read_whole(*web_build / name);
    if (!bytes) return fail(exit_write_failed, "cannot read " + (*web_build / name).string());
    if (std::string_view(name) == "index.html") bytes = page_for(*bytes, script);
    if (!write_whole(line.folder / name, *bytes))
      return fail(exit_write_failed, "cannot write " + (line.folder / name).string());
  }
  for (const std::string& name : names) {
    const std::optional<std::string> bytes = read_whole(show_directory / name);
    if (!bytes) return fail(exit_write_failed, "cannot read " + (show_directory / name).string());
    if (!write_whole(line.folder / name, *bytes))
      return fail(exit_write_failed, "cannot write " + (line.folder / name).string());
  }
  // Written after all the copies, so a failed copy ends the export before a new list appears.
  if (!write_whole(line.folder / "files.json", files_json(names)))
    return fail(exit_write_failed, "cannot write " + (line.folder / "files.json").string());
  return 0;
}

}  // namespace kemu::platform::web_export
