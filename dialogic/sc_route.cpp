// SC bus routing primitives, nr_scroute and the default route of a line.
#include <string>

#include "channels/line_owner.h"
#include "channels/sc_bus.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "config/device_map.h"
#include "dialogic/devices.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/sc_route.h"
#include "dialogic/iplink_calls.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// The error number DefaultRoute reports.
constexpr unsigned kErrRoute = 20126;

// A time-slot list of one slot, as the listen calls take it.
struct OneSlot {
  // info points at this object's own slot, so a copy would still point at the original's; each use
  // builds a fresh local.
  long slot = -1;
  SC_TSINFO info{1, &slot};
};

// A device opened by name for the length of one primitive.
class ScopedDevice {
 public:
  // An empty name leaves the handle at -1, as does a failed open, so ok() is false in both cases.
  ScopedDevice(const std::string& name, bool dti) : dti_(dti) {
    if (!name.empty()) handle_ = dti ? dt_open(name.c_str(), 0) : dx_open(name.c_str(), 0);
  }
  ~ScopedDevice() {
    // Only a positive handle was opened here and gets closed; a failed close is only logged.
    if (handle_ <= 0) return;
    const int r = dti_ ? dt_close(handle_) : dx_close(handle_);
    if (r == -1) DebugOutputf("Quorvl:%s_close(%d) failed\n", dti_ ? "dt" : "dx", handle_);
  }
  ScopedDevice(const ScopedDevice&) = delete;
  ScopedDevice& operator=(const ScopedDevice&) = delete;
  bool ok() const { return handle_ > 0; }
  int handle() const { return handle_; }

 private:
  bool dti_;
  int handle_ = -1;
};

// The call writes the slot through info; a failed call gives -1 rather than the unchanged slot.
long SlotOf(int (*fn)(int, SC_TSINFO*), int device) {
  OneSlot s;
  return fn(device, &s.info) == -1 ? -1 : s.slot;
}

// When on is false the slot is ignored and the device simply stops listening.
long ListenOf(int (*listen)(int, SC_TSINFO*), int (*unlisten)(int), int device, long slot, bool on) {
  if (!on) return unlisten(device) == -1 ? -1 : 0;
  OneSlot s;
  s.slot = slot;
  return listen(device, &s.info) == -1 ? -1 : 0;
}

// The routing calls of one device kind, and the prefix of their names in the log.
struct KindCalls {
  const char* prefix;
  int (*xmitslot)(int, SC_TSINFO*);
  int (*listen)(int, SC_TSINFO*);
};
// The kinds 1 to 3 map to table entries 0 to 2: kScVox to dx, kScLsi to ag, kScDti to dt; any
// other kind gives nullptr.
const KindCalls* CallsOf(int kind) {
  static const KindCalls kCalls[] = {
      {"dx", dx_getxmitslot, dx_listen},
      {"ag", ag_getxmitslot, ag_listen},
      {"dt", dt_getxmitslot, dt_listen},
  };
  return kind >= kScVox && kind <= kScDti ? &kCalls[kind - kScVox] : nullptr;
}

// `listener` listens to what `talker` transmits; the "@F" lines on failure.
int Hear(int talker, const KindCalls* t, int listener, const KindCalls* l) {
  // The same info first receives the talker's slot and is then passed unchanged to the listener.
  OneSlot s;
  if (t->xmitslot(talker, &s.info) == -1) {
    LogPrintf("@F nr_scroute: %s: %s_getxmitslot ERROR: %s\n", ATDV_NAMEP(talker), t->prefix, ATDV_ERRMSGP(talker));
    return -1;
  }
  if (l->listen(listener, &s.info) == -1) {
    LogPrintf("@F nr_scroute: %s: Cannot %s_listen %ld ERROR: %s\n", ATDV_NAMEP(listener), l->prefix, s.slot,
              ATDV_ERRMSGP(listener));
    return -1;
  }
  return 0;
}

}  // namespace

// LSI trunks use the ag_ calls and DTI/ISDN the dt_ calls, each on a device opened just for this
// read; IPLink returns the slot stored on its open device; any other type gives -1.
long TrunkTransmitSlot(LineOwner*, int line) {
  const LineDeviceNames names = DeviceNamesOfLine(line);
  switch (names.InterfaceType) {
    case config::DEV_LSI: {
      ScopedDevice d(names.Interface, false);
      return d.ok() ? SlotOf(ag_getxmitslot, d.handle()) : -1;
    }
    case config::DEV_DTI:
    case config::DEV_ISDN: {
      ScopedDevice d(names.Interface, true);
      return d.ok() ? SlotOf(dt_getxmitslot, d.handle()) : -1;
    }
    case config::DEV_IPLINK: {
      const qrvlx::ScChan* ch = qrvlx::Chan(line);
      return ch != nullptr && ch->hIPLinkDevice != 0 ? ch->dwXmitSlot : -1;
    }
    default:
      return -1;
  }
}

