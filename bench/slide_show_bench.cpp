// How fast a slide show goes: 1000 full-screen one-bit PCX images shown from the file list
// with no automatic pause, on the virtual clock, beside only reading the same files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/executor.h"
#include "core/loader.h"
#include "core/run_sequence.h"
#include "test_host.h"

namespace {

namespace fs = std::filesystem;

constexpr int image_count = 1000;

// A 640 x 200 picture of random runs, run-length coded as a palmtop screen image would be.
std::vector<std::uint8_t> random_picture(std::mt19937& random) {
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 1;
  file[8] = 0x7F;  // Xmax 639, Ymax 199
  file[9] = 0x02;
  file[10] = 199;
  file[0x41] = 1;
  file[0x42] = 80;
  for (int row = 0; row < 200; ++row) {
    for (int left = 80; left > 0;) {
      const int run = std::min<int>(left, 1 + random() % 12);
      const auto value = static_cast<std::uint8_t>(random());
      if (run > 1 || (value & 0xC0) == 0xC0) file.push_back(static_cast<std::uint8_t>(0xC0 | run));
      file.push_back(value);
      left -= run;
    }
  }
  return file;
}

// A folder of image_count pictures named as a camera or a script would name them, in
// small letters (the DOS names of the list are capitals); removed when the program ends.
class PictureFolder {
 public:
  PictureFolder() {
    std::string pattern = (fs::temp_directory_path() / "kemu-bench-slides-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::mt19937 random(1);
    for (int i = 0; i < image_count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "slide%04d.pcx", i);
      const std::vector<std::uint8_t> bytes = random_picture(random);
      std::ofstream(path_ / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(path_ / "show.kem") << "file$=*.pcx\nprint file$\n";
  }
  ~PictureFolder() {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& picture_folder() {
  static const PictureFolder folder;
  return folder.path();
}

// Images a second: the file list built and every picture loaded, decoded into work_buffer
// and copied to the screen.
void show_1000_images(benchmark::State& state) {
  fs::current_path(picture_folder());
  kemu::testing::TestHost test_host;
  kemu::core::Interpreter& interpreter = test_host.interpreter();
  for (auto _ : state) {
    kemu::core::run_script(interpreter, "show.kem");
  }
  state.SetItemsProcessed(state.iterations() * image_count);
}
BENCHMARK(show_1000_images)->Unit(benchmark::kMillisecond);

// Files a second when they are only opened, read whole and closed.
void read_1000_files(benchmark::State& state) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(picture_folder())) {
    if (entry.path().extension() == ".pcx") paths.push_back(entry.path());
  }
  std::vector<char> buffer(32000);
  for (auto _ : state) {
    for (const fs::path& path : paths) {
      std::FILE* file = std::fopen(path.c_str(), "rb");
      benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
      std::fclose(file);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(read_1000_files)->Unit(benchmark::kMillisecond);

}  // namespace
