// The shared variable service's memory object: making, sealing and naming it for the
// interpreter, and finding and checking it for the programs the interpreter starts.
#include "platform/shared/shared_channel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace kemu::platform {

namespace {

// Seen only under /proc: the object has no file-system name and ends with its last user.
constexpr char object_name[] = "kemu-shared-service";
constexpr std::size_t object_size = sizeof(SharedObject);
// Nobody can shrink the object under a mapping, so no access through one can fault.
constexpr int size_seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// Which object a descriptor number reaches, so a kept mapping is known to be of that object.
struct ObjectIdentity {
  int descriptor = -1;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const ObjectIdentity&) const = default;
};

// The mapping that open_shared_channel hands out, and the object it belongs to.
struct KeptMapping {
  std::shared_ptr<SharedMapping> mapping;
  ObjectIdentity identity;
};

KeptMapping& kept_mapping() {
  static KeptMapping kept;
  return kept;
}

SharedObject* map_object(int descriptor) {
  void* address = mmap(nullptr, object_size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  return address == MAP_FAILED ? nullptr : static_cast<SharedObject*>(address);
}

// A zero-filled object of object_size bytes, sealed at that size; -1 when it cannot be made.
// Without close-on-exec, so the programs a script starts inherit it.
int make_sealed_object() {
  const int descriptor = memfd_create(object_name, MFD_ALLOW_SEALING);
  if (descriptor < 0) return -1;
  if (ftruncate(descriptor, static_cast<off_t>(object_size)) != 0 ||
      fcntl(descriptor, F_ADD_SEALS, size_seals) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

std::optional<std::string> variable_value() {
  const char* value = std::getenv(shared_service_variable);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Decimal digits only: no sign, no blanks, nothing after the number.
std::optional<int> parse_descriptor(std::string_view text) {
  unsigned value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// A regular file of exactly object_size bytes, sealed at that size as only our objects are.
bool looks_like_our_object(int descriptor, struct stat& status) {
  if (fstat(descriptor, &status) != 0) return false;
  if (!S_ISREG(status.st_mode) || status.st_size != static_cast<off_t>(object_size)) return false;
  const int seals = fcntl(descriptor, F_GET_SEALS);
  return seals >= 0 && (seals & size_seals) == size_seals;
}

std::optional<ObjectIdentity> named_object() {
  const std::optional<std::string> value = variable_value();
  if (!value) return std::nullopt;
  const std::optional<int> descriptor = parse_descriptor(*value);
  if (!descriptor) return std::nullopt;
  struct stat status {};
  if (!looks_like_our_object(*descriptor, status)) return std::nullopt;
  return ObjectIdentity{*descriptor, status.st_dev, status.st_ino};
}

bool carries_our_record(const SharedObject& object) {
  return object.record.magic == shared_record_magic &&
         object.record.version == shared_service_version;
}

class MemfdSharedChannels final : public SharedChannels {
 public:
  std::unique_ptr<OfferedChannel> offer() override { return OwnedSharedChannel::create(); }
  std::unique_ptr<ChannelScope> hide() override {
    auto scope = std::make_unique<SharedVariableScope>();
    scope->hide();
    return scope;
  }
  // The caller's hold keeps the mapping.
  std::shared_ptr<SharedObject> find() override {
    std::shared_ptr<SharedMapping> mapping = open_shared_channel();
    if (!mapping) return nullptr;
    SharedObject* const object = &mapping->object();
    return std::shared_ptr<SharedObject>(std::move(mapping), object);
  }
};

}  // namespace

SharedMapping::~SharedMapping() {
  munmap(object_, object_size);
}

SharedVariableScope::SharedVariableScope() : previous_(variable_value()) {}

SharedVariableScope::~SharedVariableScope() {
  if (previous_) {
    setenv(shared_service_variable, previous_->c_str(), 1);
  } else {
    unsetenv(shared_service_variable);
  }
}

bool SharedVariableScope::name_descriptor(int descriptor) {
  return setenv(shared_service_variable, std::to_string(descriptor).c_str(), 1) == 0;
}

void SharedVariableScope::hide() {
  unsetenv(shared_service_variable);
}

OwnedSharedChannel::OwnedSharedChannel(SharedObject* object, int descriptor)
    : mapping_(object), descriptor_(descriptor) {}

std::unique_ptr<OwnedSharedChannel> OwnedSharedChannel::create() {
  const int descriptor = make_sealed_object();
  if (descriptor < 0) return nullptr;
  SharedObject* const object = map_object(descriptor);
  if (!object) {
    close(descriptor);
    return nullptr;
  }
  object->record.magic = shared_record_magic;
  object->record.version = shared_service_version;
  // From here on the channel's destructor undoes every step, also when naming it fails.
  std::unique_ptr<OwnedSharedChannel> channel(new OwnedSharedChannel(object, descriptor));
  if (!channel->variable_.name_descriptor(descriptor)) return nullptr;
  return channel;
}

// The mapping stays usable after the close; the members then put the variable back and unmap.
OwnedSharedChannel::~OwnedSharedChannel() {
  close(descriptor_);
}

SharedChannels& memfd_shared_channels() {
  static MemfdSharedChannels channels;
  return channels;
}

std::shared_ptr<SharedMapping> open_shared_channel() {
  KeptMapping& kept = kept_mapping();
  const std::optional<ObjectIdentity> identity = named_object();
  if (!identity) {
    kept.mapping.reset();
    return nullptr;
  }
  if (!kept.mapping || kept.identity != *identity) {
    kept.mapping.reset();
    SharedObject* const object = map_object(identity->descriptor);
    if (!object) return nullptr;
    kept.mapping = std::make_shared<SharedMapping>(object);
    kept.identity = *identity;
  }
  if (!carries_our_record(kept.mapping->object())) {
    kept.mapping.reset();
    return nullptr;
  }
  return kept.mapping;
}

}  // namespace kemu::platform
