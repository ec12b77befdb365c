// The device part of assigning a board line: voice channel, interface, board device.
#include "dialogic/devices.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/handlers.h"
#include "dialogic/iplink_layer.h"
#include "dialogic/isdn.h"
#include "dialogic/sc_route.h"
#include "dialogic/voice_setup.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// These error numbers are passed to ReportError. kErrOpen covers both a missing device name and a
// failed open call.
constexpr unsigned kErrOpen = 20070;
constexpr unsigned kErrOpenIsdn = 20072;
constexpr unsigned kErrNoInterface = 20073;
constexpr unsigned kErrHandler = 20123;
constexpr unsigned kErrEventMask = 20124;
constexpr unsigned kErrParm = 20120;

// The board parameter written at assignment, passed through as the runtime wants it.
constexpr unsigned long kBoardParm = 0x2080040EUL;
constexpr std::uint16_t kBoardParmValue = 6;

// This state is shared by every line in the process. A spare handle of 0 means none is held yet.
bool g_spare_wanted = false;
int g_spare_handle = 0;

// errno is captured before any other call can change it. After a failed open, callers pass the
// failed handle; after a failed spare open, they pass the line's device that did open, and
// ATDV_LASTERR is read from that device.
Status ReportOpenFailure(LineOwner* control, const char* function, const std::string& name,
                         int device_for_error) {
  const int err_no = errno;
  const long err = ATDV_LASTERR(device_for_error);
  return static_cast<Status>(qrvlx::ReportError(
      control, kErrOpen, "Dialogic API error %s(%s)=%ld '%s' errno=%d%s", function, name.c_str(),
      err, ATDV_ERRMSGP(device_for_error), err_no, DxHint(err)));
}

// Opens the spare handle once per process when the platform wants one.
bool OpenSpare(const std::string& name, bool dti) {
  // Returns success when no spare is wanted or one is already held, so the caller's assignment
  // goes on.
  if (!g_spare_wanted || g_spare_handle != 0) return true;
  const int h = dti ? dt_open(name.c_str(), 0) : dx_open(name.c_str(), 0);
  // On failure g_spare_handle stays 0, so the next device opened tries again to get the spare.
  if (h == -1) return false;
  g_spare_handle = h;
  return true;
}

// Each failure is only logged, so cleanup always walks the whole list and does not stop at the
// first error.
void RemoveHandlers(int device, const unsigned long* events, std::size_t count, EVTHDLRTYP fn) {
  for (std::size_t i = 0; i < count; ++i) {
    if (sr_dishdlr(device, events[i], fn) == -1)
      DebugOutputf("Quorvl:sr_dishdlr(%d, 0x%x) failed with %ld\n", device,
                   static_cast<unsigned>(events[i]), ATDV_LASTERR(device));
  }
}

void CloseDx(int device) {
  if (dx_close(device) == -1)
    DebugOutputf("Quorvl:dx_close(%d) failed with %ld\n", device, ATDV_LASTERR(device));
}

// Registers one handler for a list of events; on failure reports 20123 and removes
// the handlers already registered.
Status EnableHandlers(LineOwner* control, int device, const unsigned long* events,
                      std::size_t count, EVTHDLRTYP fn) {
  for (std::size_t i = 0; i < count; ++i) {
    // On a failure at index i, only entries 0 to i-1 are removed. For example, a failure at index
    // 2 removes entries 0 and 1, the two that did register.
    if (sr_enbhdlr(device, events[i], fn) == -1) {
      // errno and the device error are read before RemoveHandlers runs, so the report shows the
      // failing sr_enbhdlr rather than the cleanup calls.
      const int err_no = errno;
      const long err = ATDV_LASTERR(device);
      RemoveHandlers(device, events, i, fn);
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrHandler, "Dialogic API error sr_enbhdlr(%d, 0x%x, ...)=%ld '%s' errno=%d%s",
          device, static_cast<unsigned>(events[i]), err, ATDV_ERRMSGP(device), err_no,
          DxHint(err)));
    }
  }
  return 0;
}

// Callers call this straight after a failed dx_setevtmsk and before any cleanup, so ATDV_LASTERR
// still holds that failure.
Status ReportEventMask(LineOwner* control, int device, unsigned long mask) {
  const long err = ATDV_LASTERR(device);
  return static_cast<Status>(qrvlx::ReportError(
      control, kErrEventMask, "Dialogic API error dx_setevtmsk(%d, 0x%lx)=%ld '%s'%s", device, mask,
      err, ATDV_ERRMSGP(device), DxHint(err)));
}

}  // namespace

