// A headless host for unit tests: virtual clock, no terminal mirror, and the console
// bytes kept in a temporary file that the test reads back.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "platform/headless_host.h"
#include "platform/keys/key_script.h"

namespace kemu::testing {

// The options of a test's host: the virtual clock from a fixed calendar time, no mirror.
inline platform::HostOptions virtual_host_options(std::int64_t start_time_s = 1000000000) {
  platform::HostOptions options;
  options.clock_mode = platform::ClockMode::virtual_time;
  options.start_time_s = start_time_s;
  options.console_mirror = platform::ConsoleMirror::off;
  return options;
}

class TestHost {
 public:
  explicit TestHost(const std::string& keys = "", std::int64_t start_time_s = 1000000000) {
    const platform::HostOptions options = virtual_host_options(start_time_s);
    std::FILE* log = std::tmpfile();
    log_ = log;
    host_ = std::make_unique<platform::HeadlessHost>(options, platform::parse_key_script(keys).keys,
                                                     platform::FilePointer(log));
    interpreter_ = std::make_unique<core::Interpreter>(*host_);
  }

  core::Interpreter& interpreter() { return *interpreter_; }
  platform::HeadlessHost& host() { return *host_; }

  // Everything written to the console so far.
  std::string console() const {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    for (int c; (c = std::fgetc(log_)) != EOF;)
      text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* log_ = nullptr;
  std::unique_ptr<platform::HeadlessHost> host_;
  std::unique_ptr<core::Interpreter> interpreter_;
};

}  // namespace kemu::testing
