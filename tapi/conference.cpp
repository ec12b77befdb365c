// AddConference: a three-party conference built one dialled party at a time, and
// dropping it.
#include "tapi/names.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

constexpr std::uint32_t kConferenceParties = 3;
// What a further party beyond the array's 19 is refused with: LINEERR_CONFERENCEFULL.
constexpr std::int32_t kConferenceFull = static_cast<std::int32_t>(0x80000007u);

unsigned long U(std::uint32_t v) { return static_cast<unsigned long>(v); }

HCALL& Slot(int i) { return Tapi().ConfCalls[static_cast<std::size_t>(i)]; }

// Drops the party of the running addition; the last party gone ends the conference.
// A party that answered had become the current call: the conference (when it is
// still there) is the line's call again, never the dropped handle.
void RemoveLastParty() {
  TapiState& t = Tapi();
  if (t.ConfCount <= 0) return;
  const HCALL party = Slot(t.ConfCount);
  (void)DropCall(Slot(t.ConfCount));
  if (party != 0 && Slot(t.ConfCount) == 0 && t.CurrhCall == party) t.CurrhCall = Slot(0);
  --t.ConfCount;
  if (t.ConfCount == 0) DropConferenceCalls();
}

Status Failed(LineOwner* control, const char* what, std::int32_t r) {
  return static_cast<Status>(ReportError(control, kErrConference, "%s failed with Error = 0x%lx : '%s'\n", what,
                                         ResultBits(r), TapiErrorName(r).c_str()));
}

}  // namespace

void DropConferenceCalls() {
  TapiState& t = Tapi();
  // The current call may be one of them (a party that answered, or the conference
  // once joined): it goes with them and is not dropped a second time.
  // A failing lineDrop keeps the handle; a dropped one is deallocated.
  auto drop = [&t](HCALL& slot) {
    const HCALL call = slot;
    (void)DropCall(slot);
    if (call != 0 && slot == 0 && t.CurrhCall == call) t.CurrhCall = 0;
  };
  for (; t.ConfCount > 0; --t.ConfCount) drop(Slot(t.ConfCount));
  drop(Slot(0));
  t.ConfCount = 0;
}

Status AddConference(LineOwner* control, int line, const char* number, short* result) {
  if (Status st = Begin(control, line, "DxTapiAddConference")) return st;
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  const char* dialled = number != nullptr ? number : "";
  t.SeenStates = 0;
  if (result != nullptr) *result = 0;

  if (Slot(0) == 0 && t.ConfCount == 0) {
    t.ConfCount = 1;
    const std::int32_t r = lineSetupConference(t.CurrhCall, 0, &Slot(0), &Slot(1), kConferenceParties, nullptr);
    TapiTrace(control, r, "TapiAddConference:lineSetupConference(0x%lx, NULL, , , %d, NULL)=%ld", U(t.CurrhCall),
              t.ConfCount, static_cast<long>(r));
    if (r < 0) {
      t.ConfCount = 0;
      Slot(0) = 0;
      Slot(1) = 0;
      return Failed(control, "Setup Conference", r);
    }
    if (Status st = WaitForReply(r)) {
      t.ConfCount = 0;
      Slot(0) = 0;
      Slot(1) = 0;
      return st;
    }
  } else {
    // The last slot is kept free: at most 19 parties.
    if (t.ConfCount + 1 >= kMaxConferenceCalls) return Failed(control, "Prepare Add Conference", kConferenceFull);
    ++t.ConfCount;
    const std::int32_t r = linePrepareAddToConference(Slot(0), &Slot(t.ConfCount), nullptr);
    TapiTrace(control, r, "TapiAddConference:linePrepareAddToconference(0x%lx, ..., NULL)=%ld", U(t.CurrhCall),
              static_cast<long>(r));
    if (r < 0) {
      Slot(t.ConfCount) = 0;
      RemoveLastParty();
      return Failed(control, "Prepare Add Conference", r);
    }
    if (Status st = WaitForReply(r)) {
      RemoveLastParty();
      return st;
    }
  }

  if (WaitForCallState(LINECALLSTATE_DIALTONE) != 0) {
    RemoveLastParty();
    return static_cast<Status>(ReportError(control, kErrConference, "Timeout error waiting for DialTone.\n"));
  }

  t.SeenStates = 0;
  const std::int32_t d = lineDial(Slot(t.ConfCount), dialled, 0);
  TapiTrace(control, d, "TapiAddConference:lineDial(0x%lx, %s, 0)=%ld", U(Slot(t.ConfCount)), dialled,
            static_cast<long>(d));
  if (d < 0) {
    RemoveLastParty();
    if (result != nullptr) *result = 1;
    return static_cast<Status>(ReportError(control, kErrConference, "Dial '%s' faied with Error = 0x%lx : '%s'\n",
                                           dialled, ResultBits(d), TapiErrorName(d).c_str()));
  }
  if (Status st = WaitForReply(d)) {
    RemoveLastParty();
    return st;
  }

  if (!CallProgressWait(result)) {
    RemoveLastParty();
    return static_cast<Status>(
        ReportError(control, kErrConference, "Error attempting to connect to 3rd party '%s'.\n", dialled));
  }
  const std::int32_t a = lineAddToConference(Slot(0), t.CurrhCall);
  TapiTrace(control, a, "TapiAddConference:lineAddToConf(0x%lx, 0x%lx)=%ld", U(Slot(0)), U(t.CurrhCall),
            static_cast<long>(a));
  if (a < 0) {
    RemoveLastParty();
    return Failed(control, "Add To Conference", a);
  }
  if (Status st = WaitForReply(a)) {
    RemoveLastParty();
    return st;
  }
  return 0;
}

}  // namespace qrvlx::tapi
