// A stand-in for the programs a script starts: it carries out its flags in order, printing,
// ending with a status, or reaching the interpreter's variables through the shared service.
//   --print=TEXT         writes TEXT and a newline
//   --exit=N             ends at once with status N
//   --service            writes "version=V count=C" of the service, or "absent"
//   --set=INDEX:VALUE    attaches and stores VALUE in numeric variable INDEX; writes
//                        "refused INDEX" when the store refuses it
//   --get=INDEX          attaches and writes "INDEX=VALUE"
// A failed attach writes "attach failed". An unknown or malformed flag ends with status 2.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "vars/shared_service.h"
#include "vars/variable_store.h"

namespace {

constexpr int usage_status = 2;

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The text after `name` when `flag` is name followed by it.
std::optional<std::string_view> flag_value(std::string_view flag, std::string_view name) {
  if (!flag.starts_with(name)) return std::nullopt;
  return flag.substr(name.size());
}

void print_service() {
  const std::uint16_t version = kemu::vars::find_shared_service();
  if (version == 0) {
    std::puts("absent");
    return;
  }
  std::printf("version=%u count=%d\n", static_cast<unsigned>(version),
              static_cast<int>(kemu::vars::read_numeric_count()));
}

bool attach(kemu::vars::VariableStore& store) {
  if (kemu::vars::attach_numeric_variables(store) == 0) return true;
  std::puts("attach failed");
  return false;
}

// "INDEX:VALUE"; false when malformed.
bool set_variable(kemu::vars::VariableStore& store, std::string_view assignment) {
  const std::size_t colon = assignment.find(':');
  if (colon == std::string_view::npos) return false;
  const auto index = parse_number<std::int16_t>(assignment.substr(0, colon));
  const auto value = parse_number<std::int32_t>(assignment.substr(colon + 1));
  if (!index || !value) return false;
  if (attach(store) && !store.set_numeric(*index, *value)) std::printf("refused %d\n", *index);
  return true;
}

bool get_variable(kemu::vars::VariableStore& store, std::string_view index_text) {
  const auto index = parse_number<std::int16_t>(index_text);
  if (!index) return false;
  if (attach(store)) std::printf("%d=%d\n", *index, store.get_numeric(*index));
  return true;
}

// The status to end with at once, if the flag asks for one (a malformed flag does).
std::optional<int> carry_out(kemu::vars::VariableStore& store, std::string_view flag) {
  if (const auto text = flag_value(flag, "--print=")) {
    std::printf("%.*s\n", static_cast<int>(text->size()), text->data());
    return std::nullopt;
  }
  if (const auto status = flag_value(flag, "--exit=")) {
    return parse_number<int>(*status).value_or(usage_status);
  }
  if (flag == "--service") {
    print_service();
    return std::nullopt;
  }
  if (const auto assignment = flag_value(flag, "--set=")) {
    return set_variable(store, *assignment) ? std::nullopt : std::optional(usage_status);
  }
  if (const auto index = flag_value(flag, "--get=")) {
    return get_variable(store, *index) ? std::nullopt : std::optional(usage_status);
  }
  std::fprintf(stderr, "stand_in_child: unknown flag %.*s\n", static_cast<int>(flag.size()),
               flag.data());
  return usage_status;
}

}  // namespace

int main(int argc, char** argv) {
  kemu::vars::VariableStore store;
  for (int i = 1; i < argc; ++i) {
    if (const std::optional<int> status = carry_out(store, argv[i])) return *status;
  }
  return 0;
}
