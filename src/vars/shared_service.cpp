// The shared variable service: the record kept by the interpreter and read by the programs
// it starts, reached through the shared channel.
#include "vars/shared_service.h"

#include <new>

namespace kemu::vars {

namespace {

// The mapping that the last successful attach handed to its store.
std::shared_ptr<platform::SharedMapping>& attached_mapping() {
  static std::shared_ptr<platform::SharedMapping> mapping;
  return mapping;
}

std::int16_t* block_in(platform::SharedObject& object) {
  return object.record.numeric_block_offset == platform::shared_numeric_offset
             ? object.numeric_words.data()
             : nullptr;
}

}  // namespace

SharedServiceServer::~SharedServiceServer() {
  withdraw();
}

// The block is not among the kept values: the new object's area holds none until the store
// publishes one there.
bool SharedServiceServer::install() {
  if (channel_) return true;
  hidden_.reset();
  channel_ = platform::OwnedSharedChannel::create();
  if (!channel_) {
    hidden_ = std::make_unique<platform::SharedVariableScope>();
    hidden_->hide();
    return false;
  }
  platform::SharedRecord& shared = channel_->object().record;
  shared.numeric_count = kept_record_.numeric_count;
  shared.file_list_anchor = kept_record_.file_list_anchor;
  shared.file_count = kept_record_.file_count;
  shared.spare_address = kept_record_.spare_address;
  return true;
}

// Keeps the record as the programs left it, so what they set survives into the next install.
void SharedServiceServer::withdraw() {
  hidden_.reset();
  if (!channel_) return;
  kept_record_ = channel_->object().record;
  channel_.reset();
}

std::span<std::int16_t> SharedServiceServer::numeric_area() {
  if (channel_) return channel_->object().numeric_words;
  if (own_area_.empty()) {
    try {
      own_area_.resize(max_numeric_words);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  return own_area_;
}

void SharedServiceServer::publish_numeric_block(const std::int16_t* block,
                                                std::int16_t extra_count) {
  const bool in_object = channel_ && block && block == channel_->object().numeric_words.data();
  record().numeric_block_offset = in_object ? platform::shared_numeric_offset : 0;
  record().numeric_count = extra_count;
}

std::span<platform::FileListEntry> SharedServiceServer::file_entries() {
  if (!channel_) return {};
  return channel_->object().file_entries;
}

void SharedServiceServer::publish_file_list(bool present) {
  record().file_list_anchor = present ? platform::file_entry_offset(0) : 0;
}

void SharedServiceServer::publish_file_count(std::uint16_t count) {
  record().file_count = count;
}

platform::SharedRecord& SharedServiceServer::record() {
  return channel_ ? channel_->object().record : kept_record_;
}

const platform::SharedRecord& SharedServiceServer::record() const {
  return channel_ ? channel_->object().record : kept_record_;
}

std::uint16_t find_shared_service() {
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  return channel ? channel->object().record.version : 0;
}

std::int16_t* read_numeric_block() {
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  return channel ? block_in(channel->object()) : nullptr;
}

std::int16_t read_numeric_count() {
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  return channel ? channel->object().record.numeric_count : -1;
}

std::int32_t read_file_count() {
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  return channel ? channel->object().record.file_count : -1;
}

const platform::FileListEntry* read_file_entry(std::uint32_t offset) {
  const std::optional<std::size_t> slot = platform::file_entry_slot(offset);
  if (!slot) return nullptr;
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  return channel ? &channel->object().file_entries[*slot] : nullptr;
}

const platform::FileListEntry* read_file_list_anchor() {
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  return channel ? read_file_entry(channel->object().record.file_list_anchor) : nullptr;
}

// Block and count come from one look at the channel, so both belong to the same service.
int attach_numeric_variables(VariableStore& store) {
  const std::shared_ptr<platform::SharedMapping> channel = platform::open_shared_channel();
  if (!channel) return -1;
  std::int16_t* const block = block_in(channel->object());
  const std::int16_t count = channel->object().record.numeric_count;
  if (!block || count < 0 || count > max_extra_count) return -1;
  store.attach_numeric_block(block, count);
  attached_mapping() = channel;
  return 0;
}

}  // namespace kemu::vars
