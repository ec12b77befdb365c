// The call functions: placing, dialling, answering and dropping calls, and the media
// control on a call (digit monitoring, digit and tone generation).
#include <tapi.h>

#include <cstring>
#include <string>

#include "runtimes/tapi/src/provider.h"

using namespace tapisim;

namespace {

// Validation shared by the requests on one call: the call exists and its line is open.
std::int32_t ValidCall(Provider& p, HCALL handle, std::size_t& line) {
  Call* call = p.CallByHandle(handle);
  // A call whose line has no open handle is reported as an invalid call handle, not as a closed
  // line.
  if (call == nullptr || p.lines[call->line].open_handle == 0) return LINEERR_INVALCALLHANDLE;
  // The line index is written only on success, so a caller must not read it after an error.
  line = call->line;
  return 0;
}

// A null or empty number is never dialable; otherwise every character must be a digit, a DTMF
// letter, a dial modifier or a formatting character such as space, dash, slash or parenthesis.
bool Dialable(const char* number) {
  if (number == nullptr || *number == '\0') return false;
  for (const char* c = number; *c != '\0'; ++c)
    if (std::strchr("0123456789*#ABCDabcd,!WwPpTt@$+ -()/", *c) == nullptr) return false;
  return true;
}

// The generation of digits or a tone ends after `duration`: LINE_GENERATE, unless the
// call changed state meanwhile (then it was cancelled).
void EndGeneration(Provider& p, Call& call, SimTime duration) {
  // The timer keeps the handle and epoch by value, not the Call reference, because the call may be
  // erased before the timer fires; then the lookup finds nothing and no message is posted.
  const HCALL handle = call.handle;
  const std::uint64_t epoch = call.epoch;
  p.clock.After(duration, [&p, handle, epoch] {
    Call* c = p.CallByHandle(handle);
    if (c == nullptr) return;
    // An unchanged epoch means the call kept its state for the whole duration, so the generation
    // is reported done; any change in between reports it cancelled.
    p.Post(c->line, handle, LINE_GENERATE, c->epoch == epoch ? LINEGENERATETERM_DONE : LINEGENERATETERM_CANCEL, 0, 0);
  });
}

}  // namespace

TAPISIM_API int32_t lineMakeCall(HLINE hLine, HCALL* lphCall, const char* lpszDestAddress, uint32_t,
                                 const LINECALLPARAMS* lpCallParams) {
  // The first step validates and writes the line index, which the second step receives to do the
  // work.
  return Request(
      "lineMakeCall",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        LineDevice* l = p.LineByHandle(hLine);
        if (l == nullptr) return LINEERR_INVALLINEHANDLE;
        if (lphCall == nullptr) return LINEERR_INVALPOINTER;
        line = static_cast<std::size_t>(l - p.lines.data());
        // A null address or a lone "," means going off hook without a number, so the call stops at
        // dial tone instead of being routed.
        const bool off_hook = lpszDestAddress == nullptr || std::strcmp(lpszDestAddress, ",") == 0;
        if (!off_hook && !Dialable(lpszDestAddress)) return LINEERR_INVALADDRESS;
        // Call parameters are optional, but when given their declared size must cover the whole
        // structure.
        if (lpCallParams != nullptr && lpCallParams->dwTotalSize < sizeof(LINECALLPARAMS))
          return LINEERR_STRUCTURETOOSMALL;
        return 0;
      },
      [&](Provider& p, std::size_t line) -> std::int32_t {
        Call& call = p.NewCall(line, Role::kOutgoing, "");
        // A zero or absent media mode falls back to interactive voice; the line's copy is what
        // STATUS reports as media=.
        const std::uint32_t media = lpCallParams != nullptr && lpCallParams->dwMediaMode != 0
                                        ? lpCallParams->dwMediaMode
                                        : static_cast<std::uint32_t>(LINEMEDIAMODE_INTERACTIVEVOICE);
        call.media_mode = media;
        p.lines[line].last_media_mode = media;
        *lphCall = call.handle;
        if (lpszDestAddress == nullptr || std::strcmp(lpszDestAddress, ",") == 0)
          p.SetState(call, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL);
        else
          p.Progress(call, lpszDestAddress);
        return 0;
      });
}