void SetSpareHandleWanted(bool on) { g_spare_wanted = on; }
// Returns 0 until a spare handle has been opened.
int SpareVoxHandle() { return g_spare_handle; }

// Board comes from the line's DEV_VOX entry and InterfaceType from its DEV_INTERFACES entry. When
// an entry is missing, that member stays empty or 0, and an InterfaceType of 0 makes both
// AssignDevices and UnAssignDevices skip the interface step.
LineDeviceNames DeviceNamesOfLine(int line) {
  const config::DeviceMap& map = config::TheDeviceMap();
  LineDeviceNames names;
  names.Voice = config::VoiceDeviceName(map, line);
  names.Interface = config::InterfaceDeviceName(map, line);
  if (const config::DeviceEntry* vox = config::FindDeviceEntry(map, line, config::DEV_VOX))
    names.Board = vox->DeviceName;
  if (const config::DeviceEntry* e = config::FindDeviceEntry(map, line, config::DEV_INTERFACES))
    names.InterfaceType = e->Type;
  return names;
}

Status OpenVox(LineOwner* control, int line, int voxLine) {
  if (voxLine == 0) voxLine = line;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // The old record is cleared before the open, so any failure below leaves VoiceDevice 0 and
  // VoxIndex -1. A device recorded earlier is not closed here.
  qrvlx::StoreDevice(ch.VoiceDevice, 0);
  ch.VoxIndex = -1;
  const std::string name = config::VoiceDeviceName(config::TheDeviceMap(), voxLine);
  if (name.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrOpen,
        "Cannot locate VOX interface associated with VOX = %d. Please check the [Devices] "
        "section in your QRVLX.INI file.",
        voxLine));
  const int device = dx_open(name.c_str(), 0);
  if (device == -1) return ReportOpenFailure(control, "dx_open", name, device);
  // The device is recorded as soon as it opens. Each failure path after this point closes it and
  // resets VoiceDevice to 0.
  qrvlx::StoreDevice(ch.VoiceDevice, device);
  ch.VoxIndex = voxLine;
  if (!OpenSpare(name, false)) {
    Status st = ReportOpenFailure(control, "dx_open", name, device);
    CloseDx(device);
    qrvlx::StoreDevice(ch.VoiceDevice, 0);
    return st;
  }
  if (Status st = EnableHandlers(control, device, kVoxEvents, std::size(kVoxEvents), VoxEventHandler)) {
    CloseDx(device);
    qrvlx::StoreDevice(ch.VoiceDevice, 0);
    return st;
  }
  // The event mask is set only after the handlers are registered. If it fails, the handlers are
  // removed before the device is closed.
  if (dx_setevtmsk(device, kEventMask) == -1) {
    Status st = ReportEventMask(control, device, kEventMask);
    RemoveHandlers(device, kVoxEvents, std::size(kVoxEvents), VoxEventHandler);
    CloseDx(device);
    qrvlx::StoreDevice(ch.VoiceDevice, 0);
    return st;
  }
  // If SetUpVoiceChannel fails, the device stays open and recorded in VoiceDevice, so CloseVox can
  // still release it.
  return SetUpVoiceChannel(control, line);
}

void CloseVox(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // VoiceDevice 0 means nothing is open, so a second call, or a call after a failed OpenVox, does
  // nothing.
  if (ch.VoiceDevice == 0) return;
  RemoveHandlers(ch.VoiceDevice, kVoxEvents, std::size(kVoxEvents), VoxEventHandler);
  CloseDx(ch.VoiceDevice);
  ch.VoxIndex = -1;
  qrvlx::StoreDevice(ch.VoiceDevice, 0);
}

Status OpenBoardDevice(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.BoardDevice = 0;
  const std::string name = DeviceNamesOfLine(line).Board;
  // A line with no voice entry is not an error: it is logged, 0 is returned, and BoardDevice stays
  // 0.
  if (name.empty()) {
    LogPrintf("No VOX Devices found for Phoneline #%d\n", line);
    return 0;
  }
  const int device = dx_open(name.c_str(), 0);
  if (device == -1) return ReportOpenFailure(control, "dx_open", name, device);
  // The device is recorded before dx_setparm, so if that call fails the device stays open in
  // BoardDevice. UnAssignDevices closes it there.
  ch.BoardDevice = device;
  std::uint16_t value = kBoardParmValue;  // board parameters travel in 16-bit cells
  if (dx_setparm(device, kBoardParm, &value) == -1) {
    const long err = ATDV_LASTERR(device);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrParm,
        "Dialogic API error dx_setparm(%d)=%ld '%s'%s. This is a board level parameter, is the "
        "board busy playing or recording?",
        device, err, ATDV_ERRMSGP(device), DxHint(err)));
  }
  return 0;
}

