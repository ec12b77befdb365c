// Line checks of the back ends and the table-level line queries.
#include "channels/line_checks.h"

#include <cstring>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/named_mutex.h"
#include "config/device_map.h"
#include "platform/wave/wave.h"

namespace qrvlx {

namespace {

// The checks CheckLine and CheckVox share; 0 when the line may be used.
Status CheckConfigured(LineOwner* control, int line) {
  if (NrScChannels == 0) return static_cast<Status>(ReportError(control, kErrInvalidLine, "%s", kNoBoardsText));
  if (line == 0) return static_cast<Status>(ReportError(control, kErrInvalidLine, "Zero is not a valid PhoneLine."));
  return 0;
}

// The Type of the line's entry in the DEV_INTERFACES section of the device map, or 0 when the line
// has no entry there.
std::int32_t InterfaceType(int line) {
  const config::DeviceEntry* e = config::FindDeviceEntry(config::TheDeviceMap(), line, config::DEV_INTERFACES);
  return e != nullptr ? e->Type : 0;
}

}  // namespace

// The interface type picks which ScChan handle field is reported. A line whose channel record is
// missing still passes, with handle 0, as long as its type is one of the four listed.
Status CheckLine(LineOwner* control, int line, CheckedDevice* out) {
  if (Status s = CheckConfigured(control, line)) return s;
  const ScChan* c = Chan(line);
  const std::int32_t type = InterfaceType(line);
  CheckedDevice found{0, type};
  switch (type) {
    case config::DEV_LSI: found.handle = c != nullptr ? c->LSIDevice : 0; break;
    case config::DEV_DTI: found.handle = c != nullptr ? c->DTIDevice : 0; break;
    case config::DEV_ISDN: found.handle = c != nullptr ? c->ISDNDevice : 0; break;
    case config::DEV_IPLINK: found.handle = c != nullptr ? c->hIPLinkDevice : 0; break;
    default:
      return static_cast<Status>(ReportError(control, kErrInvalidLine,
                                             "PhoneLine %d's Trunk Type %d is not a defined as valid Trunk Type.",
                                             line, type));
  }
  // out is written only on success, so after an error the caller's CheckedDevice is left as it
  // was.
  if (out != nullptr) *out = found;
  return 0;
}

// Unlike CheckLine, this check fails without a channel record with a non-zero VoiceDevice.
// deviceType is filled from the interface type whatever that type is.
Status CheckVox(LineOwner* control, int line, CheckedDevice* out) {
  if (Status s = CheckConfigured(control, line)) return s;
  const ScChan* c = Chan(line);
  if (c == nullptr || c->VoiceDevice == 0) {
    return static_cast<Status>(ReportError(
        control, kErrNoVox,
        "PhoneLine %d is does not have a Voice Resource (VOX) Allocated. This Method can not be called "
        "without a Voice Resource. (Is \"AutoRoute\" set correctly?)",
        line));
  }
  if (out != nullptr) *out = CheckedDevice{c->VoiceDevice, InterfaceType(line)};
  return 0;
}

Status CheckTapiLine(LineOwner* control, int line, int openLine) {
  if (line == 0 || line > NrScChannels) {
    return static_cast<Status>(
        ReportError(control, kErrInvalidLine, "CheckLine:Invalid PhoneLine=%d Max=%d", line, NrScChannels));
  }
  if (line != openLine) {
    return static_cast<Status>(ReportError(control, kErrInvalidLine, "Invalid PhoneLine %d != %d", line, openLine));
  }
  return 0;
}

// The range is checked against MaxScChannels, not NrScChannels. *assigned is cleared first, so
// every error path leaves it 0. A line counts as assigned exactly when its port's named mutex
// currently exists.
Status DxIsLineAssigned(LineOwner* control, int line, int* assigned) {
  if (assigned != nullptr) *assigned = 0;
  if (line <= 0 || line > MaxScChannels) {
    return static_cast<Status>(ReportError(control, kErrInvalidLine, "Invalid PhoneLine=%d", line));
  }
  // A line with no voice device name in the device map gets error 20073 rather than an unassigned
  // result.
  if (config::VoiceDeviceName(config::TheDeviceMap(), line).empty()) {
    return static_cast<Status>(ReportError(
        control, kErrNoDeviceId,
        "No device ID was found for assigned PhoneLine=%d. Check the [Devices] section of QRVLX.INI to "
        "ensure that this PhoneLine is properly mapped to a Dialogic Device.",
        line));
  }
  if (assigned != nullptr) *assigned = NamedMutex::Exists(PortMutexName(line).c_str()) ? 1 : 0;
  return 0;
}

// Every line is reported unassigned, with success, whatever the line number.
Status WaveIsLineAssigned(LineOwner*, int, int* assigned) {
  if (assigned != nullptr) *assigned = 0;
  return 0;
}

// TapiLineOf translates the number first. A result of 0 means there is no TAPI line, which is a
// success with *assigned left 0, not an error.
Status TapiIsLineAssigned(LineOwner* control, int line, int* assigned) {
  if (assigned != nullptr) *assigned = 0;
  line = TapiLineOf(line);
  if (line == 0) return 0;
  if (line < 0 || line > NrScChannels) {
    return static_cast<Status>(ReportError(control, kErrInvalidLine, "IsLineAssigned(): Invalid PhoneLine=%d", line));
  }
  if (assigned != nullptr) *assigned = NamedMutex::Exists(TapiMutexName(line).c_str()) ? 1 : 0;
  return 0;
}

// Handle types: 1 gives the voice device, 2 and 4 the board device, 3 the interface device, 10
// hCall, 11 hCallOffered, and 21 or 22 a wave-output device id. Errors are reported and return -1.
long DxGetHandle(LineOwner* control, int line, long handleType) {
  const ScChan* c = Chan(line);
  if (line <= 0 || line > MaxScChannels || c == nullptr) {
    ReportError(control, kErrInvalidLine, "GetHandle:Invalid PhoneLine=%d", line);
    return -1;
  }
  switch (handleType) {
    case 1:
      if (c->VoiceDevice == 0) {
        ReportError(control, kErrNoVox, "GetHandle() cannot be called unless a VOX is first assigned");
        return -1;
      }
      return c->VoiceDevice;
    case 2:
    case 4:
      return c->BoardDevice;
    case 3:
      // An interface type other than LSI, DTI or ISDN gives 0 here rather than the -1 error value.
      switch (InterfaceType(line)) {
        case config::DEV_LSI: return c->LSIDevice;
        case config::DEV_DTI: return c->DTIDevice;
        case config::DEV_ISDN: return c->ISDNDevice;
        default: return 0;
      }
    case 10:
      return c->hCall;
    case 11:
      return c->hCallOffered;
    case 21:
    case 22: {
      // The wave-output device of a board channel carries the channel's name in its
      // product name; the first such device, in device order, is the line's.
      const std::string name = config::VoiceDeviceName(config::TheDeviceMap(), line);
      const platform::UINT count = platform::waveOutGetNumDevs();
      platform::UINT searched = 0;
      for (platform::UINT id = 0; id < count; ++id) {
        ++searched;
        platform::WAVEOUTCAPS caps;
        // A device whose capabilities cannot be read is skipped rather than ending the search.
        if (platform::waveOutGetDevCaps(id, &caps, sizeof caps) != platform::MMSYSERR_NOERROR) continue;
        // A line without a voice device has an empty name, which names no device.
        if (!name.empty() && std::strstr(caps.szPname, name.c_str()) != nullptr) return static_cast<long>(id);
      }
      ReportError(control, kErrInvalidLine, "Cannot locate Wave Device for PhoneLine=%d '%s' Wave Devices=%d/%d",
                  line, name.c_str(), static_cast<int>(count), static_cast<int>(searched));
      return -1;
    }
    default:
      // Any type not listed above, such as 5, is reported and answered with -1.
      ReportError(control, kErrInvalidLine, "The handle type %ld in GetHandle() is not valid for this configuration.",
                  handleType);
      return -1;
  }
}

}  // namespace qrvlx