TAPISIM_API int32_t lineDial(HCALL hCall, const char* lpszDestAddress, uint32_t) {
  return Request(
      "lineDial",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = ValidCall(p, hCall, line); error != 0) return error;
        if (!Dialable(lpszDestAddress)) return LINEERR_INVALADDRESS;
        const std::uint32_t state = p.CallByHandle(hCall)->state;
        // Dialling is accepted only at dial tone, while dialling, or on a connected call.
        if (state != LINECALLSTATE_DIALTONE && state != LINECALLSTATE_DIALING && state != LINECALLSTATE_CONNECTED)
          return LINEERR_INVALCALLSTATE;
        return 0;
      },
      [&](Provider& p, std::size_t line) -> std::int32_t {
        Call& call = *p.CallByHandle(hCall);
        // On a connected call the digits only reach the capture log and the line's heard digits
        // (STATUS digits=); the call state does not change.
        if (call.state == LINECALLSTATE_CONNECTED) {
          // Dialling on a connected call sends the digits down the line.
          p.lines[line].audio->Log(std::string("digits ") + lpszDestAddress);
          p.lines[line].digits_heard += lpszDestAddress;
          return 0;
        }
        // Otherwise the call moves to DIALING and is routed toward the digits just given.
        p.SetState(call, LINECALLSTATE_DIALING);
        p.Progress(call, lpszDestAddress);
        return 0;
      });
}

TAPISIM_API int32_t lineAnswer(HCALL hCall, const char*, uint32_t) {
  return Request(
      "lineAnswer",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = ValidCall(p, hCall, line); error != 0) return error;
        const std::uint32_t state = p.CallByHandle(hCall)->state;
        // Only a call still offered or accepted can be answered; a connected or idle call gets
        // LINEERR_INVALCALLSTATE.
        return state == LINECALLSTATE_OFFERING || state == LINECALLSTATE_ACCEPTED ? 0 : LINEERR_INVALCALLSTATE;
      },
      [&](Provider& p, std::size_t) -> std::int32_t {
        p.SetState(*p.CallByHandle(hCall), LINECALLSTATE_CONNECTED);
        return 0;
      });
}

TAPISIM_API int32_t lineDrop(HCALL hCall, const char*, uint32_t) {
  return Request(
      "lineDrop",
      [&](Provider& p, std::size_t& line) { return ValidCall(p, hCall, line); },
      [&](Provider& p, std::size_t) -> std::int32_t {
        Call& call = *p.CallByHandle(hCall);
        // A conference ends with its parties.
        if (call.role == Role::kConference)
          for (auto& [handle, member] : p.calls)
            if (member.conference == hCall && member.state != LINECALLSTATE_IDLE) p.SetState(member, LINECALLSTATE_IDLE);
        // This must be decided before the call goes idle below, since that state change would make
        // the test false.
        const bool joining = call.role == Role::kConsult && call.conference != 0 &&
                             call.state != LINECALLSTATE_CONFERENCED && call.state != LINECALLSTATE_IDLE;
        if (call.state != LINECALLSTATE_IDLE) p.SetState(call, LINECALLSTATE_IDLE);
        // A party dropped before it joined: a conference already talking goes back to
        // talking with the parties it has.
        Call* conference = joining ? p.CallByHandle(call.conference) : nullptr;
        // The conference returns to CONNECTED only if it was waiting to add this party and still
        // has at least two members; with fewer it stays on hold.
        if (conference != nullptr && conference->state == LINECALLSTATE_ONHOLDPENDCONF &&
            ConferenceMembers(p, conference->handle) >= 2)
          p.SetState(*conference, LINECALLSTATE_CONNECTED);
        return 0;
      });
}

TAPISIM_API int32_t lineDeallocateCall(HCALL hCall) {
  // Unlike the requests above, this runs synchronously under the provider mutex and returns its
  // result directly.
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineDeallocateCall"); error != 0) return error;
  auto it = p.calls.find(hCall);
  if (it == p.calls.end()) return LINEERR_INVALCALLHANDLE;
  // The switch forgets the call: whatever it was doing ends without a message.
  p.calls.erase(it);
  return 0;
}