Status AssignLSI(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  qrvlx::StoreDevice(ch.LSIDevice, 0);
  const std::string name = DeviceNamesOfLine(line).Interface;
  if (name.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrOpen,
        "Cannot locate LSI interface associated with TrunkLine = %d. Please check the [Devices] "
        "section in your QRVLX.INI file.",
        line));
  const int device = dx_open(name.c_str(), 0);
  if (device == -1) return ReportOpenFailure(control, "dx_open", name, device);
  if (!OpenSpare(name, false)) {
    Status st = ReportOpenFailure(control, "dx_open", name, device);
    CloseDx(device);
    return st;
  }
  if (Status st = EnableHandlers(control, device, kLsiEvents, std::size(kLsiEvents), LsiEventHandler)) {
    CloseDx(device);
    return st;
  }
  if (dx_setevtmsk(device, kEventMask) == -1) {
    Status st = ReportEventMask(control, device, kEventMask);
    RemoveHandlers(device, kLsiEvents, std::size(kLsiEvents), LsiEventHandler);
    CloseDx(device);
    return st;
  }
  // LSIDevice is set only after the handlers and the event mask succeed. It is set before
  // SetRingsBeforeAnswer is called for the line and is cleared again if that call fails.
  qrvlx::StoreDevice(ch.LSIDevice, device);
  if (Status st = SetRingsBeforeAnswer(control, line, ch.RingsBeforeAnswer)) {
    RemoveHandlers(device, kLsiEvents, std::size(kLsiEvents), LsiEventHandler);
    CloseDx(device);
    qrvlx::StoreDevice(ch.LSIDevice, 0);
    return st;
  }
  return 0;
}

Status AssignDTI(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  qrvlx::StoreDevice(ch.DTIDevice, 0);
  const std::string name = DeviceNamesOfLine(line).Interface;
  if (name.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrOpen,
        "Cannot locate DTI interface associated with TrunkLine = %d. Please check the [Devices] "
        "section in your QRVLX.INI file.",
        line));
  const int device = dt_open(name.c_str(), 0);
  // The failure test here is any negative handle, not just -1.
  if (device < 0) return ReportOpenFailure(control, "dt_open", name, device);
  auto close = [device] {
    if (dt_close(device) == -1)
      DebugOutputf("Quorvl:dt_close(%d) failed with %ld\n", device, ATDV_LASTERR(device));
  };
  if (!OpenSpare(name, true)) {
    Status st = ReportOpenFailure(control, "dt_open", name, device);
    close();
    return st;
  }
  if (sr_enbhdlr(device, DTEV_SIG, DtiEventHandler) == -1) {
    const int err_no = errno;
    const long err = ATDV_LASTERR(device);
    Status st = static_cast<Status>(qrvlx::ReportError(
        control, kErrHandler, "Dialogic API error sr_enbhdlr(%d, DTEV_SIG, ...)=%ld '%s'%s errno=%d",
        device, err, ATDV_ERRMSGP(device), DxHint(err), err_no));
    close();
    return st;
  }
  auto remove_handler = [device] {
    if (sr_dishdlr(device, DTEV_SIG, DtiEventHandler) == -1)
      DebugOutputf("Quorvl:sr_dishdlr(%d, DTEV_SIG, ...) failed with %ld\n", device,
                   ATDV_LASTERR(device));
  };
  constexpr unsigned long kSigMask = 0x1FFF;
  // The mask is narrowed to the 16 bits that dt_setevtmsk is given, and 0x1FFF fits unchanged.
  if (dt_setevtmsk(device, DTG_SIGEVT, static_cast<unsigned short>(kSigMask), DTA_SETMSK) == -1) {
    const long err = ATDV_LASTERR(device);
    Status st = static_cast<Status>(qrvlx::ReportError(
        control, kErrEventMask,
        "Dialogic API error dt_setevtmsk(%d, DTG_SIGEVT, 0x%lx)=%ld '%s'%s", device, kSigMask, err,
        ATDV_ERRMSGP(device), DxHint(err)));
    remove_handler();
    close();
    return st;
  }
  if (dt_setidle(device, DTIS_DISABLE) == -1) {
    const long err = ATDV_LASTERR(device);
    Status st = static_cast<Status>(qrvlx::ReportError(
        control, kErrParm, "Dialogic API error dt_setidle(%d)=%ld '%s'%s", device, err,
        ATDV_ERRMSGP(device), DxHint(err)));
    // Setup is undone in reverse order: the signalling mask is reset to 0, then the handler is
    // removed, then the device is closed.
    if (dt_setevtmsk(device, DTG_SIGEVT, 0, DTA_SETMSK) == -1)
      DebugOutputf("Quorvl:dt_setevtmsk(%d, DTG_SIGEVT, 0, DTA_SETMSK) failed with %ld\n", device,
                   ATDV_LASTERR(device));
    remove_handler();
    close();
    return st;
  }
  // DTIDevice is recorded only once every step has succeeded, so every failure above leaves it 0.
  qrvlx::StoreDevice(ch.DTIDevice, device);
  return 0;
}

