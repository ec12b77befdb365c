// The simulated line's small operations: polling for events, the digit queue, the
// hook, the assignment check and the signalling bits; and the hand-over of every
// simulated-line operation to the "Wave" table.
#include "audio/wave_line.h"
#include "channels/line_checks.h"
#include "channels/line_event.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "simulator/line_ops.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

// Turns each pending link flag into one event on the simulated line, clearing the flag before
// posting so the next poll does not post it again; when both are pending, the hang-up is posted
// before the incoming call.
void Poll(LineOwner*, int) {
  LinkState& link = Link();
  if (link.hangupEventPending) {
    link.hangupEventPending = false;
    qrvlx::PostHangup(kSimulatedLine);  // sets the hang-up error pending, posts event 2
  }
  if (link.bitsEventPending) {
    link.bitsEventPending = false;
    // The change of signalling bits is posted as an incoming call with all three details null.
    qrvlx::PostIncomingCall(kSimulatedLine, nullptr, nullptr, nullptr);
  }
}

// Empties the queue, then sends its new text, "<empty>", so the simulator's display matches the
// queue.
Status ClearDigits(LineOwner* control, int line) {
  if (Status st = audio::CheckWaveLine(control, line)) return st;
  audio::WaveLine().digitQueue.clear();
  SendQueueText();
  return 0;
}

Status GetNrDigits(LineOwner* control, int line, short* count) {
  if (Status st = audio::CheckWaveLine(control, line)) return st;
  // A null count still succeeds; the queue's length is narrowed to short.
  if (count != nullptr) *count = static_cast<short>(audio::WaveLine().digitQueue.size());
  return 0;
}

// Any nonzero offHook means off hook, so offHook 5 stores hookState 1 and sends code 7 with 1.
// Both bit words take the channel's off- or on-hook mask, and the hang-up flags and the pending
// hang-up event are cleared, so a hang-up seen before this call is not reported after it. Without
// a channel record, only the hook state and the pending event change.
Status SetHookState(LineOwner* control, int line, int offHook) {
  if (Status st = audio::CheckWaveLine(control, line)) return st;
  LinkState& link = Link();
  qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine);
  if (chan != nullptr) {
    const auto bits = static_cast<std::uint32_t>(offHook != 0 ? chan->OffHookBits : chan->OnHookBits);
    link.transmitBits = bits;
    link.receiveBits = bits;
    chan->HangupDetected.Store(0);
    chan->HangupErrorPending.Store(0);
  }
  link.hookState = offHook != 0 ? 1 : 0;
  link.hangupEventPending = false;
  SendToSimulator(kHookState, link.hookState);
  return 0;
}

Status GetHookState(LineOwner* control, int line, int* offHook) {
  if (Status st = audio::CheckWaveLine(control, line)) return st;
  if (offHook != nullptr) *offHook = Link().hookState;
  return 0;
}

// Some control of any process holds the simulated line.
Status IsLineAssigned(LineOwner*, int, int* assigned) {
  // Neither the control nor the line is checked: the answer is only whether the named mutex
  // exists.
  if (assigned != nullptr) *assigned = NamedMutex::Exists(kLineMutexName) ? 1 : 0;
  return 0;
}

// The bit operations' own line check: 20061 "<operation>:Invalid PhoneLine=<line>".
bool BitsLine(LineOwner* control, int line, const char* operation) {
  if (line > 0 && line <= qrvlx::NrScChannels && qrvlx::Chan(line) != nullptr) return true;
  qrvlx::ReportError(control, qrvlx::kErrInvalidLine, "%s:Invalid PhoneLine=%d", operation, line);
  return false;
}

Status SetBitTransitionEvents(LineOwner* control, int line, long on, long off) {
  if (!BitsLine(control, line, "SetBitTransitionEvents")) return qrvlx::kErrInvalidLine;
  // The on and off masks are stored through Store as two separate writes, each narrowed to 32
  // bits.
  qrvlx::Chan(line)->BitTransitionOn.Store(static_cast<std::int32_t>(on));
  qrvlx::Chan(line)->BitTransitionOff.Store(static_cast<std::int32_t>(off));
  return 0;
}

