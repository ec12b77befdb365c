// Sending records and waiting for replies over the mailslots.
#include "messaging/mail_transport.h"

#include <chrono>

#include "channels/voice_clock.h"

namespace qrvlx::messaging {

SendOutcome SendRecord(std::string_view slot, const MailRecord& record, const SendHooks& hooks,
                       std::optional<std::uint32_t> giveUpAfterMs) {
  SendOutcome outcome;
  // If opening fails, the system error is returned and no hook runs.
  auto client = platform::MailslotClient::Open(slot);
  if (!client) {
    outcome.stage = SendOutcome::Stage::kOpenFailed;
    outcome.error = client.error();
    return outcome;
  }
  if (hooks.opened) hooks.opened();
  // Line clock milliseconds, so with 120000 the writes give up two minutes after opening; without
  // a limit the deadline of 0 is never consulted.
  const long long deadline = giveUpAfterMs ? VoiceNowMs() + *giveUpAfterMs : 0;
  for (;;) {
    auto written = client->Write(std::span<const std::byte>(record));
    // A successful write returns the default outcome, kSent.
    if (written) return outcome;
    // Only time-outs are retried. Any other error, or a time-out after the deadline, fails at once
    // with that error.
    const bool givingUp = written.error() == platform::ERROR_SEM_TIMEOUT && giveUpAfterMs && VoiceNowMs() >= deadline;
    if (written.error() != platform::ERROR_SEM_TIMEOUT || givingUp) {
      outcome.stage = SendOutcome::Stage::kWriteFailed;
      outcome.error = written.error();
      return outcome;
    }
    if (hooks.timedOut) hooks.timedOut();
    // After a time-out the hook runs, then each later attempt waits 150 ms for room.
    client->SetWriteTimeout(kWriteRetryMs);
  }
}

SendOutcome SendReplyRecord(std::string_view slot, const MailRecord& record, const SendHooks& hooks) {
  return SendRecord(slot, record, hooks, kReplyWaitMs);
}

std::expected<platform::MailslotServer, platform::DWORD> CreateReplySlot(std::string_view name) {
  return platform::MailslotServer::Create(name, kMailMessageSize, kReplyWaitMs);
}

ReplyOutcome AwaitReply(platform::MailslotServer& slot, std::uint16_t replyType,
                        const std::function<void(const MailMessage&)>& dropped) {
  using Clock = std::chrono::steady_clock;
  // The slot's own time-out, 120000 ms for a reply slot, bounds the whole wait rather than each
  // read.
  const std::uint32_t timeout = slot.read_timeout_ms();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
  ReplyOutcome outcome;
  MailRecord record{};
  for (;;) {
    auto read = slot.Read(std::span<std::byte>(record));
    if (!read) {
      outcome.result = ReplyOutcome::Result::kReadFailed;
      outcome.error = read.error();
      break;
    }
    if (*read != kMailMessageSize) {
      outcome.result = ReplyOutcome::Result::kShortRecord;
      outcome.bytes = static_cast<std::uint32_t>(*read);
      break;
    }
    outcome.message = Decode(record);
    if (outcome.message.type == replyType) break;
    if (dropped) dropped(outcome.message);
    // The rest of the wait, at least one millisecond (0 would mean "do not wait").
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The remaining time, rounded up: 0.4 ms left gives 1.
    slot.SetReadTimeout(static_cast<std::uint32_t>(left > 1 ? left : 1));
  }
  // Restored so the slot's next wait starts again from its full time-out.
  slot.SetReadTimeout(timeout);
  return outcome;
}

}  // namespace qrvlx::messaging
