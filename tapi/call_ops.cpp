// The call operations on one call: hold, unhold and swap, park and unpark, blind
// transfer, forwarding, secure calls, pickup, redirect and rejecting.
#include <cstring>

#include "common/log.h"
#include "tapi/names.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// Null becomes an empty string, so traces and TAPI calls always get text.
const char* Text(const char* s) { return s != nullptr ? s : ""; }
// Widens a 32-bit handle or result for the %lx traces.
unsigned long U(std::uint32_t v) { return static_cast<unsigned long>(v); }

// "<what> failed with Error = 0x%lx : '%s'\n" and the like: an error with the result.
Status Failed(LineOwner* control, unsigned code, const char* what, std::int32_t r) {
  // The result is shown both as bits and by its error name.
  return static_cast<Status>(
      ReportError(control, code, "%s failed with Error = 0x%lx : '%s'\n", what, ResultBits(r), TapiErrorName(r).c_str()));
}

// After a successful reply: the call state the operation leads to, or its error.
Status AwaitState(LineOwner* control, Status replied, std::uint32_t state, unsigned code, const char* text) {
  // A failed reply is returned unchanged; only a successful one waits for the state, and a missed
  // state reports code with text.
  if (replied != 0) return replied;
  if (WaitForCallState(state) != 0) return static_cast<Status>(ReportError(control, code, "%s", text));
  return 0;
}

Status NoCall(LineOwner* control, const char* text) {
  return static_cast<Status>(ReportError(control, kErrTapiNoCall, "%s", text));
}

}  // namespace

Status Hold(LineOwner* control, int line) {
  if (Status st = Begin(control, line, "DxTapiHold")) return st;
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  // SeenStates is cleared before each request, so the state wait sees only states reached after
  // it.
  t.SeenStates = 0;
  const std::int32_t r = lineHold(t.CurrhCall);
  TapiTrace(control, r, "TapiHold:lineHold(0x%lx)=%ld", U(t.CurrhCall), static_cast<long>(r));
  // A negative result is an immediate failure; any other is the request whose reply WaitForReply
  // awaits.
  if (r < 0) return Failed(control, kErrHold, "Hold", r);
  const Status st = WaitForReply(r);
  if (st == 0 && WaitForCallState(LINECALLSTATE_ONHOLD) != 0)
    return static_cast<Status>(ReportError(control, kErrHold, "Hold failed waiting for LINECALLSTATE_ONHOLD.\n"));
  // The call moves to HeldCall, and the line has no current call until Unhold or SwapHold.
  t.HeldCall = t.CurrhCall;
  t.CurrhCall = 0;
  return st;
}

Status Unhold(LineOwner* control, int line) {
  if (Status st = Begin(control, line, "DxTapiUnhold")) return st;
  TapiState& t = Tapi();
  if (t.HeldCall == 0) return NoCall(control, "No existing call on hold to 'unhold.'");
  t.SeenStates = 0;
  (void)DropCall(t.CurrhCall);
  t.CurrhCall = t.HeldCall;
  t.HeldCall = 0;
  const std::int32_t r = lineUnhold(t.CurrhCall);
  TapiTrace(control, r, "TapiUnhold:lineUnhold(0x%lx)=%ld", U(t.CurrhCall), static_cast<long>(r));
  if (r < 0) return Failed(control, kErrUnhold, "Unhold", r);
  return AwaitState(control, WaitForReply(r), LINECALLSTATE_CONNECTED, kErrUnhold,
                    "Unhold failed waiting for LINECALLSTATE_CONNECTED.\n");
}

Status SwapHold(LineOwner* control, int line) {
  if (Status st = Begin(control, line, "DxTapiSwapHold")) return st;
  TapiState& t = Tapi();
  // Both a held and a current call are needed; each missing one has its own message.
  if (t.HeldCall == 0) return NoCall(control, "No existing call on hold to 'swap'.");
  if (t.CurrhCall == 0) return NoCall(control, "No existing call to 'swap'.");
  t.SeenStates = 0;
  // The active call is passed first and the held call second.
  const std::int32_t r = lineSwapHold(t.CurrhCall, t.HeldCall);
  TapiTrace(control, r, "TapiSwapHold:lineSwaHold(0x%lx, 0x%lx)=%ld", U(t.CurrhCall), U(t.HeldCall),
            static_cast<long>(r));
  if (r < 0) return Failed(control, kErrSwapHold, "SwapHold", r);
  // The roles change with the CONNECTED state of the held call (LineCallBack).
  return AwaitState(control, WaitForReply(r), LINECALLSTATE_CONNECTED, kErrSwapHold,
                    "SwapHold failed waiting for LINECALLSTATE_CONNECTED.\n");
}

