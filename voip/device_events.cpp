// The event step of an IPLink device object: one completion from its port, and what
// each firmware event does to the call.
#include <cstring>

#include "platform/kernel/last_error.h"
#include "voip/commands.h"
#include "voip/device.h"
#include "voip/log.h"

namespace voip {

// Returns kEnd when there is no port, on the exit key or on a hard failure; kFalse when handling a
// message or a resubmit fails; and kTrue otherwise, including timeouts and skipped packets.
StepResult Device::Step(std::uint32_t timeout_ms) {
  if (port_ == nullptr) return StepResult::kEnd;
  platform::Completion c;
  const bool ok = port_->Wait(&c, timeout_ms);
  // A failed wait with no overlapped dequeued nothing; a timeout counts as kTrue, so polling goes
  // on.
  if (!ok && c.overlapped == nullptr) {
    const platform::DWORD error = platform::GetLastError();
    if (error == platform::WAIT_TIMEOUT_ERROR) return StepResult::kTrue;
    char text[256];
    Log("Voip ProcessEvents(0x%x):GetQueuedCompletionStatus() failed with error %u '%s'",
        static_cast<unsigned>(handle_), error, ErrorText(error, text, sizeof text));
    return StepResult::kEnd;
  }
  if (c.key == kKeyExit) return StepResult::kEnd;
  // Packets with other keys, or with no overlapped, are skipped.
  if (c.key != kKeyVoip || c.overlapped == nullptr) return StepResult::kTrue;

  auto* overlapped = static_cast<MNT_OVERLAPPED*>(c.overlapped);
  // The buffer's user field points back at the AsyncSend record that submitted it.
  auto* send = static_cast<AsyncSend*>(overlapped->user);
  {
    std::scoped_lock lock(lock_);
    // Only a record this device sent is ever read.
    if (outstanding_.count(send) == 0) return StepResult::kTrue;
  }
  // The record is still in outstanding_ at this point. On a semaphore timeout the same record is
  // resubmitted, and kFalse reports a failed resubmit.
  if (!ok) {
    const platform::DWORD error = platform::GetLastError();
    char text[256];
    if (error == platform::ERROR_SEM_TIMEOUT) {
      Log("GetQueuedCompletionStatus() %s. Retrying...", ErrorText(error, text, sizeof text));
      return Resubmit(send) == 0 ? StepResult::kTrue : StepResult::kFalse;
    }
    Log("Voip ProcessEvents(0x%x):GetQueuedCompletionStatus() failed with error %u '%s'",
        static_cast<unsigned>(handle_), error, ErrorText(error, text, sizeof text));
    std::scoped_lock lock(lock_);
    outstanding_.erase(send);
    delete send;
    return StepResult::kEnd;
  }
  // From here on the record is out of outstanding_ and owned locally, so it is deleted when Step
  // returns on every path below.
  std::unique_ptr<AsyncSend> owned;
  {
    std::scoped_lock lock(lock_);
    outstanding_.erase(send);
    owned.reset(send);
  }
  const MNT_MMB& mmb = *owned->mmb;
  // Reflected buffers are only counted.
  if ((mmb.hdr.flags & MNT_FLAG_REFLECTED) != 0) {
    ++reflected_;
    return StepResult::kTrue;
  }
  ++received_;
  // Keep two event buffers outstanding.
  if (const std::uint32_t e = SubmitEventBuffer(); e != 0)
    Log("Voip ProcessEvents(0x%x):event buffer not submitted (%u)", static_cast<unsigned>(handle_), e);
  switch (mmb.hdr.type) {
    // A failure message ends any pending MakeCall with the failed result and reports kCbFailure
    // with data -1.
    case kMsgFailure:
      if (log_level_ >= 1) Log("Voip ProcessEvents(0x%x):failure message", static_cast<unsigned>(handle_));
      SetMakeCallResult(kMakeCallFailed);
      Callback(kCbFailure, -1);
      return StepResult::kTrue;
    case kMsgCallInfoReply: {
      // The call info goes into params_ under lock_, and each line StoreCallInfo returns is
      // logged.
      std::scoped_lock lock(lock_);
      for (const std::string& line : StoreCallInfo(BodyOf(mmb), params_)) Log("%s", line.c_str());
      return StepResult::kTrue;
    }
    case kMsgEvent: return HandleEvent(mmb);
    default:
      Log("Voip ProcessEvents(0x%x):message type %u ignored.", static_cast<unsigned>(handle_), mmb.hdr.type);
      return StepResult::kTrue;
  }
}

// A body that ReadEvent rejects gives kFalse. The channel and the call event are stored under
// lock_ before state_ and the switch act on the code.
StepResult Device::HandleEvent(const MNT_MMB& mmb) {
  Event event;
  if (!ReadEvent(BodyOf(mmb), event)) {
    Log("Voip ProcessEvents(0x%x):event body of %u bytes is too short. Ignored event.", static_cast<unsigned>(handle_),
        static_cast<unsigned>(mmb.hdr.body_size));
    return StepResult::kFalse;
  }
  const std::uint32_t code = event.Code();
  const long reason = static_cast<long>(event.Reason());
  {
    std::scoped_lock lock(lock_);
    event_channel_ = mmb.hdr.trans_id;
    // The H.245 events carry no call id: the call's stays.
    if (code != kMsgSendNonStdCmd && code != kMsgSendUserInput) last_event_ = event;
  }
  if (log_level_ >= 1)
    Log("Voip Event(0x%x) Channel=%u %s(%u) CallId=%u Reason=0x%lx", static_cast<unsigned>(handle_), event_channel_,
        CallStateName(code), code, event.CallId(), static_cast<unsigned long>(reason));
  // Codes in both ranges are known, but only the first range is stored in state_: 4660 becomes the
  // state, while 4705 leaves it unchanged.
  if ((code >= 4656 && code <= 4673) || (code >= 4704 && code <= 4714)) {
    if (code <= 4673) state_ = code;
  }
  switch (code) {
    case kStateNull: {
      // Writes the cleared result only if a MakeCall cell is still pending; after Connected the
      // cell is already gone.
      SetMakeCallResult(kMakeCallCleared);
      int op;
      {
        std::scoped_lock lock(lock_);
        op = operation_;
        operation_ = -1;
      }
      // The pending operation is taken and reset under lock_. A MakeCall, reject or drop gets the
      // event's reason; any other clear is reported as kCbCleared with 0.
      if (op == kCbMakeCall || op == kCbReject || op == kCbDrop) Callback(op, reason);
      else Callback(kCbCleared, 0);
      return StepResult::kTrue;
    }
    case kStateConnected: {
      std::uint32_t listen_error = 0;
      {
        std::scoped_lock lock(lock_);
        // Starts listening on a slot requested before the call connected. If listening fails, the
        // result and the callback still go out, but Step returns kFalse.
        if (listen_slot_ != -1) listen_error = StartListening();
      }
      SetMakeCallResult(kMakeCallConnected);
      int op;
      {
        std::scoped_lock lock(lock_);
        op = operation_;
        operation_ = -1;
      }
      // Only MakeCall and AnswerCall get a callback on connect.
      if (op == kCbMakeCall || op == kCbAnswer) Callback(op, reason);
      return listen_error == 0 ? StepResult::kTrue : StepResult::kFalse;
    }
    case kStateDisconnected:
    case kStateFailed:
      // The device answers Disconnected and Failed with a drop and Idle with a release, each
      // carrying the event's reason.
      return SendCallIdReason(kMsgDrop, static_cast<std::uint32_t>(reason)) == 0 ? StepResult::kTrue
                                                                                 : StepResult::kFalse;
    case kStateIdle:
      return SendCallIdReason(kMsgRelease, static_cast<std::uint32_t>(reason)) == 0 ? StepResult::kTrue
                                                                                    : StepResult::kFalse;
    case kStateOffered:
      // The call info is fetched synchronously first, so params_ already holds it when kCbOffered
      // runs.
      ReadCallInfo();
      Callback(kCbOffered, 0);
      return StepResult::kTrue;
    case kMsgSendNonStdCmd:
    case kMsgSendUserInput: {
      {
        std::scoped_lock lock(lock_);
        (code == kMsgSendUserInput ? user_input_ : user_command_) = event.text;
      }
      Callback(code == kMsgSendUserInput ? kCbUserInput : kCbNonStdCmd, 0);
      return StepResult::kTrue;
    }
    default:
      // Unhandled codes in the known ranges pass silently; anything else is logged and gives
      // kFalse.
      if ((code >= 4656 && code <= 4673) || (code >= 4704 && code <= 4714)) return StepResult::kTrue;
      Log("Voip Event(0x%x) code %u: Ignored event.", static_cast<unsigned>(handle_), code);
      return StepResult::kFalse;
  }
}

void Device::ReadCallInfo() {
  Mmb reply;
  if (SendSync(kMsgGetCallInfo, GetCallInfoBody(last_event_.CallId()), reply) != 0) return;
  // A failed request returns silently; a reply of another type is logged and dropped.
  if (reply->hdr.type != kMsgCallInfoReply) {
    Log("Voip GetCallInfo(0x%x):reply of type %u", static_cast<unsigned>(handle_), reply->hdr.type);
    return;
  }
  std::scoped_lock lock(lock_);
  for (const std::string& line : StoreCallInfo(BodyOf(*reply), params_)) Log("%s", line.c_str());
}

// Writes the cell once and clears the pointer, so a Null event after Connected leaves the
// connected result in place.
void Device::SetMakeCallResult(long value) {
  std::scoped_lock lock(lock_);
  if (make_call_cell_ == nullptr) return;
  *make_call_cell_ = value;
  make_call_cell_ = nullptr;
}

void Device::Callback(int code, long data) {
  // Callers in these files invoke it outside their lock_ scopes. Without a callback nothing
  // happens.
  if (callback_ != nullptr) callback_(handle_, code, data);
}

}  // namespace voip
