// The in-process shared variable service: the objects live on the heap, their pages zero
// until used (calloc), and a client's hold keeps an object alive after its offer ended.
#include "platform/shared/in_process_channels.h"

#include <cstdlib>

namespace kemu::platform {

namespace {

// While it lives, the offer or hiding that `serial` names stays on the stack.
class InProcessScope : public ChannelScope {
 public:
  InProcessScope(InProcessSharedChannels& channels, std::uint64_t serial)
      : channels_(channels), serial_(serial) {}
  ~InProcessScope() override { channels_.end(serial_); }
  InProcessScope(const InProcessScope&) = delete;
  InProcessScope& operator=(const InProcessScope&) = delete;

 private:
  InProcessSharedChannels& channels_;
  std::uint64_t serial_;
};

class InProcessOffer : public OfferedChannel {
 public:
  InProcessOffer(InProcessSharedChannels& channels, std::uint64_t serial,
                 std::shared_ptr<SharedObject> object)
      : scope_(channels, serial), object_(std::move(object)) {}

  SharedObject& object() const override { return *object_; }

 private:
  InProcessScope scope_;
  std::shared_ptr<SharedObject> object_;
};

std::shared_ptr<SharedObject> zero_filled_object() {
  void* memory = std::calloc(1, sizeof(SharedObject));
  if (!memory) return nullptr;
  return std::shared_ptr<SharedObject>(static_cast<SharedObject*>(memory), std::free);
}

}  // namespace

std::unique_ptr<OfferedChannel> InProcessSharedChannels::offer() {
  std::shared_ptr<SharedObject> object = zero_filled_object();
  if (!object) return nullptr;
  object->record.magic = shared_record_magic;
  object->record.version = shared_service_version;
  const std::uint64_t serial = push(object);
  return std::make_unique<InProcessOffer>(*this, serial, std::move(object));
}

std::unique_ptr<ChannelScope> InProcessSharedChannels::hide() {
  return std::make_unique<InProcessScope>(*this, push(nullptr));
}

std::shared_ptr<SharedObject> InProcessSharedChannels::find() {
  return offers_.empty() ? nullptr : offers_.back().second;
}

void InProcessSharedChannels::end(std::uint64_t serial) {
  std::erase_if(offers_, [serial](const auto& offer) { return offer.first == serial; });
}

std::uint64_t InProcessSharedChannels::push(std::shared_ptr<SharedObject> object) {
  offers_.emplace_back(next_serial_, std::move(object));
  return next_serial_++;
}

}  // namespace kemu::platform