Status AssignISDN(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // The call defaults, the cleared handles and the protocol trace are all set before the name
  // check, so a line with no interface still gets them.
  SetMakeCallDefaults(line);
  qrvlx::StoreDevice(ch.ISDNDevice, 0);
  qrvlx::StoreDevice(ch.hCall, 0);
  qrvlx::StoreDevice(ch.hCallOffered, 0);
  StartIsdnProtocolTrace(line);
  const std::string name = DeviceNamesOfLine(line).Interface;
  if (name.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrNoInterface,
        "Cannot locate ISDN interface associated with TrunkLine = %d.Please check the [Devices] "
        "section in your QRVLX.INI file.",
        line));
  // Unlike the other interfaces, ISDN takes no spare handle and registers no handler here. The dt
  // device is recorded in DTIDevice before OpenIsdnCallControl, and it stays recorded if that call
  // fails.
  const int device = dt_open(name.c_str(), 0);
  if (device == -1)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrOpen, "Dialogic API error dt_open(%s)=%d", name.c_str(), errno));
  qrvlx::StoreDevice(ch.DTIDevice, device);
  return OpenIsdnCallControl(control, line, name.c_str());
}

Status AssignIPLink(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.hIPLinkDevice = 0;
  ch.bCallOffered.Store(0);
  ch.dwXmitSlot = -1;
  const std::string name = DeviceNamesOfLine(line).Interface;
  if (name.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrNoInterface,
        "Cannot locate IPLink interface associated with TrunkLine = %d. Please check the "
        "[Devices] section in your QRVLX.INI file.",
        line));
  const IpLinkLayer& ip = TheIpLinkLayer();
  int error = 0;
  // Any entry of the IPLink layer may be null. A missing Open is treated like a failed open and
  // reported with ENOSYS, and a device of 0 is the failure value here, not -1.
  const int device = ip.Open != nullptr ? ip.Open(name.c_str(), &error) : 0;
  if (device == 0)
    return static_cast<Status>(qrvlx::ReportError(control, kErrOpenIsdn, "Error in ip_Open(%s)=%d",
                                                  name.c_str(), ip.Open != nullptr ? error : ENOSYS));
  // Closes the device again after a failed step; `st` is the step's reported error.
  auto fail = [&](Status st) {
    if (ip.Close == nullptr || ip.Close(device) != 0) DebugOutputf("Quorvl:ip_Close(0x%x) failed.\n", device);
    ch.hIPLinkDevice = 0;
    ch.bCallOffered.Store(0);
    ch.dwXmitSlot = -1;
    return st;
  };
  // The device is recorded before the later steps, and fail resets it to 0 together with the other
  // IPLink fields.
  ch.hIPLinkDevice = device;
  long slot = -1;
  if (ip.GetXmitTimeslot == nullptr || ip.GetXmitTimeslot(device, &slot, &error) != 0)
    return fail(static_cast<Status>(qrvlx::ReportError(
        control, kErrHandler, "Error in ip_GetXmitTimeslot(%d)=%d", device, error)));
  // The timeslot is narrowed to 32 bits. It keeps -1 until ip_GetXmitTimeslot succeeds.
  ch.dwXmitSlot = static_cast<std::int32_t>(slot);
  if (ip.EnableCalls == nullptr || ip.EnableCalls(device, &error) != 0)
    return fail(static_cast<Status>(
        qrvlx::ReportError(control, kErrHandler, "Error in ip_EnableCalls(%d)=%d", device, error)));
  return 0;
}