long VoxTransmitSlot(LineOwner*, int voxLine) {
  ScopedDevice d(config::VoiceDeviceName(config::TheDeviceMap(), voxLine), false);
  return d.ok() ? SlotOf(dx_getxmitslot, d.handle()) : -1;
}

long TrunkListen(LineOwner*, int line, long slot, bool listen) {
  const LineDeviceNames names = DeviceNamesOfLine(line);
  switch (names.InterfaceType) {
    case config::DEV_LSI: {
      ScopedDevice d(names.Interface, false);
      return d.ok() ? ListenOf(ag_listen, ag_unlisten, d.handle(), slot, listen) : -1;
    }
    case config::DEV_DTI:
    case config::DEV_ISDN: {
      ScopedDevice d(names.Interface, true);
      return d.ok() ? ListenOf(dt_listen, dt_unlisten, d.handle(), slot, listen) : -1;
    }
    case config::DEV_IPLINK: {
      // An IPLink channel listens through the VoIP layer on its open device.
      const qrvlx::ScChan* ch = qrvlx::Chan(line);
      if (ch == nullptr || ch->hIPLinkDevice == 0) return -1;
      // The VoIP layer returns 0 for success; any other value becomes -1.
      const int error = listen ? IpListen(ch->hIPLinkDevice, slot) : IpUnlisten(ch->hIPLinkDevice);
      return error == 0 ? 0 : -1;
    }
    default:
      return -1;
  }
}

long VoxListen(LineOwner*, int voxLine, long slot, bool listen) {
  ScopedDevice d(config::VoiceDeviceName(config::TheDeviceMap(), voxLine), false);
  return d.ok() ? ListenOf(dx_listen, dx_unlisten, d.handle(), slot, listen) : -1;
}

// Both kinds are checked before any routing is attempted, so a bad kind changes nothing.
int nr_scroute(int device1, int kind1, int device2, int kind2, int mode) {
  const KindCalls* one = CallsOf(kind1);
  if (one == nullptr) {
    LogPrintf("@F nr_scroute: %s: ERROR: Invalid 1st device type\n", ATDV_NAMEP(device1));
    return -1;
  }
  const KindCalls* two = CallsOf(kind2);
  if (two == nullptr) {
    LogPrintf("@F nr_scroute: %s: ERROR: Invalid 2nd device type\n", ATDV_NAMEP(device2));
    return -1;
  }
  if (Hear(device1, one, device2, two) != 0) return -1;
  // Any mode other than full duplex stops after device 2 listens to device 1; the reverse runs
  // only when the first direction succeeded.
  if (mode != kScFullDuplex) return 0;
  return Hear(device2, two, device1, one);
}

Status DefaultRoute(LineOwner* control, int line) {
  // The line must have a channel record.
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // A line with no voice device returns success without routing.
  if (ch.VoiceDevice == 0) {
    LogPrintf("Default Routing returns without effect because no VOX is assigned.");
    return 0;
  }
  const config::DeviceEntry* vox = config::FindDeviceEntry(config::TheDeviceMap(), line, config::DEV_VOX);
  // A VOX that is missing from the map or not on the SC bus returns 0 silently.
  if (vox == nullptr || vox->Bus != config::BUS_SC) return 0;
  const int type = DeviceNamesOfLine(line).InterfaceType;
  if (type == config::DEV_IPLINK)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrRoute,
        "Attempt to set default routing on PhoneLine %d. Default routing is not supported on IPLink PhoneLines.",
        line));
  const bool digital = type == config::DEV_DTI || type == config::DEV_ISDN;
  // A digital line routes its DTI device as a DTI kind, and any other line its LSI device as an
  // LSI kind.
  const int trunk = digital ? ch.DTIDevice : ch.LSIDevice;
  const int kind = digital ? kScDti : kScLsi;
  const int result = nr_scroute(ch.VoiceDevice, kScVox, trunk, kind, kScFullDuplex);
  if (result == -1) {
    // The error number and text are read from the voice device, whichever side of the route
    // failed.
    const long err = ATDV_LASTERR(ch.VoiceDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrRoute, "Dialogic API error nr_scroute(%d, SC_VOX, %d, %d, SC_FULLDUP)=%ld '%s'%s",
        static_cast<int>(ch.VoiceDevice), trunk, kind, err, ATDV_ERRMSGP(ch.VoiceDevice), DxHint(err)));
  }
  return 0;
}

void ProvideScBusPrimitives() {
  // The four primitives are passed in this order: trunk slot, VOX slot, trunk listen, VOX listen.
  qrvlx::ProvideScBusPrimitives({TrunkTransmitSlot, VoxTransmitSlot, TrunkListen, VoxListen});
}

}  // namespace dialogic
