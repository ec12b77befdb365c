// ConnectCallers and DisconnectCallers: two callers hear each other over the SC bus,
// and each is put back on its voice channel (or on silence) afterwards.
#include <cerrno>
#include <string>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/devices.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/sc_route.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Error numbers the reports carry: bad line number, interface open, voice open, no voice device,
// bus type and routing.
constexpr unsigned kErrInvalidLine = 20061;
constexpr unsigned kErrOpen = 20070;
constexpr unsigned kErrVoxOpen = 20072;
constexpr unsigned kErrNoVox = 20073;
constexpr unsigned kErrBus = 20103;
constexpr unsigned kErrRoute = 20126;

// Returns the bus of the line's interface entry in the device map, or 0 when the line has none;
// CheckPair treats 0 as neither SC nor PEB, so such a line is reported as mixed bus types.
int BusOf(int line) {
  const config::DeviceEntry* e = config::FindDeviceEntry(config::TheDeviceMap(), line, config::DEV_INTERFACES);
  return e != nullptr ? e->Bus : 0;
}

// A line's interface, opened for the length of a connection: its transmit slot and
// listening. IPLink interfaces are the line's open device.
class Interface {
 public:
  // Nothing is opened until Open; the destructor closes, so every early return in ConnectCallers
  // releases what was opened.
  Interface(LineOwner* control, int line) : control_(control), line_(line) {}
  ~Interface() { Close(); }
  // Copies are forbidden so that a handle is closed by one object only.
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  // Opens the interface and reads its slot; the reported error or 0.
  Status Open() {
    const LineDeviceNames names = DeviceNamesOfLine(line_);
    type_ = names.InterfaceType;
    name_ = names.Interface;
    // An empty interface name means the device map has no interface for the line: error 20070.
    if (name_.empty())
      return static_cast<Status>(
          qrvlx::ReportError(control_, kErrOpen, "Cannot locate trunk interface associated with Port = %d.", line_));
    // An IPLink line opens nothing: its slot comes from the channel's recorded transmit slot, and
    // handle_ stays 0 so Close does nothing.
    if (type_ == config::DEV_IPLINK) {
      slot_ = TrunkTransmitSlot(control_, line_);
      return 0;
    }
    const bool digital = Digital();
    // DTI and ISDN interfaces use the dt_ calls and analog ones the dx_ and ag_ calls; errno is
    // saved at once, before reporting can change it.
    handle_ = digital ? dt_open(name_.c_str(), 0) : dx_open(name_.c_str(), 0);
    if (handle_ == -1) {
      const int err_no = errno;
      // The handle is reset to 0 so that the destructor's Close skips a device that never opened.
      handle_ = 0;
      if (digital)
        return static_cast<Status>(
            qrvlx::ReportError(control_, kErrOpen, "Dialogic API error dt_open(%s)=%d", name_.c_str(), err_no));
      return static_cast<Status>(qrvlx::ReportError(control_, kErrOpen, "Dialogic API error dx_open(%s)=%d dx_errno=%d",
                                                    name_.c_str(), -1, err_no));
    }
    // If reading the transmit slot fails, slot_ stays -1 and Open still returns 0, so Slot() gives
    // -1 to the other side's Listen.
    long slot = -1;
    SC_TSINFO info{1, &slot};
    if ((digital ? dt_getxmitslot(handle_, &info) : ag_getxmitslot(handle_, &info)) != -1) slot_ = slot;
    return 0;
  }

  // Listens to `slot`; false on failure.
  bool Listen(long slot) {
    // IPLink listens through the trunk primitive, which works on the channel's open device.
    if (type_ == config::DEV_IPLINK) return TrunkListen(control_, line_, slot, true) != -1;
    SC_TSINFO info{1, &slot};
    return (Digital() ? dt_listen(handle_, &info) : ag_listen(handle_, &info)) != -1;
  }

  // Closes what Open opened; a failure is reported.
  void Close() {
    // A handle of 0 means nothing is open (never opened, open failed, IPLink, or already closed).
    // It is cleared before the close call, so a second Close does nothing even when the first
    // close failed.
    if (handle_ == 0) return;
    const int handle = handle_;
    handle_ = 0;
    if (Digital()) {
      if (dt_close(handle) == -1)
        (void)qrvlx::ReportError(control_, kErrOpen, "Dialogic API error dt_close(%s)=%d", name_.c_str(), errno);
    } else if (dx_close(handle) == -1) {
      (void)qrvlx::ReportError(control_, kErrOpen, "Dialogic API error dx_close(%s)=%d dx_errno=%d", name_.c_str(), -1,
                               errno);
    }
  }

  long Slot() const { return slot_; }

 private:
  // T1/E1 (DTI) and ISDN interfaces are the digital ones that take the dt_ calls.
  bool Digital() const { return type_ == config::DEV_DTI || type_ == config::DEV_ISDN; }

  LineOwner* control_;
  int line_;
  int type_ = 0;
  std::string name_;
  int handle_ = 0;
  long slot_ = -1;
};

