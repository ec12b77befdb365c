// The switching methods: connecting two lines' callers and recording both parties.
#include <string>
#include <vector>

#include "channels/dxapi.h"
#include "channels/line_owner.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"
#include "linectl/voice_args.h"

namespace qrvlx {

using platform::Variant;

namespace {

// The bus time slots to record: an integer array, or one number.
std::vector<std::int32_t> ConvertTimeSlots(LineOwner* control, const Variant& value) {
  // A defaulted argument means no time slots and reports no error.
  if (voice::IsDefaulted(value)) return {};
  auto slots = value.ToLongArray();
  if (slots) return *slots;
  // Any value that ToLongArray cannot convert is reported as kErrArgType and yields an empty list.
  // RecordCallers is then still reached with no slots.
  ReportError(control, voice::kErrArgType, "You must use an INTEGER ARRAY Data Type when specifying ConnectionTimeSlots.");
  return {};
}

}  // namespace

void CtrlMembers::AddSwitching(CQrvlxCtrl& c) {
  // The property is updated before Begin and before the back-end call, so it keeps the new line
  // whatever status the connection returns. Omitting the argument keeps the current value. The
  // value is cut to 16 bits, so 70000 becomes 4464.
  Method(c, dispid::kConnectCallers, "ConnectCallers", Optional(1), [&c](std::span<Variant> a) {
    // The argument becomes the ConnectionLine property, which DisconnectCallers uses.
    c.connectionLine_ = static_cast<std::int16_t>(Num(a[0], c.connectionLine_));
    MethodCall call(c, "ConnectCallers");
    if (call.Logging()) LogPrintf("@M  ConnectionLine:%d\n", c.connectionLine_);
    call.Begin();
    call.Done(c.Api().ConnectCallers(&c, c.Line(), c.connectionLine_), MethodCall::Returns::kInt);
    return Variant();
  });
  Method(c, dispid::kDisconnectCallers, "DisconnectCallers", {}, [&c](std::span<Variant>) {
    MethodCall call(c, "DisconnectCallers");
    call.Begin();
    // Takes no argument; it disconnects from whatever connectionLine_ the last ConnectCallers or
    // the ConnectionLine property left.
    call.Done(c.Api().DisconnectCallers(&c, c.Line(), c.connectionLine_), MethodCall::Returns::kInt);
    return Variant();
  });
  Method(c, dispid::kRecordCallers, "RecordCallers", Optional(7), [&c](std::span<Variant> a) {
    MethodCall call(c, "RecordCallers");
    // Omitted arguments fall back on the control's fileName_, maxSecs_, maxSilence_ and
    // voxFileType_. These plain fallbacks are read before Begin.
    const std::string file = Str(a[1], c.fileName_);
    const int maxSecs = static_cast<int>(Num(a[2], c.maxSecs_));
    const int maxSilence = static_cast<int>(Num(a[3], c.maxSilence_));
    const int voxType = static_cast<int>(Num(a[4], c.voxFileType_));
    call.Begin();
    // The conversions that can report errors run after Begin, in a fixed order: slots, then stop
    // tones, then append.
    const std::vector<std::int32_t> slots = ConvertTimeSlots(&c, a[0]);
    const voice::StopTones stop = voice::ConvertStopTones(&c, a[5], false);
    const long append = voice::ConvertAppend(&c, a[6], false);
    if (call.Logging()) {
      LogPrintf("@M     PhoneLineFrom  :%d\n", c.Line());
      LogPrintf("@M     FileName       :%s\n", file.c_str());
      LogPrintf("@M     MaxSecs        :%d\n", maxSecs);
      LogPrintf("@M     MaxSilence     :%d\n", maxSilence);
      LogPrintf("@M     VoxType        :%d\n", voxType);
      LogPrintf("@M     StopTones      :%s\n", stop.text.c_str());
      LogPrintf("@M     StopToneSelect :%d\n", stop.selection);
      LogPrintf("@M     Append         :%ld\n", append);
      for (std::int32_t slot : slots) LogPrintf("@M     TimeSlot       : %d\n", slot);
    }
    call.ArgumentsDone();
    const Status st =
        c.Api().RecordCallers(&c, c.Line(), slots, file.c_str(), maxSecs, maxSilence, voxType, stop.text.c_str(),
                              static_cast<int>(append));
    // Unlike the other switching methods, RecordCallers hands Done's result back to the caller as
    // a 32-bit Long.
    return Long(call.Done(st, MethodCall::Returns::kInt));
  });
}

}  // namespace qrvlx
