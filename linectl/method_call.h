// One method call of the line control, the frame every method runs in: the refusal
// in asynchronous mode of a method that must run synchronously, the first log line,
// the opening check, the check after the optional arguments (so the first invalid
// argument is raised before anything reaches the line) and the last log line with
// the closing check.
#pragma once

#include <functional>

#include "channels/dxapi.h"

namespace qrvlx {

class CQrvlxCtrl;

class MethodCall {
 public:
  enum class Mode { kAnyMode, kSyncOnly };
  // How the last log line shows the status ("%ld", "%d" or not at all).
  enum class Returns { kLong, kInt, kNone };

  // Refuses asynchronous mode for kSyncOnly, then logs "@M Method:<name>()".
  MethodCall(CQrvlxCtrl& control, const char* name, Mode mode = Mode::kAnyMode);

  bool Logging() const;
  // The opening check.
  void Begin();
  // The check after the optional arguments.
  void ArgumentsDone();
  // Logs "@M Method:<name>() Returns <status>" (under `returnsName` when given) and
  // runs the closing check.
  Status Done(Status status, Returns form = Returns::kLong, const char* returnsName = nullptr);

  // The thin form: first log line, opening check, one operation, its status logged,
  // closing check; returns the operation's status.
  static long Thin(CQrvlxCtrl& control, const char* name, const std::function<long()>& operation);
  // Reports 20128 and raises it when the control is in asynchronous mode.
  static void RefuseAsync(CQrvlxCtrl& control, const char* name);

 private:
  CQrvlxCtrl& control_;
  const char* name_;
};

}  // namespace qrvlx
