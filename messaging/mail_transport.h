// Sending one record to a slot and waiting for a synchronous reply: the steps both
// ends of the request protocol share. Log lines and errors are the caller's (a line
// control and the hub word them differently); the hooks say when each happens.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "messaging/mail_message.h"
#include "platform/kernel/mailslot.h"

namespace qrvlx::messaging {

inline constexpr std::uint32_t kReplyWaitMs = 120000;  // a synchronous reply's read time-out
inline constexpr std::uint32_t kWriteRetryMs = 150;    // wait before writing again after a time-out

struct SendOutcome {
  enum class Stage { kSent, kOpenFailed, kWriteFailed };
  Stage stage = Stage::kSent;
  std::uint32_t error = 0;  // the system error number
  std::uint32_t bytes = 0;  // bytes written by the failed write
  bool sent() const { return stage == Stage::kSent; }
};

struct SendHooks {
  std::function<void()> opened;    // the slot is open for writing
  std::function<void()> timedOut;  // a write timed out: the sender takes one message of its own
};

// Opens `slot` and writes the record. While the reader's queue is full the write is
// retried: each time the hook runs, then the write waits up to kWriteRetryMs for
// room. A request is retried without limit (its receiver may only be slow); with
// `giveUpAfterMs` the write fails with ERROR_SEM_TIMEOUT once that many milliseconds
// of the line clock (channels/voice_clock.h) have passed.
SendOutcome SendRecord(std::string_view slot, const MailRecord& record, const SendHooks& hooks = {},
                       std::optional<std::uint32_t> giveUpAfterMs = std::nullopt);

// Sends a reply: as SendRecord, giving up after kReplyWaitMs, the longest a requester
// waits for its reply, so that a process keeping the reply slot full cannot hold the
// replying control for ever.
SendOutcome SendReplyRecord(std::string_view slot, const MailRecord& record, const SendHooks& hooks = {});

// The synchronous reply slot (1036-byte messages, kReplyWaitMs read time-out).
std::expected<platform::MailslotServer, platform::DWORD> CreateReplySlot(std::string_view name);

struct ReplyOutcome {
  enum class Result { kReply, kReadFailed, kShortRecord };
  Result result = Result::kReply;
  MailMessage message;      // kReply
  std::uint32_t error = 0;  // kReadFailed: the system error number
  std::uint32_t bytes = 0;  // kShortRecord: the record's size
};

// Reads until a record of `replyType` arrives or the slot's time-out, counted once
// from the call, runs out. Whole records of another type are handed to `dropped`
// and the wait goes on.
ReplyOutcome AwaitReply(platform::MailslotServer& slot, std::uint16_t replyType,
                        const std::function<void(const MailMessage&)>& dropped = {});

}  // namespace qrvlx::messaging