Status Park(LineOwner* control, int line, const char* number, std::string* parkedAt) {
  if (Status st = Begin(control, line, "DxTapiPark")) return st;
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  t.SeenStates = 0;
  VariableBlock block;
  auto* address = block.As<VARSTRING>();
  // The park place is asked for as ASCII text.
  address->dwStringFormat = STRINGFORMAT_ASCII;
  // A nonempty number parks directed at it and is returned as the place; an empty one parks
  // nondirected, and the place comes back in the VARSTRING.
  const std::string directed = Text(number);
  if (parkedAt != nullptr) *parkedAt = directed;
  Status st = 0;
  if (!directed.empty()) {
    const std::int32_t r = linePark(t.CurrhCall, LINEPARKMODE_DIRECTED, directed.c_str(), address);
    TapiTrace(control, r, "TapiPark:linePark(0x%lx, DIRECTED, %s)=%ld", U(t.CurrhCall), directed.c_str(),
              static_cast<long>(r));
    if (r < 0) return Failed(control, kErrPark, "Park", r);
    st = WaitForReply(r);
  } else {
    const std::int32_t r = linePark(t.CurrhCall, LINEPARKMODE_NONDIRECTED, directed.c_str(), address);
    TapiTrace(control, r, "TapiPark:linePark(0x%lx, NONDIRECTED, ...)=%ld", U(t.CurrhCall), static_cast<long>(r));
    if (r < 0) return Failed(control, kErrPark, "Park", r);
    st = WaitForReply(r);
    if (st == 0) {
      const std::uint32_t size = address->dwStringSize;
      std::string text;
      // Text is read only when the string lies wholly inside the block, and is cut at its first
      // NUL: offset 24 and size 5 holding "1234" and a NUL give "1234".
      if (size != 0 && address->dwStringOffset + size <= kVariableBlockSize) {
        text.assign(block.Text(address->dwStringOffset), size);
        if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
      }
      DebugOutputf("TapiPark:linePark PhoneNumber = %s/%d\n", text.c_str(), static_cast<int>(size));
      if (parkedAt != nullptr) *parkedAt = text;
    }
  }
  const Status parked =
      AwaitState(control, st, LINECALLSTATE_IDLE, kErrPark, "Park failed waiting for LINECALLSTATE_IDLE.\n");
  // The parked call went idle while its request was awaited, so the call-state
  // handler kept it: it is no longer this line's call.
  if (parked == 0) {
    // Only a park that reached IDLE frees the handle and clears CurrhCall; a failed one keeps the
    // call as current.
    const std::int32_t freed = lineDeallocateCall(t.CurrhCall);
    TapiTrace(control, freed, "TapiPark:lineDeallocateCall(0x%lx)", U(t.CurrhCall));
    t.CurrhCall = 0;
  }
  return parked;
}

Status Unpark(LineOwner* control, int line, const char* number) {
  if (Status st = Begin(control, line, "DxTapiUnpark")) return st;
  TapiState& t = Tapi();
  t.SeenStates = 0;
  // The unparked call's handle is written straight into CurrhCall, at address 0.
  const std::int32_t r = lineUnpark(t.hLine, 0, &t.CurrhCall, Text(number));
  TapiTrace(control, r, "TapiUnpark:lineUnpark(0x%lx, %ld, &CurrhCALL, %s)=0x%lx", U(t.hLine), 0l, Text(number),
            ResultBits(r));
  if (r < 0) return Failed(control, kErrUnpark, "Unpark", r);
  const Status st = WaitForReply(r);
  DebugOutputf("TapiUnpark:lineUnpark CurrhCall = 0x%lx Err=%ld\n", U(t.CurrhCall), static_cast<long>(st));
  return AwaitState(control, st, LINECALLSTATE_CONNECTED, kErrUnpark,
                    "Unpark failed waiting for LINECALLSTATE_CONNECTED.\n");
}

Status BlindTransfer(LineOwner* control, int line, const char* number) {
  if (Status st = Begin(control, line, "DxTapiBlindTransfer")) return st;
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  t.SeenStates = 0;
  const std::int32_t r = lineBlindTransfer(t.CurrhCall, Text(number), 0);
  TapiTrace(control, r, "TapiBlindTransfer:lineBlindTransfer(0x%lx, %s, 0)=0x%lx", U(t.CurrhCall), Text(number),
            ResultBits(r));
  if (r < 0) return Failed(control, kErrTransfer, "Blind transfer", r);
  const Status st = WaitForReply(r);
  // The handle is freed and CurrhCall is cleared whatever the reply was, and before the state
  // wait, so a transfer that fails still leaves no current call.
  const std::int32_t freed = lineDeallocateCall(t.CurrhCall);
  TapiTrace(control, freed, "TapiBlindTransfer:lineDeallocateCall(0x%lx)", U(t.CurrhCall));
  t.CurrhCall = 0;
  return AwaitState(control, st, LINECALLSTATE_ONHOLDPENDTRANSFER, kErrTransfer,
                    "Blind Transfer failed waiting for LINECALLSTATE_ONHOLDPENDTRANSFER.\n");
}

