// The Linux back end of the shared variable service: an anonymous shared-memory file
// (memfd) holding the service's object, sealed at its size and named to the programs the
// interpreter starts by descriptor number.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/shared/shared_channels.h"
#include "platform/shared/shared_object.h"

namespace kemu::platform {

// The environment variable that names the object's descriptor number in decimal. Programs
// a script starts inherit both the variable and the descriptor.
inline constexpr char shared_service_variable[] = "KEMU_SHARED_SERVICE";

// One mapping of an object into this process, unmapped on destruction.
class SharedMapping {
 public:
  explicit SharedMapping(SharedObject* object) : object_(object) {}
  ~SharedMapping();
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  SharedObject& object() const { return *object_; }

 private:
  SharedObject* object_;
};

// The variable as it was before a service was offered or hidden; put back on destruction,
// or removed when it was unset.
class SharedVariableScope : public ChannelScope {
 public:
  SharedVariableScope();
  ~SharedVariableScope() override;
  SharedVariableScope(const SharedVariableScope&) = delete;
  SharedVariableScope& operator=(const SharedVariableScope&) = delete;

  // Names `descriptor` in the variable; false when the environment cannot take it.
  bool name_descriptor(int descriptor);
  // Removes the variable, so programs started from now on find no service.
  void hide();

 private:
  std::optional<std::string> previous_;
};

// The object as the interpreter owns it while a script runs.
class OwnedSharedChannel : public OfferedChannel {
 public:
  // Makes a zero-filled object whose record carries the magic and version, sealed against
  // any change of size, maps it and names its descriptor in shared_service_variable (setenv)
  // after remembering the variable's previous value. Null, with nothing left behind, when a
  // step fails.
  static std::unique_ptr<OwnedSharedChannel> create();
  // Puts the variable's previous value back (or removes the variable), then unmaps and
  // closes the object. Channels made one inside another end in the reverse order.
  ~OwnedSharedChannel() override;
  OwnedSharedChannel(const OwnedSharedChannel&) = delete;
  OwnedSharedChannel& operator=(const OwnedSharedChannel&) = delete;

  SharedObject& object() const override { return mapping_.object(); }

 private:
  OwnedSharedChannel(SharedObject* object, int descriptor);

  SharedMapping mapping_;
  int descriptor_;
  SharedVariableScope variable_;
};

// The object the variable names, mapped, when it is one of ours: the variable is a plain
// decimal descriptor number, the descriptor a size-sealed anonymous shared-memory file of
// exactly sizeof(SharedObject) bytes, and its record has the magic and version. Null for
// anything else. The mapping is kept while the variable goes on naming the same object and
// dropped by the first call that finds another object or none; what a caller holds of it
// stays mapped until the caller lets go. Not for concurrent use from several threads.
std::shared_ptr<SharedMapping> open_shared_channel();

}  // namespace kemu::platform
