// The call operations of an IPLink device object: enable and disable offered calls,
// make, answer, reject, drop and release a call, listen to a bus time slot, user input
// and non-standard commands, parameters.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/kernel/host_network.h"
#include "platform/kernel/last_error.h"
#include "voip/commands.h"
#include "voip/device.h"
#include "voip/log.h"

namespace voip {

namespace {

// Value of listen_slot_ that means no time slot is wanted; after Unlisten stores it, the Connected
// event does not start listening.
constexpr long kCodeNoSlot = -1;

// Bus coding of parameter 1296: A-law, else mu-law.
struct BusCoding {
  unsigned law;
  unsigned idle_code;
};
// Only a parameter value of exactly 1 selects A-law; any other value, such as 0 or 2, gives
// mu-law. Both the law and the idle code are passed to mntClusterTSAssign.
BusCoding CodingOf(std::int32_t parameter) {
  return parameter == 1 ? BusCoding{MNT_LAW_ALAW, 0xD5} : BusCoding{MNT_LAW_MULAW, 0x7F};
}

// Logs the coder id from a body builder's error and returns ERROR_INVALID_PARAMETER, so MakeCall
// and AnswerCall fail before operation_ is touched.
std::uint32_t CoderFail(int handle, const InvalidCoder& bad) {
  Log("Voip AppendKeyValueData(0x%x):Invalid Coder ID = %d", static_cast<unsigned>(handle), bad.coder);
  return platform::ERROR_INVALID_PARAMETER;
}

// Copies at most size - 1 bytes and always ends with a NUL, so longer text is cut and still
// returns 0: "12345" with size 4 gives "123". A null buffer or size 0 writes nothing and fails.
std::uint32_t CopyText(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return platform::ERROR_INVALID_PARAMETER;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 0;
}

}  // namespace

// Reads the atomic state without lock_, so callers check it before locking. Returns 0 on a match;
// otherwise it logs both state names and returns kErrState.
std::uint32_t Device::ExpectState(const char* operation, std::uint32_t expected) {
  const std::uint32_t state = state_.load();
  if (state == expected) return 0;
  Log("Voip State(0x%x) %s is not the expected state %s (%s)", static_cast<unsigned>(handle_), CallStateName(state),
      CallStateName(expected), operation);
  return kErrState;
}

// Calling again while enabled returns 0 without sending. The flag is set only after the
// synchronous detect-events request succeeds, so a failed request leaves calls disabled and a
// retry sends again.
std::uint32_t Device::EnableCalls() {
  if (const std::uint32_t e = ExpectState("EnableCalls", kStateNull); e != 0) return e;
  std::scoped_lock lock(lock_);
  if (calls_enabled_) return 0;
  const std::span<const std::uint8_t, 6> address(reinterpret_cast<const std::uint8_t*>(&async_addr_), 6);
  Mmb reply;
  const EventLabel offered[] = {kOfferedEvent};
  if (const std::uint32_t e = SendSync(kMsgDetectEvents, DetectEventsBody(address, offered), reply); e != 0) return e;
  calls_enabled_ = true;
  return 0;
}

// Mirrors EnableCalls: an already disabled device returns 0, and the flag is cleared only when
// cancelling the offered-event type succeeds.
std::uint32_t Device::DisableCalls() {
  if (const std::uint32_t e = ExpectState("DisableCalls", kStateNull); e != 0) return e;
  std::scoped_lock lock(lock_);
  if (!calls_enabled_) return 0;
  const std::uint32_t types[] = {kOfferedEvent.type};
  if (const std::uint32_t e = CancelEvents(types); e != 0) return e;
  calls_enabled_ = false;
  return 0;
}

std::uint32_t Device::MakeCall(std::string_view address, long* result_cell) {
  if (const std::uint32_t e = ExpectState("MakeCall", kStateNull); e != 0) return e;
  std::string host(address);
  // A name (anything not starting with a digit) is resolved to its first address.
  if (host.empty() || std::isdigit(static_cast<unsigned char>(host[0])) == 0) {
    auto resolved = platform::FirstHostAddress(host);
    if (!resolved) {
      // Falls back to ERROR_INVALID_PARAMETER when the platform reports 0, so a failed lookup
      // never returns success.
      const std::uint32_t error = platform::GetLastError() != 0 ? platform::GetLastError() : platform::ERROR_INVALID_PARAMETER;
      Log("Voip MakeCall(0x%x):'%s' does not resolve", static_cast<unsigned>(handle_), host.c_str());
      return error;
    }
    host = *resolved;
  }
  const std::string transport = "TA:" + host + ":1720";
  std::scoped_lock lock(lock_);
  auto body = MakeCallBody(transport, params_);
  if (!body) return CoderFail(handle_, body.error());
  // operation_ is set under lock_ before the send, so the Connected or Null event that reads it
  // finds it set. After a failed send it goes back to -1, so no later event reports this call.
  operation_ = kCbMakeCall;
  if (const std::uint32_t e = SendAsync(kMsgMakeCall, *body); e != 0) {
    operation_ = -1;
    return e;
  }
  // Stored only after a successful send. SetMakeCallResult later writes connected, cleared or
  // failed into it once and then forgets it, so the caller's cell must stay valid until then.
  make_call_cell_ = result_cell;
  return 0;
}

std::uint32_t Device::AnswerCall() {
  // Only an offered call can be answered; the call id comes from last_event_, the latest call
  // event stored by HandleEvent.
  if (const std::uint32_t e = ExpectState("AnswerCall", kStateOffered); e != 0) return e;
  std::scoped_lock lock(lock_);
  auto body = AnswerBody(last_event_.CallId(), params_);
  if (!body) return CoderFail(handle_, body.error());
  operation_ = kCbAnswer;
  const std::uint32_t e = SendAsync(kMsgAnswer, *body);
  if (e != 0) operation_ = -1;
  return e;
}

std::uint32_t Device::RejectCall(std::uint32_t reason) {
  if (const std::uint32_t e = ExpectState("RejectCall", kStateOffered); e != 0) return e;
  std::scoped_lock lock(lock_);
  // Marks the reject so that the Null event passes its reason to the kCbReject callback.
  operation_ = kCbReject;
  const std::uint32_t e = SendCallIdReason(kMsgReject, reason);
  if (e != 0) operation_ = -1;
  return e;
}

std::uint32_t Device::DropCall(std::uint32_t reason) {
  const std::uint32_t state = state_.load();
  // A call that is already Disconnected or Idle counts as dropped: kCbDrop is reported at once
  // with data 0, and the call succeeds without sending. Any other state except Connected fails in
  // ExpectState.
  if (state == kStateDisconnected || state == kStateIdle) {
    if (log_level_ >= 1) Log("Voip DropCall(0x%x):The remote party has already disconnected", static_cast<unsigned>(handle_));
    Callback(kCbDrop, 0);
    return 0;
  }
  if (const std::uint32_t e = ExpectState("DropCall", kStateConnected); e != 0) return e;
  std::scoped_lock lock(lock_);
  operation_ = kCbDrop;
  // Stops bus listening before the send, so the slot is released even when the drop message fails.
  StopListening();
  const std::uint32_t e = SendCallIdReason(kMsgDrop, reason);
  if (e != 0) operation_ = -1;
  return e;
}

// Sends without a state check and without setting operation_, so the following Null event reports
// kCbCleared unless another operation is pending.
std::uint32_t Device::ReleaseCall(std::uint32_t reason) { return SendCallIdReason(kMsgRelease, reason); }

std::uint32_t Device::Listen(long slot) {
  std::scoped_lock lock(lock_);
  // Nothing needs doing when the slot is unchanged and either the cluster is already active or the
  // call is not connected. The same slot on a connected call with an inactive cluster is assigned
  // again.
  if (slot == listen_slot_ && (cluster_active_ || state_.load() != kStateConnected)) return 0;
  listen_slot_ = slot;
  // Before the call connects the request waits for Connected.
  if (state_.load() != kStateConnected) return 0;
  return StartListening();
}

std::uint32_t Device::Unlisten() {
  std::scoped_lock lock(lock_);
  // Always returns 0. Clearing the slot also keeps the next Connected event from starting
  // listening.
  listen_slot_ = kCodeNoSlot;
  if (state_.load() == kStateConnected) StopListening();
  return 0;
}

// Callers hold lock_. Any earlier assignment is torn down first. slot_assigned_ is set before
// activation, so after a failed mntClusterActivate the slot is still there for StopListening to
// unassign. A zero result from either runtime call is a failure, and its runtime error is
// returned.
std::uint32_t Device::StartListening() {
  StopListening();
  const BusCoding coding = CodingOf(params_.Number(kParamBusCoding));
  if (mntClusterTSAssign(sync_path_.Get(), &cluster_, &scbus_, listen_slot_, coding.law, coding.idle_code) == 0) {
    const unsigned long error = Dm3Error();
    Log("Voip Listen(0x%x):mntClusterTSAssign(%ld) failed with error %lu '%s'", static_cast<unsigned>(handle_),
        listen_slot_, error, Dm3ErrorText(error));
    return static_cast<std::uint32_t>(error);
  }
  slot_assigned_ = true;
  if (mntClusterActivate(sync_path_.Get(), &cluster_) == 0) {
    const unsigned long error = Dm3Error();
    Log("Voip Listen(0x%x):mntClusterActivate() failed with error %lu '%s'", static_cast<unsigned>(handle_), error,
        Dm3ErrorText(error));
    return static_cast<std::uint32_t>(error);
  }
  cluster_active_ = true;
  return 0;
}

// Undoes StartListening in reverse order. Failures are only logged and the flags are cleared
// anyway, so a failed teardown is not retried.
void Device::StopListening() {
  if (cluster_active_) {
    if (mntClusterDeactivate(sync_path_.Get(), &cluster_) == 0) {
      const unsigned long error = Dm3Error();
      Log("Voip Unlisten(0x%x):mntClusterDeactivate() failed with error %lu '%s'", static_cast<unsigned>(handle_),
          error, Dm3ErrorText(error));
    }
    cluster_active_ = false;
  }
  if (slot_assigned_) {
    if (mntClusterTSUnassign(sync_path_.Get(), &cluster_, &scbus_) == 0) {
      const unsigned long error = Dm3Error();
      Log("Voip Unlisten(0x%x):mntClusterTSUnassign() failed with error %lu '%s'", static_cast<unsigned>(handle_),
          error, Dm3ErrorText(error));
    }
    slot_assigned_ = false;
  }
}

// Neither send checks the call state or takes lock_; the text goes straight into the message body.
std::uint32_t Device::SendUserData(std::string_view text) { return SendAsync(kMsgSendUserInput, SendUserInputBody(text)); }

std::uint32_t Device::SendUserCommand(std::string_view text) {
  return SendAsync(kMsgSendNonStdCmd, SendNonStdCmdBody(text));
}

std::uint32_t Device::GetUserData(char* buffer, std::size_t size) {
  // Returns the text HandleEvent last stored under the same lock; it stays until the next such
  // event replaces it.
  std::scoped_lock lock(lock_);
  return CopyText(user_input_, buffer, size);
}

std::uint32_t Device::GetUserCommand(char* buffer, std::size_t size) {
  std::scoped_lock lock(lock_);
  return CopyText(user_command_, buffer, size);
}

std::uint32_t Device::GetParameter(int id, void* buffer, std::size_t size) {
  std::scoped_lock lock(lock_);
  // A failure with size 0 is returned without being logged.
  const std::uint32_t e = params_.Get(id, buffer, size);
  if (e != 0 && size != 0) Log("Invalid Parameter ID.");
  return e;
}

std::uint32_t Device::SetParameter(int id, const void* value, std::size_t size) {
  std::scoped_lock lock(lock_);
  const std::uint32_t e = params_.Set(id, value, size);
  if (e != 0 && size != 0) Log("Invalid Parameter ID.");
  return e;
}

}  // namespace voip