Status Forward(LineOwner* control, int line, const char* number, int rings) {
  if (Status st = Begin(control, line, "DxTapiForward")) return st;
  TapiState& t = Tapi();
  VariableBlock block;
  auto* list = block.As<LINEFORWARDLIST>();
  const std::string destination = Text(number);
  // The destination follows the list's single entry.
  constexpr std::uint32_t kDestinationOffset = 36;
  // Only a nonempty number fills the single unconditional entry; rings goes to lineForward as its
  // ring count.
  if (!destination.empty()) {
    list->dwNumEntries = 1;
    LINEFORWARD& entry = list->ForwardList[0];
    entry.dwForwardMode = LINEFORWARDMODE_UNCOND;
    entry.dwCallerAddressSize = 0;
    entry.dwCallerAddressOffset = 0;
    entry.dwDestCountryCode = 0;
    // The destination is cut to leave one byte of the block after it: with a block of N bytes, at
    // most N minus 37 characters are copied.
    const std::size_t size = std::min(destination.size(), kVariableBlockSize - kDestinationOffset - 1);
    entry.dwDestAddressSize = static_cast<std::uint32_t>(size);
    entry.dwDestAddressOffset = kDestinationOffset;
    std::memcpy(block.As<char>() + kDestinationOffset, destination.data(), size);
  }
  HCALL consultation = 0;
  const std::int32_t r = lineForward(t.hLine, 0, 0, list, static_cast<std::uint32_t>(rings), &consultation, nullptr);
  TapiTrace(control, r, "TapiForward:lineForward(0x%lx, False, 0, %s, %d, ConsulCall, NULL)=%ld", U(t.hLine),
            destination.c_str(), rings, static_cast<long>(r));
  if (r < 0) return Failed(control, kErrForward, "Forward", r);
  // Forwarding waits only for the reply; the consultation handle is not kept.
  return WaitForReply(r);
}

Status Secure(LineOwner* control, int line) {
  if (Status st = Begin(control, line, "DxTapiSecure")) return st;
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  // Only the reply is awaited here: no call state follows, so SeenStates is not reset.
  const std::int32_t r = lineSecureCall(t.CurrhCall);
  TapiTrace(control, r, "TapiSecure:lineSecureCall(0x%lx)=%ld", U(t.CurrhCall), static_cast<long>(r));
  if (r < 0) return Failed(control, kErrSecure, "Secure call", r);
  return WaitForReply(r);
}

Status Pickup(LineOwner* control, int line, const char* text) {
  if (Status st = Begin(control, line, "DxTapiPickup")) return st;
  TapiState& t = Tapi();
  t.SeenStates = 0;
  constexpr std::size_t kMaxPart = 99;
  const std::string whole = Text(text);
  const auto slash = whole.find('/');
  // The text is "group/destination", each part cut to 99 characters: "12/345" gives group "12" and
  // destination "345". Without a slash, the whole text up to 99 characters is the group and the
  // destination is null.
  const std::string group = whole.substr(0, std::min(slash, kMaxPart));
  const bool hasDestination = slash != std::string::npos;
  const std::string destination = hasDestination ? whole.substr(slash + 1, kMaxPart) : std::string();
  const std::int32_t r =
      linePickup(t.hLine, 0, &t.CurrhCall, hasDestination ? destination.c_str() : nullptr, group.c_str());
  TapiTrace(control, r, "TapiPickup:linePickup(0x%lx, 0, phCall, %s, %s)=%ld", U(t.hLine),
            hasDestination ? destination.c_str() : "NULL", group.c_str(), static_cast<long>(r));
  if (r < 0)
    return static_cast<Status>(ReportError(control, kErrPickup, "Pickup on '%s' failed with Error = 0x%lx : '%s'\n",
                                           whole.c_str(), ResultBits(r), TapiErrorName(r).c_str()));
  return WaitForReply(r);
}

Status Redirect(LineOwner* control, int line, const char* number) {
  if (Status st = Begin(control, line, "DxTapiRedirect")) return st;
  TapiState& t = Tapi();
  // Redirect works on the offered call in hCall, not on the current call.
  if (t.hCall == 0) return NoCall(control, "No existing incoming call to 'redirect.'");
  const std::int32_t r = lineRedirect(t.hCall, Text(number), 0);
  TapiTrace(control, r, "TapiRediect:lineRedirect(0x%lx, %s, 0)=%ld", U(t.hCall), Text(number), static_cast<long>(r));
  if (r < 0)
    return static_cast<Status>(ReportError(control, kErrRedirect, "Redirect on '%s' failed with Error = 0x%lx : '%s'\n",
                                           Text(number), ResultBits(r), TapiErrorName(r).c_str()));
  return WaitForReply(r);
}

Status RejectCall(LineOwner* control, int line) {
  // Only an open line is needed, not a current call.
  if (Status st = CheckOpenLine(control, line)) return st;
  TapiState& t = Tapi();
  long st = DropCall(t.CurrhCall);
  // The offered call is dropped only if dropping the current call succeeded; the first failure is
  // reported to the line's owner rather than to the caller's control.
  if (st == 0) st = DropCall(t.hCall);
  if (st == 0) return 0;
  return static_cast<Status>(ReportError(t.Owner, kErrReject, "Reject Call failed with Error = 0x%lx : '%s'\n",
                                         ResultBits(st), TapiErrorName(st).c_str()));
}

}  // namespace qrvlx::tapi
