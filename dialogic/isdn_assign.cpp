// The ISDN part of assigning and unassigning a line: the call-setup block's defaults,
// the process's protocol trace, the line device with its handler and first wait.
#include <cerrno>
#include <cstring>
#include <string>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/isdn.h"
#include "platform/kernel/root.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Error codes reported when the line device cannot be opened or its handler cannot be enabled.
constexpr unsigned kErrOpenIsdn = 20072;
constexpr unsigned kErrHandler = 20123;

// The line device of the protocol trace, one per process; 0 when none.
LINEDEV g_trace_device = 0;

// The trace file is written in LogDir when that is set and non-empty, otherwise in the machine
// root, for example "<LogDir>/ISDN.LOG".
std::string TraceFileName() {
  const char* dir = g_Control.LogDir;
  const std::string folder = dir != nullptr && dir[0] != '\0' ? std::string(dir) : platform::MachineRoot().string();
  return folder + "/ISDN.LOG";
}

}  // namespace

// The trace starts only with LogForce and while no trace device exists. A line without an ISDN
// entry, a failed open or a failed trace start leaves g_trace_device at 0, with the device closed
// in the last case, so a later line may try again.
void StartIsdnProtocolTrace(int line) {
  if (g_Control.LogForce == 0 || g_trace_device != 0) return;
  const config::DeviceEntry* entry = config::FindDeviceEntry(config::TheDeviceMap(), line, config::DEV_ISDN);
  if (entry == nullptr) return;
  LINEDEV device = 0;
  if (cc_Open(&device, entry->DeviceName, 0) == -1) return;
  if (cc_StartTrace(device, TraceFileName().c_str()) == -1) {
    cc_Close(device);
    return;
  }
  g_trace_device = device;
}

namespace {

// Resetting to 0 lets a later assignment start a new trace. Any ISDN unassignment stops it, even
// while other ISDN lines remain.
void StopProtocolTrace() {
  if (g_trace_device == 0) return;
  cc_StopTrace(g_trace_device);
  cc_Close(g_trace_device);
  g_trace_device = 0;
}

// Falls back to "<Null>" when the runtime has no message for the cause.
const char* ResultText(LINEDEV device, int cause) {
  char* text = nullptr;
  return cc_ResultMsg(device, cause, &text) == 0 && text != nullptr ? text : "<Null>";
}

}  // namespace

// The block starts zeroed and the listed fields are then set. The static_assert keeps the line's
// raw MakeCallBlock storage the same size as the block, so memcpy fills it exactly; cc_MakeCall
// later reads that storage back as a MAKECALL_BLK.
void SetMakeCallDefaults(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  MAKECALL_BLK block{};
  block.BC_xfer_cap = 0;
  block.BC_xfer_mode = 0;
  block.BC_xfer_rate = 16;
  block.usrinfo_layer1_protocol = 255;
  block.usr_rate = 255;
  block.destination_number_type = 2;
  block.destination_number_plan = 2;
  block.destination_sub_number_type = 255;
  block.destination_sub_number_plan = 0;
  block.origination_number_type = 255;
  block.origination_number_plan = 255;
  block.origination_sub_number_type = 255;
  block.origination_sub_number_plan = 0;
  block.facility_feature_service = 1;
  block.facility_coding_value = 1;
  static_assert(sizeof block == sizeof ch.MakeCallBlock);
  std::memcpy(ch.MakeCallBlock, &block, sizeof block);
}

Status OpenIsdnCallControl(LineOwner* control, int line, const char* name) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  LINEDEV device = 0;
  if (cc_Open(&device, name, 0) == -1)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrOpenIsdn,
        "Dialogic API error cc_open(%s)= failed. Please check that the Dialogic Drivers are "
        "installed and running with a valid ISDN Protocol.",
        name));
  // If the handler cannot be enabled, errno and the device's last error are captured before
  // cc_Close can change them. The device is then closed, so a failed assignment leaves no line
  // device open and ISDNDevice unset.
  if (sr_enbhdlr(static_cast<int>(device), EV_ANYEVT, ISDNEventHandler) == -1) {
    const int err_no = errno;
    const long err = ATDV_LASTERR(static_cast<int>(device));
    cc_Close(device);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrHandler, "Dialogic API error sr_enbhdlr(%d, EV_ANYEVT, ISDNEventHandler)=%ld '%s'%s errno=%d",
        static_cast<int>(device), err, ATDV_ERRMSGP(static_cast<int>(device)), DxHint(err), err_no));
  }
  // The device is stored only after its handler is enabled, so every failure path above leaves the
  // line's device at 0.
  qrvlx::StoreDevice(ch.ISDNDevice, static_cast<std::int32_t>(device));
  CRN crn = 0;
  // A failed first wait for a call is only logged; the assignment still returns 0.
  if (cc_WaitCall(device, &crn, nullptr, 0, EV_ASYNC) == -1) {
    const int cause = cc_CauseValue(device);
    LogPrintf("cc_WaitCall()  cc_CauseValue()=0x%lx\n", static_cast<unsigned long>(cause));
    LogPrintf("cc_WaitCall()  cc_ResultMsg( )='%s'\n", ResultText(device, cause));
  }
  return 0;
}

// An active call is dropped synchronously with normal clearing and released even if the drop
// failed, then both call references are cleared. The handler is disabled before the time slot and
// the line device close. A handle of 0 skips its step, and failures are only logged.
void UnAssignIsdn(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  DebugOutputf("Quorvl:UnAssign ISDN\n");
  const int device = qrvlx::LoadDevice(ch.ISDNDevice);
  if (const CRN call = qrvlx::LoadDevice(ch.hCall); call != 0) {
    if (cc_DropCall(call, CC_CAUSE_NORMAL_CLEARING, EV_SYNC) == -1)
      DebugOutputf("Quorvl:cc_DropCall(0x%x,...) failed with error %ld '%s'\n", static_cast<unsigned>(call),
                   ATDV_LASTERR(device), ATDV_ERRMSGP(device));
    cc_ReleaseCall(call);
  }
  qrvlx::StoreDevice(ch.hCall, 0);
  qrvlx::StoreDevice(ch.hCallOffered, 0);
  if (device != 0 && sr_dishdlr(device, EV_ANYEVT, ISDNEventHandler) == -1)
    DebugOutputf("Quorvl:sr_dishdlr(%d, EV_ANYEVT, ISDNEventHandler) failed with %ld\n", device, ATDV_LASTERR(device));
  if (const int slot = ch.DTIDevice; slot != 0 && dt_close(slot) == -1)
    DebugOutputf("Quorvl:dt_close(%d) failed with %ld\n", slot, ATDV_LASTERR(slot));
  qrvlx::StoreDevice(ch.DTIDevice, 0);
  StopProtocolTrace();
  if (device != 0 && cc_Close(device) == -1) DebugOutputf("Quorvl:cc_close(%d) failed.\n", device);
  qrvlx::StoreDevice(ch.ISDNDevice, 0);
}

}  // namespace dialogic
