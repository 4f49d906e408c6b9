// The shared variable service within one process: offered objects kept on a stack in memory,
// for a platform where the programs a script starts run inside the interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/shared/shared_channels.h"

namespace kemu::platform {

class InProcessSharedChannels final : public SharedChannels {
 public:
  std::unique_ptr<OfferedChannel> offer() override;
  std::unique_ptr<ChannelScope> hide() override;
  std::shared_ptr<SharedObject> find() override;

  // Ends the offer or hiding that `serial` names (what a scope does when it goes).
  void end(std::uint64_t serial);

 private:
  std::uint64_t push(std::shared_ptr<SharedObject> object);

  // The offers, newest last, each with its serial; a null object hides those before it.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<SharedObject>>> offers_;
  std::uint64_t next_serial_ = 1;
};

}  // namespace kemu::platform
