// Where the shared variable service's object lives: the interface the interpreter offers the
// object through and the programs it starts find it through. The Linux back end
// (shared_channel.h) keeps it in a sealed memfd that started processes inherit; the
// in-process back end (in_process_channels.h) serves a platform with one process, where
// programs run inside the interpreter.
#pragma once

#include <memory>

#include "platform/shared/shared_object.h"

namespace kemu::platform {

// An offer or a hiding, undone when it goes. Scopes made one inside another end in the
// reverse order.
class ChannelScope {
 public:
  virtual ~ChannelScope() = default;
};

// An object offered by the interpreter; the offer ends when it goes.
class OfferedChannel : public ChannelScope {
 public:
  virtual SharedObject& object() const = 0;
};

class SharedChannels {
 public:
  virtual ~SharedChannels() = default;
  // Makes a zero-filled object whose record carries the magic and version and offers it to
  // the programs started from now on, hiding any earlier offer until it ends. Null, with
  // nothing left behind, when the object cannot be made.
  virtual std::unique_ptr<OfferedChannel> offer() = 0;
  // Hides every earlier offer from the programs started until the scope ends.
  virtual std::unique_ptr<ChannelScope> hide() = 0;
  // The object offered now, when there is one of ours; null otherwise. What a caller holds
  // stays usable until the caller lets go, also after the offer ended.
  virtual std::shared_ptr<SharedObject> find() = 0;
};

// The Linux back end: the sealed memfd named by KEMU_SHARED_SERVICE, one for the process.
SharedChannels& memfd_shared_channels();

}  // namespace kemu::platform
