// GetStringParameter and SetStringParameter: the number texts of an ISDN line's
// call-setup block, and the text parameters of an IPLink device. They check no line:
// the line's technology decides.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "dialogic/device_param_table.h"
#include "dialogic/device_params.h"
#include "dialogic/iplink_calls.h"
#include "platform/kernel/last_error.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

int TelephonyTypeOf(int line) {
  const qrvlx::ScChan* ch = qrvlx::Chan(line);
  return ch != nullptr ? ch->TelephonyType : qrvlx::kTelephonyUndefined;
}

// The call-setup field of an ISDN line: cleared, then as much of the text as leaves
// its last byte zero.
Status SetIsdnText(LineOwner* control, int line, long id, const ParameterEntry& e, const char* text) {
  DebugOutputf("PARM_ISDM_BLK0 PhoneLine=%d ParmID=%ld\n", line, id);
  // Only call-setup entries live in the line's MakeCallBlock, so any other kind is reported with
  // kErrSetParameter and the block is left untouched.
  if (e.Kind != kParmCallSetup)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrSetParameter, "Error on SetStringParameter(%ld), unknown ParameterType = %d.\n", id, e.Kind));
  DebugOutputf("PARM_ISDM_BLK1 PhoneLine=%d ParmID=%ld\n", line, id);
  // The field is found by the table entry's Offset into the line's MakeCallBlock, and Size is its
  // full width including the closing zero byte.
  std::uint8_t* field = qrvlx::Chan(line)->MakeCallBlock + e.Offset;
  const auto size = static_cast<std::size_t>(e.Size);
  // The whole field is cleared first so that a shorter text does not leave the tail of an earlier,
  // longer value behind it.
  std::memset(field, 0, size);
  DebugOutputf("PARM_ISDM_BLK2 PhoneLine=%d ParmID=%ld\n", line, id);
  // Keeps at least one zero byte at the end. For example, with Size 8 and an 11-character text,
  // length is min(11, 7) = 7: bytes 0 to 6 take the text and byte 7 stays zero from the memset.
  const std::size_t length = std::min(std::strlen(text), size - 1);
  DebugOutputf("PARM_ISDM_BLK3 PhoneLine=%d ParmID=%ld\n", line, id);
  std::memcpy(field, text, length);
  DebugOutputf("PARM_ISDM_BLK4 PhoneLine=%d ParmID=%ld\n", line, id);
  return 0;
}

// Writes a text parameter to the line's IPLink device rather than to the channel record. A numeric
// IPLink kind is turned away with a pointer to SetNumericParameter, and any other kind is reported
// as unknown.
Status SetIpText(LineOwner* control, int line, long id, const ParameterEntry& e, const char* text) {
  if (e.Kind == kParmIPLinkText) {
    const int device = qrvlx::Chan(line)->hIPLinkDevice;
    const std::size_t length = std::strlen(text);
    // Passes length + 1 so that the terminating zero byte goes to the device with the text.
    // e.Number is the device's own parameter number, not the caller's id.
    if (const int error = IpSetParameter(device, e.Number, text, length + 1); error != 0)
      return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter,
                                                    "PDI ip_SetParameter(%d, %d, %s, %zu) failed with error %d", device,
                                                    e.Number, text, length, error));
    return 0;
  }
  if (e.Kind == kParmIPLinkNumber)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrSetParameter,
        "Error in SetStringParameter(). ParmID = %ld is a numeric parameter. Use SetNumericParameter().", id));
  return static_cast<Status>(qrvlx::ReportError(
      control, kErrGetParameter, "Error on IPLink SetStringParameter(%ld), unknown ParameterType = %d.\n", id, e.Kind));
}

}  // namespace

// A null text is treated as the empty string, so on ISDN the field ends up all zeros and on IPLink
// a single zero byte is sent. The line's telephony type alone chooses the path; lines of any other
// type get an error.
Status SetStringParameter(LineOwner* control, int line, long id, const char* text) {
  const ParameterEntry e = LookupParameter(id);
  const char* value = text != nullptr ? text : "";
  switch (TelephonyTypeOf(line)) {
    case qrvlx::kTelephonyIsdn: return SetIsdnText(control, line, id, e, value);
    case qrvlx::kTelephonyIPLink: return SetIpText(control, line, id, e, value);
    default:
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrSetParameter, "Error on SetStringParameter(%ld), No appropriate technology type set.\n", id));
  }
}

// Reads back from the same places that SetStringParameter writes. text may be null, in which case
// the checks and any device call still run and 0 is returned without a value.
Status GetStringParameter(LineOwner* control, int line, long id, std::string* text) {
  const ParameterEntry e = LookupParameter(id);
  switch (TelephonyTypeOf(line)) {
    case qrvlx::kTelephonyIsdn: {
      if (e.Kind != kParmCallSetup)
        return static_cast<Status>(qrvlx::ReportError(
            control, kErrGetParameter, "Error on ISDN GetStringParameter(%ld), unknown ParameterType = %d.\n", id,
            e.Kind));
      const auto* field = reinterpret_cast<const char*>(qrvlx::Chan(line)->MakeCallBlock + e.Offset);
      // strnlen limits the read to Size bytes, so even a field with no zero byte yields at most
      // Size characters. A field written as "1234" with Size 8 comes back as "1234".
      if (text != nullptr) *text = std::string(field, strnlen(field, static_cast<std::size_t>(e.Size)));
      return 0;
    }
    case qrvlx::kTelephonyIPLink:
      if (e.Kind == kParmIPLinkText) {
        const int device = qrvlx::Chan(line)->hIPLinkDevice;
        // The buffer starts zeroed and the device is told 255 bytes, so byte 255 stays zero. As
        // long as IpGetParameter writes no more than it is told, the assignment below stops inside
        // the buffer.
        char buffer[256] = {};
        if (const int error = IpGetParameter(device, e.Number, buffer, 255); error != 0)
          return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter,
                                                        "PDI ip_GetParameter(%d, %d, ...) failed with error %d", device,
                                                        e.Number, error));
        if (text != nullptr) *text = buffer;
        return 0;
      }
      // Numeric IPLink parameters are refused here, and the caller is pointed to
      // GetNumericParameter.
      if (e.Kind == kParmIPLinkNumber)
        return static_cast<Status>(qrvlx::ReportError(
            control, kErrGetParameter,
            "Error in GetStringParameter(). ParmID = %ld is a numeric parameter. Use GetNumericParameter().", id));
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrGetParameter, "Error on IPLink GetStringParameter(%ld), unknown ParameterType = %d.\n", id,
          e.Kind));
    default:
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrGetParameter, "Error on GetStringParameter(%ld), No appropriate technology type set.\n", id));
  }
}

}  // namespace dialogic
