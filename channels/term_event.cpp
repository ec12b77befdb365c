// Termination events: arming, recording from any thread, polling, the synchronous
// wait in a nested loop of the control's thread, and asynchronous completion.
#include "channels/term_event.h"

#include <atomic>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "platform/window/window.h"

namespace qrvlx {

namespace {
// Stays null until SetRuntimeErrorText installs a function. DxAsyncWaitForCompletion loads it once
// per report and skips the lookup when it is null.
std::atomic<RuntimeErrorTextFn> g_error_text{nullptr};
}  // namespace

void SetRuntimeErrorText(RuntimeErrorTextFn fn) { g_error_text.store(fn); }

// Arms the line before a device operation starts. Clearing ReceivedTermEvent here keeps a poll
// from taking the previous operation's termination as this one's. An unknown line is ignored, and
// the call still returns 0.
Status PrepareTermEvent(LineOwner*, int line) {
  if (ScChan* c = Chan(line)) {
    c->WaitingForTermEvent.Store(1);
    c->ReceivedTermEvent.Store(0);
    c->TermEvent.Store(0);
    c->TermEventData.Store(0);
  }
  return 0;
}

// Leaves the same fields as PrepareTermEvent, except WaitingForTermEvent is 0.
// DxAsyncWaitForCompletion refuses a line whose waiting and received flags are both 0.
void ResetTermEvent(int line) {
  if (ScChan* c = Chan(line)) {
    c->WaitingForTermEvent.Store(0);
    c->ReceivedTermEvent.Store(0);
    c->TermEvent.Store(0);
    c->TermEventData.Store(0);
  }
}

// For an unknown line, nothing is recorded and no message is posted, so a loop waiting on it wakes
// only for other messages.
void SetTermEvent(int line, int event, int data) {
  ScChan* c = Chan(line);
  if (c == nullptr) return;
  c->TermEvent.Store(event);
  c->TermEventData.Store(data);
  // Received last: a poll that sees it also sees the event and its data.
  c->ReceivedTermEvent.Store(1);
  // hWnd is read once, so the window that gets the timer message is the one the log line names.
  const platform::HWND hwnd = c->hWnd;
  platform::PostMessage(hwnd, platform::WM_TIMER, kTimerId, 0);
  LogPrintf("Quorvl:PostMessage(0x%lx, 0x%x, 0x%x, 0) TermEvent.\n", static_cast<unsigned long>(hwnd),
            platform::WM_TIMER, kTimerId);
}

// Returns 1 for an unknown line, so a waiting loop ends instead of pumping forever. In
// asynchronous mode it returns 1 without touching the flags, which leaves a received event for
// DxAsyncWaitForCompletion. Otherwise it consumes the event: a second poll returns 0 until
// SetTermEvent runs again.
int PollTermEvent(LineOwner*, int line) {
  ScChan* c = Chan(line);
  if (c == nullptr) return 1;
  if (c->AsyncMode != 0) return 1;
  if (c->ReceivedTermEvent.Load() != 0) {
    c->ReceivedTermEvent.Store(0);
    c->WaitingForTermEvent.Store(0);
    return 1;
  }
  return 0;
}

WaitEnd AwaitTermEvent(int line) {
  const ScChan* armed = Chan(line);
  if (armed == nullptr) return WaitEnd::kTerminated;
  // The control that waits. Messages dispatched here run the application, which may
  // remove that control: its line is then released, and may even be taken by another
  // control, or the channel table freed with the last control.
  LineOwner* const waiter = armed->hCtl;
  // Each pass looks the record up again by line number, because the previous dispatch may have
  // freed the table or handed the line to another control. With a null waiter, the owner
  // comparison is skipped.
  for (;;) {
    ScChan* c = Chan(line);
    if (c == nullptr || (waiter != nullptr && c->hCtl != waiter)) return WaitEnd::kLineReleased;
    // A back end's own poll from its DxApi table takes precedence over the default one.
    const auto poll = c->DxApi.PollTermEvent != nullptr ? c->DxApi.PollTermEvent : &PollTermEvent;
    if (poll(c->hCtl, line) != 0) return WaitEnd::kTerminated;
    platform::MSG msg;
    // GetMessage gives 0 for the quit message and -1 on failure; both end the wait. The quit is
    // posted again for the outer loop. TermEvent is set to 20101, so IsErrorTermination then
    // reports the wait as an error with number 20101.
    if (platform::GetMessage(&msg, 0, 0, 0) <= 0) {
      platform::PostQuitMessage(static_cast<int>(msg.wParam));
      c->WaitingForTermEvent.Store(0);
      c->ReceivedTermEvent.Store(0);
      c->TermEvent.Store(kTermAppTerminated);
      c->TermEventData.Store(0);
      return WaitEnd::kQuit;
    }
    platform::TranslateMessage(&msg);
    platform::DispatchMessage(&msg);
  }
}

// Both kQuit and kLineReleased give false.
bool WaitForTermEvent(int line) { return AwaitTermEvent(line) == WaitEnd::kTerminated; }

// Event 20101 is an error for every TelephonyType and 137 for the three named ones; ISDN adds 2049
// and IP link adds -1. Example: an ISDN line with TermEvent 2049 and data 5 returns true with
// *errorNumber 5. On false, *errorNumber is left as it was.
bool IsErrorTermination(int line, int* errorNumber) {
  const ScChan* c = Chan(line);
  if (c == nullptr) return false;
  const int event = c->TermEvent.Load();
  bool error = event == kTermAppTerminated;
  switch (c->TelephonyType) {
    case kTelephonyWin32: error = error || event == kTermError; break;
    case kTelephonyIsdn: error = error || event == kTermError || event == kTermIsdnTaskFail; break;
    case kTelephonyIPLink: error = error || event == kTermError || event == kTermIPLinkFail; break;
    default: break;
  }
  if (error && errorNumber != nullptr)
    *errorNumber = event == kTermAppTerminated ? kTermAppTerminated : c->TermEventData.Load();
  return error;
}

// If the check fails, its status is returned and the mode is left unchanged; any nonzero `on`
// stores 1.
Status DxSetAsyncMode(LineOwner* control, int line, int on) {
  if (Status s = CheckVox(control, line)) return s;
  if (ScChan* c = Chan(line)) c->AsyncMode = on != 0 ? 1 : 0;
  return 0;
}

Status DxAsyncWaitForCompletion(LineOwner* control, int line) {
  CheckedDevice vox;
  if (Status s = CheckVox(control, line, &vox)) return s;
  ScChan* c = Chan(line);
  if (c->AsyncMode == 0) {
    return static_cast<Status>(ReportError(
        control, kErrAsyncMode, "AsyncWaitForCompletion() was called on line %d, but AsyncMode has not been set.", line));
  }
  // This is refused right after ResetTermEvent, when nothing has been armed and nothing has been
  // received.
  if (c->WaitingForTermEvent.Load() == 0 && c->ReceivedTermEvent.Load() == 0) {
    return static_cast<Status>(ReportError(
        control, kErrAsyncMode,
        "AsyncWaitForCompletion() was called on line %d, but no AsyncMode methed has been called.", line));
  }
  // Clearing AsyncMode makes PollTermEvent check the received flag instead of returning 1 at once.
  // After kLineReleased the function returns without setting the mode back, because the record may
  // now be another control's. After kQuit it falls through, and event 20101 is reported as a 20129
  // error with Error = 20101.
  c->AsyncMode = 0;
  if (AwaitTermEvent(line) == WaitEnd::kLineReleased) {
    return static_cast<Status>(
        ReportError(control, kTermAppTerminated, "The Application was terminated while an action was in progress."));
  }
  c->AsyncMode = 1;
  int error = 0;
  if (IsErrorTermination(line, &error)) {
    // With no text function installed, the message carries these empty strings for the text and
    // hint.
    const char* text = "";
    const char* hint = "";
    if (RuntimeErrorTextFn fn = g_error_text.load()) fn(line, error, &text, &hint);
    return static_cast<Status>(ReportError(
        control, kErrAsyncDialogic,
        "Dialogic API error was encountered on the last asynchronous method.  PhoneLine = %d, Dev = %d, Error = %d "
        "'%s'%s",
        line, vox.handle, error, text, hint));
  }
  return 0;
}

}  // namespace qrvlx
