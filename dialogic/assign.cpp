// Assign and UnAssign of a board line: the machine-wide locks, the record, the devices
// and the line's async-request slot.
#include <memory>
#include <string>

#include "channels/async_slot.h"
#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/named_mutex.h"
#include "dialogic/devices.h"
#include "dialogic/dialogic.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

Status Assign(LineOwner* control, int line) {
  if (line == 0) return 0;
  if (qrvlx::NrScChannels == 0)
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kErrNoBoards, "%s", qrvlx::kNoBoardsText));
  qrvlx::ScChan* rec = qrvlx::Chan(line);
  if (rec == nullptr || line > qrvlx::MaxScChannels)
    return static_cast<Status>(
        qrvlx::ReportError(control, qrvlx::kErrInvalidLine, "Invalid PhoneLine=%d", line));

  NamedMutex assign_lock(qrvlx::kAssignMutexName, NamedMutex::kWait, true);
  UnAssign(control, line);

  const LineDeviceNames names = DeviceNamesOfLine(line);
  if (names.Interface.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, qrvlx::kErrNoDeviceId,
        "No Interface was found for assigned PhoneLine=%d. Check the [Devices] section of "
        "QRVLX.INI to ensure that this PhoneLine is properly mapped to a Device.",
        line));

  // The port lock is recursive for its owning thread, so a second control of this
  // process would obtain it again: the record's owner refuses that case.
  auto port = std::make_unique<NamedMutex>(qrvlx::PortMutexName(line).c_str(), NamedMutex::kTry, true);
  if (!port->IsOwned() || (rec->hCtl != nullptr && rec->hCtl != control)) {
    if (!port->IsOwned()) port.reset();
    else port->Release(), port.reset();
    return static_cast<Status>(qrvlx::ReportError(
        control, qrvlx::kErrAnotherHasLine, "Another Quorvel already has PhoneLine %d (%s) assigned.", line,
        names.Interface.c_str()));
  }
  rec->PortMutex = std::move(port);
  // A hang-up seen by the line's previous owner is that owner's business: the new owner
  // starts without one, or its first method would fail with "Caller hung up.". No event
  // handler runs for the line here (its devices are opened below).
  rec->HangupErrorPending.Store(0);
  rec->HangupDetected.Store(0);
  rec->hWnd = control != nullptr ? control->Window() : 0;
  rec->hCtl = control;
  rec->LogLevel = static_cast<std::int16_t>(control != nullptr ? control->LogLevel() : 0);
  rec->VoxIndex = -1;
  qrvlx::StoreDevice(rec->VoiceDevice, 0);
  if (Status st = AssignDevices(control, line)) return st;
  qrvlx::CreateLineAsyncSlot(line);
  return 0;
}

Status UnAssign(LineOwner* control, int /*line*/) {
  for (int line = 1; line <= qrvlx::MaxScChannels; ++line) {
    qrvlx::ScChan* rec = qrvlx::Chan(line);
    if (rec == nullptr) break;
    if (rec->hCtl != control || control == nullptr) continue;
    LogPrintf("Quorvl:UnAssign(0x%lx, PhoneLine=%d)\n",
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(control)), line);
    UnAssignDevices(line);
    rec->hCtl = nullptr;
    qrvlx::CloseLineAsyncSlot(line);
    rec->PortMutex.reset();
  }
  return 0;
}

}  // namespace dialogic