// The order is: voice channel (only with AutoRoute), then the interface by type, then the board
// device, then the default route. A failure returns at once without closing the earlier steps.
Status AssignDevices(LineOwner* control, int line) {
  const LineDeviceNames names = DeviceNamesOfLine(line);
  const bool auto_route = g_Control.AutoRoute != 0;
  if (auto_route) {
    if (Status st = OpenVox(control, line)) return st;
  }
  Status st = 0;
  switch (names.InterfaceType) {
    case config::DEV_LSI: st = AssignLSI(control, line); break;
    case config::DEV_DTI: st = AssignDTI(control, line); break;
    case config::DEV_ISDN: st = AssignISDN(control, line); break;
    case config::DEV_IPLINK: st = AssignIPLink(control, line); break;
    // An unknown or 0 InterfaceType opens no interface but still goes on to the board device.
    default: break;
  }
  if (st != 0) return st;
  if (names.InterfaceType != config::DEV_IPLINK) {
    if (Status b = OpenBoardDevice(control, line)) return b;
  }
  if (auto_route) {
    // The default route runs last, when both the voice channel and the interface are open.
    if (Status r = DefaultRoute(control, line)) return r;
  }
  // The line starts idle, not armed: armed with no operation running, an asynchronous
  // wait would never end.
  qrvlx::ResetTermEvent(line);
  return 0;
}

// Undoes AssignDevices in reverse order: the interface by type, then the board device, then the
// voice channel. Each handle is reset to 0 even when nothing was open.
void UnAssignDevices(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const LineDeviceNames names = DeviceNamesOfLine(line);
  switch (names.InterfaceType) {
    case config::DEV_LSI:
      if (ch.LSIDevice != 0) {
        RemoveHandlers(ch.LSIDevice, kLsiEvents, std::size(kLsiEvents), LsiEventHandler);
        CloseDx(ch.LSIDevice);
      }
      qrvlx::StoreDevice(ch.LSIDevice, 0);
      break;
    case config::DEV_ISDN:
      UnAssignIsdn(line);
      break;
    case config::DEV_DTI:
      DebugOutputf("Quorvl:UnAssign DTI first\n");
      if (ch.DTIDevice != 0) {
        const int device = ch.DTIDevice;
        if (sr_dishdlr(device, DTEV_SIG, DtiEventHandler) == -1)
          DebugOutputf("Quorvl:sr_dishdlr(%d, DTEV_SIG, ...) failed with %ld\n", device,
                       ATDV_LASTERR(device));
        if (dt_setevtmsk(device, DTG_SIGEVT, 0, DTA_SETMSK) == -1)
          DebugOutputf("Quorvl:dt_setevtmsk(%d, DTG_SIGEVT, 0, DTA_SETMSK) failed with %ld\n",
                       device, ATDV_LASTERR(device));
        if (dt_close(device) == -1)
          DebugOutputf("Quorvl:dt_close(%d) failed with %ld\n", device, ATDV_LASTERR(device));
      }
      qrvlx::StoreDevice(ch.DTIDevice, 0);
      break;
    case config::DEV_IPLINK:
      DebugOutputf("Quorvl:UnAssign IPLink\n");
      if (ch.hIPLinkDevice != 0) {
        const IpLinkLayer& ip = TheIpLinkLayer();
        // The call is dropped only when no offered call is pending and the line's HookState shows
        // off hook.
        if (ip.DropCall != nullptr && ch.bCallOffered.Load() == 0 && ch.HookState.Load() != 0)
          ip.DropCall(ch.hIPLinkDevice, 0);
        if (ip.Close == nullptr || ip.Close(ch.hIPLinkDevice) != 0)
          DebugOutputf("Quorvl:ip_Close(0x%x) failed.\n", ch.hIPLinkDevice);
      }
      ch.hIPLinkDevice = 0;
      ch.bCallOffered.Store(0);
      ch.dwXmitSlot = -1;
      ch.HookState.Store(0);
      break;
    default:
      break;
  }
  // BoardDevice is set by OpenBoardDevice; for IPLink lines it stays 0, so nothing is closed.
  if (ch.BoardDevice != 0) CloseDx(ch.BoardDevice);
  ch.BoardDevice = 0;
  CloseVox(line);
}

}  // namespace dialogic
