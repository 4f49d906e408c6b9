// The shared variable service: the record kept by the interpreter and read by the programs
// it starts, reached through the shared channel.
#include "vars/shared_service.h"

#include <new>

namespace kemu::vars {

namespace {

// Lets an interpreter offer its numeric block and file list in a shared object and lets the
// programs it starts read them. The server writes through record(), which is the object's record
// while a channel is offered and the kept copy otherwise, so publishing works in both states. The
// client looks the object up anew on each call and turns the record's offsets into pointers within
// it, giving null for an offset that matches nothing.
std::int16_t* block_in(platform::SharedObject& object) {
  return object.record.numeric_block_offset == platform::shared_numeric_offset
             ? object.numeric_words.data()
             : nullptr;
}

const platform::FileListEntry* entry_in(const platform::SharedObject& object,
                                        std::uint32_t offset) {
  const std::optional<std::size_t> slot = platform::file_entry_slot(offset);
  return slot ? &object.file_entries[*slot] : nullptr;
}

SharedServiceClient& process_client() {
  // Built on the first call and kept until the process ends, so the objects it holds outlast each
  // free function below.
  static SharedServiceClient client(platform::memfd_shared_channels());
  return client;
}

}  // namespace

SharedServiceServer::~SharedServiceServer() {
  withdraw();
}

// The block is not among the kept values: the new object's area holds none until the store
// publishes one there.
bool SharedServiceServer::install() {
  if (channel_) return true;
  // A failed install may have left a hiding scope; it goes before the new offer and is taken again
  // if that fails too.
  hidden_.reset();
  channel_ = channels_.offer();
  if (!channel_) {
    hidden_ = channels_.hide();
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
  // Comes before the early return because a failed install leaves only the hiding scope and no
  // channel.
  hidden_.reset();
  if (!channel_) return;
  kept_record_ = channel_->object().record;
  channel_.reset();
}

std::span<std::int16_t> SharedServiceServer::numeric_area() {
  if (channel_) return channel_->object().numeric_words;
  if (own_area_.empty()) {
    try {
      // Full size at once, 26 + 30000 words, so later calls give the same address and the store
      // can grow its block in place.
      own_area_.resize(max_numeric_words);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  return own_area_;
}

void SharedServiceServer::publish_numeric_block(const std::int16_t* block,
                                                std::int16_t extra_count) {
  // Clients can reach only the object's own area; a null block or one in the server's memory is
  // recorded as offset 0, though its count is still stored.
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

platform::SharedObject* SharedServiceClient::look() {
  // Drops the object seen before unless attached_ holds it too, which is why earlier pointers may
  // go stale here.
  seen_ = channels_.find();
  return seen_.get();
}

std::uint16_t SharedServiceClient::find_service() {
  const platform::SharedObject* const object = look();
  return object ? object->record.version : 0;
}

std::int16_t* SharedServiceClient::read_numeric_block() {
  platform::SharedObject* const object = look();
  return object ? block_in(*object) : nullptr;
}

std::int16_t SharedServiceClient::read_numeric_count() {
  const platform::SharedObject* const object = look();
  return object ? object->record.numeric_count : -1;
}

std::int32_t SharedServiceClient::read_file_count() {
  const platform::SharedObject* const object = look();
  // The 16-bit count is widened, so even 65535 stays distinct from -1.
  return object ? object->record.file_count : -1;
}

const platform::FileListEntry* SharedServiceClient::read_file_entry(std::uint32_t offset) {
  const platform::SharedObject* const object = look();
  return object ? entry_in(*object, offset) : nullptr;
}

const platform::FileListEntry* SharedServiceClient::read_file_list_anchor() {
  const platform::SharedObject* const object = look();
  return object ? entry_in(*object, object->record.file_list_anchor) : nullptr;
}

// Block and count come from one look, so both belong to the same service.
int SharedServiceClient::attach_numeric_variables(VariableStore& store) {
  platform::SharedObject* const object = look();
  if (!object) return -1;
  std::int16_t* const block = block_in(*object);
  const std::int16_t count = object->record.numeric_count;
  // Checked before the store is touched, so a refusal leaves its present block in use.
  if (!block || count < 0 || count > max_extra_count) return -1;
  store.attach_numeric_block(block, count);
  // A second owner keeps the block alive when a later look replaces seen_. It is set last, so the
  // store has left the old block before that object is let go.
  attached_ = seen_;
  return 0;
}

std::uint16_t find_shared_service() {
  return process_client().find_service();
}

std::int16_t* read_numeric_block() {
  return process_client().read_numeric_block();
}

std::int16_t read_numeric_count() {
  return process_client().read_numeric_count();
}

std::int32_t read_file_count() {
  return process_client().read_file_count();
}

const platform::FileListEntry* read_file_list_anchor() {
  return process_client().read_file_list_anchor();
}

const platform::FileListEntry* read_file_entry(std::uint32_t offset) {
  return process_client().read_file_entry(offset);
}

int attach_numeric_variables(VariableStore& store) {
  return process_client().attach_numeric_variables(store);
}

}  // namespace kemu::vars