// Puts one line back on its voice channel (AutoRoute, or a pooled VOX), else silence.
Status Reroute(LineOwner* control, int line) {
  // The line must have a channel record; callers pass lines already range-checked. A VoxIndex
  // above 0 is a VOX borrowed from the pool.
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const bool pooled = ch.VoxIndex > 0;
  // Without AutoRoute and without a pooled VOX, the trunk stops listening (the slot argument is
  // unused), leaving the caller on silence.
  if (g_Control.AutoRoute == 0 && !pooled) {
    if (TrunkListen(control, line, 0, false) == -1)
      return static_cast<Status>(
          qrvlx::ReportError(control, kErrRoute, "DxRouteInterface (Trunk=%d) has reported an error.", line));
    return 0;
  }
  const int vox_line = pooled ? ch.VoxIndex : line;
  const std::string name = config::VoiceDeviceName(config::TheDeviceMap(), vox_line);
  if (name.empty())
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrNoVox, "Cannot locate voice interface associated with ConnectionLine = %d.", line));
  const int vox = dx_open(name.c_str(), 0);
  if (vox == -1)
    return static_cast<Status>(qrvlx::ReportError(control, kErrVoxOpen, "Dialogic API error dx_open(%s)=%d dx_errno=%d",
                                                  name.c_str(), vox, errno));
  long slot = -1;
  SC_TSINFO info{1, &slot};
  Status st = 0;
  // The trunk listen is tried only when the VOX slot was read; both failures give the same routing
  // error, carrying the slot as read.
  if (dx_getxmitslot(vox, &info) == -1 || TrunkListen(control, line, slot, true) == -1)
    st = static_cast<Status>(qrvlx::ReportError(
        control, kErrRoute, "DxRouteInterface (Trunk=%d Timeslot=%ld) has reported an error.", line, slot));
  // The VOX is closed whether routing worked; a failed close is only logged and does not change
  // the result.
  if (dx_close(vox) == -1) DebugOutputf("Quorvl:dx_close(%d) failed with %ld\n", vox, ATDV_LASTERR(vox));
  return st;
}

// Valid lines run from 1 to MaxScChannels inclusive.
bool Invalid(int line) { return line <= 0 || line > qrvlx::MaxScChannels; }

// The checks both directions make of the two lines: valid numbers, both on the SC bus.
// `verb` names the operation in the bus texts ("connect", "disconnect").
Status CheckPair(LineOwner* control, int line, int connectionLine, const char* verb) {
  if (Invalid(line))
    return static_cast<Status>(qrvlx::ReportError(control, kErrInvalidLine, "Invalid PhoneLine=%d", line));
  if (Invalid(connectionLine))
    return static_cast<Status>(
        qrvlx::ReportError(control, kErrInvalidLine, "Invalid ConnectionLine=%d", connectionLine));
  // Only a pair with both lines on the SC bus passes; both on PEB gets the PEB text, and any other
  // pair gets "mixed bus types".
  const int bus = BusOf(line), other_bus = BusOf(connectionLine);
  if (bus == config::BUS_SC && other_bus == config::BUS_SC) return 0;
  const bool peb = bus == config::BUS_PEB && other_bus == config::BUS_PEB;
  return static_cast<Status>(qrvlx::ReportError(control, kErrBus, "Cannot %s PhoneLines using %s.", verb,
                                                peb ? "PEB" : "mixed bus types"));
}

}  // namespace

Status ConnectCallers(LineOwner* control, int line, int connectionLine) {
  DebugOutputf("Quorvl:Connect2(%d , %d)\n", line, connectionLine);
  if (!IsWindowsNT() && g_Control.Win95ScBus == 0)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrBus,
        "ConnectCallers is not supported under Windows 95. The Dialogic Drivers do not have SCBus support under "
        "Windows 95. If your Drivers support SC Bus routing, set Win95ScBus=YES in the [Control] section of your "
        "QRVLX.INI file and try ConnectCallers again."));
  if (Status st = CheckPair(control, line, connectionLine, "connect")) return st;
  // Both objects live to the end of the call, so on any return both opened devices are closed (two
  // first, then one).
  Interface one(control, line), two(control, connectionLine);
  if (Status st = one.Open()) return st;
  if (Status st = two.Open()) return st;
  // One line first listens to the other's slot, then the reverse; if the second listen fails, the
  // first direction stays routed.
  if (!one.Listen(two.Slot()))
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrRoute, "DxRouteInterface (Trunk=%d Slot=%ld) has reported an error.", line, two.Slot()));
  if (!two.Listen(one.Slot()))
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrRoute, "DxRouteInterface (Trunk=%d Slot=%ld) has reported an error.", connectionLine, one.Slot()));
  // Closing the devices on return does not undo the routes, which stay in the runtime.
  return 0;
}

Status DisconnectCallers(LineOwner* control, int line, int connectionLine) {
  DebugOutputf("Quorvl:Disconnect2(%d , %d)\n", line, connectionLine);
  if (Status st = CheckPair(control, line, connectionLine, "disconnect")) return st;
  // The line check applies only to the first line; the second passed the range and bus checks
  // alone.
  if (Status st = qrvlx::CheckLine(control, line)) return st;
  // The second line is handled even when the first failed; the first failure is the result.
  const Status first = Reroute(control, line);
  const Status second = Reroute(control, connectionLine);
  return first != 0 ? first : second;
}

}  // namespace dialogic
