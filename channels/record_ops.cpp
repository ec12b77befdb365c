// The operations that only read or write the line's own record.
#include "channels/record_ops.h"

#include "channels/scchan.h"
#include "channels/term_event.h"

namespace qrvlx {

namespace {
// Termination-reason bits of a play.
constexpr int kTmEod = 0x200;
// Both masks are tested with a bitwise AND, so a play with any one of these bits set counts as a
// match.
constexpr int kTmDigits = 0x41;
}  // namespace

// Each operation looks up the record with Chan. When there is no record (no table, or the index is
// out of range) it answers 0, "" or nullptr. The control argument is ignored, so every operation
// fits a table slot with the common signature.
int RecIsHangupDetected(LineOwner*, int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->HangupDetected.Load() : 0;
}

// Both conditions must hold. A play whose data has both the end bit and a digit bit answers true
// here and in RecPlayStoppedByDigit.
int RecPlayReachedEnd(LineOwner*, int line) {
  const ScChan* c = Chan(line);
  return c != nullptr && c->TermEvent.Load() == kTermPlay && (c->TermEventData.Load() & kTmEod) != 0;
}

int RecPlayStoppedByDigit(LineOwner*, int line) {
  const ScChan* c = Chan(line);
  return c != nullptr && c->TermEvent.Load() == kTermPlay && (c->TermEventData.Load() & kTmDigits) != 0;
}

int RecIsHangupErrorPending(LineOwner*, int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->HangupErrorPending.Load() : 0;
}

// Read-and-clear: it returns the flag and resets it to 0, so a second call answers 0 until
// something sets the flag again.
int RecTakeAbortPending(LineOwner*, int line) {
  ScChan* c = Chan(line);
  if (c == nullptr) return 0;
  const int pending = c->AbortPending;
  c->AbortPending = 0;
  return pending;
}

// The pointer is into the record, not a copy. A missing record gives an empty literal.
const char* RecGetDigitBuffer(LineOwner*, int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->DigitBuffer.dg_value : "";
}

Status RecClearAbortPending(LineOwner*, int line) {
  if (ScChan* c = Chan(line)) c->AbortPending = 0;
  return 0;
}

Status RecClearHangupErrorPending(LineOwner*, int line) {
  if (ScChan* c = Chan(line)) c->HangupErrorPending.Store(0);
  return 0;
}

// Clears both hang-up flags, whereas RecClearHangupErrorPending leaves HangupDetected set.
Status RecClearHangup(LineOwner*, int line) {
  if (ScChan* c = Chan(line)) {
    c->HangupErrorPending.Store(0);
    c->HangupDetected.Store(0);
  }
  return 0;
}

LineOwner* RecGetOwner(LineOwner*, int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->hCtl : nullptr;
}

std::uint8_t* RecGetPhraseBuffer(LineOwner*, int line) {
  ScChan* c = Chan(line);
  return c != nullptr ? c->PhraseBuffer.get() : nullptr;
}

std::uint8_t* RecGetPhraseAuxBuffer(LineOwner*, int line) {
  ScChan* c = Chan(line);
  return c != nullptr ? c->PhraseAuxBuffer.get() : nullptr;
}

// Any nonzero `on` is stored as 1.
Status RecEnableAudioEvents(LineOwner*, int line, int on) {
  if (ScChan* c = Chan(line)) c->AudioEventEnabled = on != 0;
  return 0;
}

Status RecSetRingsBeforeAnswer(LineOwner*, int line, int rings) {
  if (ScChan* c = Chan(line)) c->RingsBeforeAnswer = rings;
  return 0;
}

// A null offHook is allowed: nothing is written and 0 is still returned.
Status RecGetHookState(LineOwner*, int line, int* offHook) {
  const ScChan* c = Chan(line);
  if (offHook != nullptr) *offHook = c != nullptr ? c->HookState.Load() : 0;
  return 0;
}

Status RecEnableTelephonyEvents(LineOwner*, int line, int on) {
  if (ScChan* c = Chan(line)) c->TelephonyEventsEnabled = on != 0;
  return 0;
}

// Ignores its arguments and always succeeds.
Status DoNothing(LineOwner*, int) { return 0; }

}  // namespace qrvlx