Status SetHangupBits(LineOwner* control, int line, long on, long off) {
  if (!BitsLine(control, line, "SetHangupBits")) return qrvlx::kErrInvalidLine;
  qrvlx::Chan(line)->HangupBitsOn.Store(static_cast<std::int32_t>(on));
  qrvlx::Chan(line)->HangupBitsOff.Store(static_cast<std::int32_t>(off));
  return 0;
}

Status SetRingBits(LineOwner* control, int line, long on, long off) {
  if (!BitsLine(control, line, "SetRingBits")) return qrvlx::kErrInvalidLine;
  qrvlx::Chan(line)->RingBitsOn.Store(static_cast<std::int32_t>(on));
  qrvlx::Chan(line)->RingBitsOff.Store(static_cast<std::int32_t>(off));
  return 0;
}

Status SetOnHookBits(LineOwner* control, int line, long mask) {
  if (!BitsLine(control, line, "SetOnHookBits")) return qrvlx::kErrInvalidLine;
  // Unlike the transition, hang-up and ring masks, the hook masks are plain assignments;
  // SetHookState reads them.
  qrvlx::Chan(line)->OnHookBits = static_cast<std::int32_t>(mask);
  return 0;
}

Status SetOffHookBits(LineOwner* control, int line, long mask) {
  if (!BitsLine(control, line, "SetOffHookBits")) return qrvlx::kErrInvalidLine;
  qrvlx::Chan(line)->OffHookBits = static_cast<std::int32_t>(mask);
  return 0;
}

Status EnableBits(LineOwner* control, int line, long mask) {
  if (!BitsLine(control, line, "EnableBits")) return qrvlx::kErrInvalidLine;
  // Whichever valid line is named, these act on the link's one transmit word: with 0x5 set,
  // EnableBits 0x2 gives 0x7, and DisableBits 0x4 then gives 0x3.
  Link().transmitBits |= static_cast<std::uint32_t>(mask);
  return 0;
}

Status DisableBits(LineOwner* control, int line, long mask) {
  if (!BitsLine(control, line, "DisableBits")) return qrvlx::kErrInvalidLine;
  Link().transmitBits &= ~static_cast<std::uint32_t>(mask);
  return 0;
}

Status SetBits(LineOwner* control, int line, long mask) {
  if (!BitsLine(control, line, "SetBits")) return qrvlx::kErrInvalidLine;
  // Replaces the whole transmit word; the receive word is left as it is.
  Link().transmitBits = static_cast<std::uint32_t>(mask);
  return 0;
}

long GetTBits(LineOwner* control, int line) {
  // An invalid line yields 0 after its error is reported, the same value as no bits set.
  return BitsLine(control, line, "GetTBits") ? static_cast<long>(Link().transmitBits) : 0;
}

long GetRBits(LineOwner* control, int line) {
  return BitsLine(control, line, "GetRBits") ? static_cast<long>(Link().receiveBits) : 0;
}

}  // namespace

// The table starts value-initialized, so every operation not set here stays null; Assign,
// UnAssign, DialWithCPA, GetDigits and GetDigitBuffer are the ones declared in line_ops.h.
void ProvideSimulatorOperations() {
  qrvlx::DxApi api{};
  api.Name = qrvlx::kWaveApiName;
  api.Poll = &Poll;
  api.ClearDigits = &ClearDigits;
  api.DialWithCPA = &DialWithCPA;
  api.GetDigits = &GetDigits;
  api.GetNrDigits = &GetNrDigits;
  api.GetDigitBuffer = &GetDigitBuffer;
  api.SetHookState = &SetHookState;
  api.Assign = &Assign;
  api.UnAssign = &UnAssign;
  api.GetHookState = &GetHookState;
  api.IsLineAssigned = &IsLineAssigned;
  api.SetBitTransitionEvents = &SetBitTransitionEvents;
  api.EnableBits = &EnableBits;
  api.DisableBits = &DisableBits;
  api.SetBits = &SetBits;
  api.GetTBits = &GetTBits;
  api.GetRBits = &GetRBits;
  api.SetHangupBits = &SetHangupBits;
  api.SetRingBits = &SetRingBits;
  api.SetOnHookBits = &SetOnHookBits;
  api.SetOffHookBits = &SetOffHookBits;
  qrvlx::ProvideOperations(api);
}

}  // namespace simulator