TAPISIM_API int32_t lineMonitorDigits(HCALL hCall, uint32_t dwDigitModes) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineMonitorDigits"); error != 0) return error;
  Call* call = p.CallByHandle(hCall);
  if (call == nullptr) return LINEERR_INVALCALLHANDLE;
  const std::uint32_t supported = p.lines[call->line].config.monitor_digit_modes;
  // The requested modes must be a subset of the line's configured modes; zero passes and turns
  // monitoring off.
  if ((dwDigitModes & ~supported) != 0) return LINEERR_INVALDIGITMODE;
  // Only DTMF or DTMFEND switch monitoring on; a pulse-only request leaves it off.
  call->monitoring = (dwDigitModes & (LINEDIGITMODE_DTMF | LINEDIGITMODE_DTMFEND)) != 0;
  return 0;
}

TAPISIM_API int32_t lineGenerateDigits(HCALL hCall, uint32_t dwDigitMode, const char* lpszDigits,
                                       uint32_t dwDuration) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineGenerateDigits"); error != 0) return error;
  Call* call = p.CallByHandle(hCall);
  if (call == nullptr) return LINEERR_INVALCALLHANDLE;
  if (dwDigitMode != LINEDIGITMODE_DTMF && dwDigitMode != LINEDIGITMODE_PULSE) return LINEERR_INVALDIGITMODE;
  if (lpszDigits == nullptr) return LINEERR_INVALPOINTER;
  const std::string digits = lpszDigits;
  // The accepted characters are narrower than for dialling: digits, DTMF letters and the comma
  // only. An empty string passes, is logged as "digits " and ends at once.
  if (digits.find_first_not_of("0123456789*#ABCDabcd,") != std::string::npos) return LINEERR_INVALDIGITS;
  LineDevice& line = p.lines[call->line];
  line.audio->Log("digits " + digits);
  line.digits_heard += digits;
  // Each digit sounds for the duration and is followed by as long a pause.
  const SimTime per_digit = 2 * static_cast<SimTime>(dwDuration == 0 ? 50 : dwDuration) * kMillisecond;
  EndGeneration(p, *call, per_digit * static_cast<SimTime>(digits.size()));
  return 0;
}

TAPISIM_API int32_t lineGenerateTone(HCALL hCall, uint32_t dwToneMode, uint32_t dwDuration, uint32_t dwNumTones,
                                     const LINEGENERATETONE* lpTones) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineGenerateTone"); error != 0) return error;
  Call* call = p.CallByHandle(hCall);
  if (call == nullptr) return LINEERR_INVALCALLHANDLE;
  LineDevice& line = p.lines[call->line];
  // Tone generation is refused on lines whose configuration does not enable it, before the mode is
  // checked.
  if (!line.config.tone_generation) return LINEERR_OPERATIONUNAVAIL;
  std::string tone;
  switch (dwToneMode) {
    case LINETONEMODE_BEEP: tone = "beep"; break;
    case LINETONEMODE_BILLING: tone = "billing"; break;
    case LINETONEMODE_BUSY: tone = "busy"; break;
    case LINETONEMODE_RINGBACK: tone = "ringback"; break;
    case LINETONEMODE_CUSTOM:
      if (lpTones == nullptr || dwNumTones == 0) return LINEERR_INVALTONELIST;
      // Custom frequencies are joined with '+', so 440 Hz and 480 Hz for 2000 ms are recorded as
      // "440+480/2000".
      tone = std::to_string(lpTones[0].dwFrequency);
      for (uint32_t i = 1; i < dwNumTones; ++i) {
        tone += '+';
        tone += std::to_string(lpTones[i].dwFrequency);
      }
      break;
    default: return LINEERR_INVALTONEMODE;
  }
  tone += '/';
  tone += std::to_string(dwDuration);
  line.audio->Log("tone " + tone);
  // The heard tones are kept comma-separated for STATUS tones=.
  if (!line.tones_heard.empty()) line.tones_heard += ",";
  line.tones_heard += tone;
  // A tone ends after exactly its duration, with no pause added; a duration of 0 ends it at once.
  EndGeneration(p, *call, static_cast<SimTime>(dwDuration) * kMillisecond);
  return 0;
}
