// The frame of every line-control method: refusal, log lines and checks.
#include "linectl/method_call.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "channels/line_checks.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/qrvlx_ctrl.h"

namespace qrvlx {

namespace {

// The asynchronous-mode refusals of these methods end without a line end; the others
// carry one, so their log entry is followed by an empty line.
constexpr std::array<std::string_view, 3> kRefusalsWithoutLineEnd = {"OffHook", "OnHook", "PlayVoxCtl"};

}  // namespace

// RefuseAsync runs first, so when it raises the pending error, the "@M Method" line is never
// written for the refused call.
MethodCall::MethodCall(CQrvlxCtrl& control, const char* name, Mode mode) : control_(control), name_(name) {
  if (mode == Mode::kSyncOnly) RefuseAsync(control, name);
  if (Logging()) LogPrintf("@M Method:%s()\n", name);
}

// Logs whenever log_ is non-zero, a lower level than the above-1 level that ProcessMail's detailed
// lines need.
bool MethodCall::Logging() const { return control_.log_ != 0; }

void MethodCall::Begin() { control_.BeginMethod(); }

void MethodCall::ArgumentsDone() { control_.EndMethod(); }

// returnsName changes only the name shown in the log line. EndMethod runs whether or not logging
// is on, and the status is returned unchanged.
Status MethodCall::Done(Status status, Returns form, const char* returnsName) {
  const char* name = returnsName != nullptr ? returnsName : name_;
  if (Logging() && form == Returns::kLong) LogPrintf("@M Method:%s() Returns %ld\n", name, static_cast<long>(status));
  if (Logging() && form == Returns::kInt) LogPrintf("@M Method:%s() Returns %d\n", name, static_cast<int>(status));
  if (Logging() && form == Returns::kNone) LogPrintf("@M Method:%s() Returns\n", name);
  control_.EndMethod();
  return status;
}

// The thin form has no ArgumentsDone step: one BeginMethod runs before the operation and one
// EndMethod after it, and the status is always logged with %ld.
long MethodCall::Thin(CQrvlxCtrl& control, const char* name, const std::function<long()>& operation) {
  MethodCall call(control, name);
  call.Begin();
  const long status = operation();
  if (call.Logging()) LogPrintf("@M Method:%s() Returns %ld\n", name, status);
  control.EndMethod();
  return status;
}

void MethodCall::RefuseAsync(CQrvlxCtrl& control, const char* name) {
  // Outside asynchronous mode nothing is reported or raised, and the call goes on.
  if (!control.asyncMode_) return;
  // The three listed names, for example "OffHook", get the message without a trailing newline; any
  // other name gets one.
  if (std::ranges::find(kRefusalsWithoutLineEnd, std::string_view(name)) != kRefusalsWithoutLineEnd.end())
    ReportError(&control, kErrAsyncMode, "The %s method is not supported in Asynchronous mode. Line = %d", name,
                control.Line());
  else
    ReportError(&control, kErrAsyncMode, "The %s method is not supported in Asynchronous mode. Line = %d\n", name,
                control.Line());
  // Raises the error that ReportError has just left pending, so a refused method ends here.
  control.RaiseIfPending();
}

}  // namespace qrvlx
