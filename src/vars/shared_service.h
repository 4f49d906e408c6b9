// The shared variable service: the interpreter's side, which keeps the numeric block where
// the programs a script starts can reach it, and the client side those programs use. Both
// work on a back end of platform::SharedChannels: the sealed memfd of Linux, or the
// in-process one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/shared/shared_channels.h"
#include "vars/variable_store.h"

namespace kemu::vars {

inline constexpr std::uint16_t shared_service_version = platform::shared_service_version;
static_assert(platform::shared_numeric_capacity == max_numeric_words);

// The interpreter's service for one invocation, installed for each script it runs. The
// record's values (numeric count, file list, file count, spare address) live on in the
// server between installs, so a reinstall starts from them; they are all zero at first.
class SharedServiceServer final : public NumericBlockHome {
 public:
  explicit SharedServiceServer(
      platform::SharedChannels& channels = platform::memfd_shared_channels())
      : channels_(channels) {}
  // Withdraws the service if it is installed.
  ~SharedServiceServer() override;
  SharedServiceServer(const SharedServiceServer&) = delete;
  SharedServiceServer& operator=(const SharedServiceServer&) = delete;

  // Offers the service to the programs started from now on, hiding any service that was
  // offered before (an outer interpreter's) until withdraw. Install before the store puts
  // its numeric block here. True when installed (also when it already was); false when the
  // memory object cannot be made: the script then runs without the service, clients find
  // none (an outer one stays hidden too), and numeric_area gives room in the server's own
  // memory.
  bool install();
  // Ends the offer and gives the hidden service back. Withdraw only once the store has
  // released its numeric block or will no longer use it: the block's memory goes with it.
  void withdraw();
  bool installed() const { return channel_ != nullptr; }

  // The object's numeric area while installed, else room in the server's own memory (empty
  // when that cannot be had).
  std::span<std::int16_t> numeric_area() override;
  // Records whether the block is present (it is when `block` is the start of the area) and
  // its extra count.
  void publish_numeric_block(const std::int16_t* block, std::int16_t extra_count) override;

  // The object's file-entry slots while installed (slot 0 is the list's anchor), else
  // none: without the service there is no memory for file-list entries.
  std::span<platform::FileListEntry> file_entries();
  // Publishes the anchor's offset, or none.
  void publish_file_list(bool present);
  void publish_file_count(std::uint16_t count);
  std::uint16_t file_count() const { return record().file_count; }
  std::int16_t numeric_count() const { return record().numeric_count; }

 private:
  platform::SharedRecord& record();
  const platform::SharedRecord& record() const;

  platform::SharedChannels& channels_;
  std::unique_ptr<platform::OfferedChannel> channel_;
  // After an install failed: keeps an outer service from the programs this script starts.
  std::unique_ptr<platform::ChannelScope> hidden_;
  // The record while no service is installed.
  platform::SharedRecord kept_record_{};
  std::vector<std::int16_t> own_area_;
};

// The client side, for a program that a script starts, on one back end. Each call first
// looks for the service and gives its absent result when there is none. Pointers it gives
// stay valid until a later call finds another service or none.
class SharedServiceClient {
 public:
  explicit SharedServiceClient(platform::SharedChannels& channels) : channels_(channels) {}

  // The service's version (0x12), or 0 when no service is reachable.
  std::uint16_t find_service();
  // The interpreter's numeric block, or null when the service is absent or no block is
  // present.
  std::int16_t* read_numeric_block();
  // The numeric block's extra count (-1 after the interpreter released its blocks), or -1
  // when the service is absent.
  std::int16_t read_numeric_count();
  // The interpreter's file count, or -1 when the service is absent.
  std::int32_t read_file_count();
  // The file list's anchor entry, whose `next` is the first entry's offset; null when the
  // service is absent or holds no list.
  const platform::FileListEntry* read_file_list_anchor();
  // The entry at `offset` (an entry's `prev` or `next`), or null for 0, for an offset that
  // names no entry, or when the service is absent.
  const platform::FileListEntry* read_file_entry(std::uint32_t offset);
  // Makes the interpreter's numeric block and extra count `store`'s own, so its set_numeric
  // and get_numeric work on the interpreter's variables. 0; or -1, with `store` untouched,
  // when the service is absent, no block is present or the count is -1 (or beyond 30000).
  // The block stays reachable as long as the client, or until its next successful attach.
  int attach_numeric_variables(VariableStore& store);

 private:
  // The service's object now, kept until the next look.
  platform::SharedObject* look();

  platform::SharedChannels& channels_;
  std::shared_ptr<platform::SharedObject> seen_;
  std::shared_ptr<platform::SharedObject> attached_;
};

// The client functions of NAVLIB, for programs that a script starts on Linux: the
// SharedServiceClient of the process on the memfd back end.
std::uint16_t find_shared_service();
std::int16_t* read_numeric_block();
std::int16_t read_numeric_count();
std::int32_t read_file_count();
const platform::FileListEntry* read_file_list_anchor();
const platform::FileListEntry* read_file_entry(std::uint32_t offset);
// The block stays mapped until the process ends or the next successful attach.
int attach_numeric_variables(VariableStore& store);

}  // namespace kemu::vars
