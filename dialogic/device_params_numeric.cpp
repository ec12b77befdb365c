// GetNumericParameter and SetNumericParameter: a parameter of the voice channel, the
// voice board, the T1/E1 boards, the ISDN line device, the IPLink device, or a field of
// the line's call-progress or call-setup block.
#include <cstdint>
#include <cstring>
#include <string>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "dialogic/device_param_table.h"
#include "dialogic/device_params.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/iplink_calls.h"
#include "platform/kernel/last_error.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// A runtime error of a device, read before the device may be closed.
struct DeviceError {
  // Number and text are copied when the object is built, and callers build it before closing the
  // device; a null message pointer gives an empty text.
  explicit DeviceError(int device)
      : number(ATDV_LASTERR(device)), text(ATDV_ERRMSGP(device) != nullptr ? ATDV_ERRMSGP(device) : "") {}
  long number;
  std::string text;
  const char* hint() const { return DxHint(number); }
};

// The line check of a kind: none for the T1/E1 boards (PhoneLine must be 0 instead),
// the voice channel for its parameters and status, the line for every other kind.
Status CheckFor(LineOwner* control, int line, const ParameterEntry& e, bool set) {
  // T1/E1 ids pass only with PhoneLine 0, where no line check is made; any other line is refused
  // with the set or get wording chosen by `set`.
  if (e.Kind == kParmT1E1Boards) {
    if (line == 0) return 0;
    return set ? static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter,
                        "DTI Parameters must be set before the PhoneLine is assigned. Set the PhoneLine = 0 and "
                        "try SetNumericParameter() again."))
               : static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter,
                        "DTI Parameters must be retreived before the PhoneLine is assigned. Set the PhoneLine = 0 "
                        "and try GetNumericParameter() again."));
  }
  // An unknown id has Kind -1 and lands in CheckLine, so a line error is reported before "unknown
  // Parameter ID".
  if (e.Kind == kParmVoice || e.Kind == kParmVoiceStatus) return qrvlx::CheckVox(control, line);
  return qrvlx::CheckLine(control, line);
}

// Call-progress entries address CpaParms, and every other kind addresses MakeCallBlock. The
// static_asserts in device_param_table.cpp keep offset plus size inside DX_CAP or the 127-byte
// MAKECALL_BLK.
std::uint8_t* FieldOf(qrvlx::ScChan& ch, const ParameterEntry& e) {
  auto* block = e.Kind == kParmCallProgress ? reinterpret_cast<std::uint8_t*>(&ch.CpaParms) : ch.MakeCallBlock;
  return block + e.Offset;
}

// Stores the value's low byte or low 16 bits; the fields are unaligned bytes.
void StoreField(std::uint8_t* field, std::int32_t size, long value) {
  // Size 1 keeps the low byte, and any other size keeps the low 16 bits, e.g. 0x12345 is stored as
  // 0x2345. memcpy writes the 16 bits without needing alignment.
  if (size == 1) {
    *field = static_cast<std::uint8_t>(value);
    return;
  }
  const auto low = static_cast<std::uint16_t>(value);
  std::memcpy(field, &low, sizeof low);
}

// Fields read back unsigned, so a 16-bit field holding 0xFFFF gives 65535, not -1.
long LoadField(const std::uint8_t* field, std::int32_t size) {
  if (size == 1) return *field;
  std::uint16_t v = 0;
  std::memcpy(&v, field, sizeof v);
  return v;
}

// Boards are opened as dtiB1 to dtiBn from the runtime's count, and one that fails to open is
// skipped silently. The first failing dt_setparm stops the loop, so earlier boards keep the new
// value while later ones are not touched.
Status SetT1E1Boards(LineOwner* control, std::int32_t number, long value) {
  int boards = 0;
  if (sr_getboardcnt("DTI", &boards) == -1 || boards <= 0)
    return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "No DTI board were found in your system. SetNumericParameter(%d, %ld) failed.",
                  number, value));
  for (int board = 1; board <= boards; ++board) {
    const std::string name = "dtiB" + std::to_string(board);
    const int device = dt_open(name.c_str(), 0);
    if (device <= 0) continue;
    auto cell = static_cast<std::int32_t>(value);
    if (dt_setparm(device, static_cast<unsigned long>(number), &cell) == -1) {
      // The error is read before dt_close, while the device handle is still valid.
      const DeviceError err(device);
      dt_close(device);
      return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "Dialogic API dt_Setparm(%d, %d, %ld) failed with error %ld '%s'%s", device,
                    number, value, err.number, err.text.c_str(), err.hint()));
    }
    dt_close(device);
  }
  return 0;
}

// Only dtiB1 is read, on the assumption that every board was given the same value by
// SetT1E1Boards.
Status GetT1E1Board(LineOwner* control, std::int32_t number, long* value) {
  const int device = dt_open("dtiB1", 0);
  if (device <= 0)
    return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "No DTI board were found in your system. GetNumericParameter(%d, ...) failed.",
                  number));
  std::int32_t cell = 0;
  const bool failed = dt_getparm(device, static_cast<unsigned long>(number), &cell) == -1;
  // The error is captured before dt_close whether or not the call failed, because the handle is
  // unusable afterwards.
  const DeviceError err(device);
  dt_close(device);
  if (failed)
    return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "Dialogic API dt_getparm(%d, %d, %d) failed with error %ld '%s'%s", device,
                  number, 0, err.number, err.text.c_str(), err.hint()));
  *value = cell;
  return 0;
}

// A row of kStatusReads pairs the runtime function's name for the message, the function itself,
// and a transform of its raw value.
struct StatusRead {
  const char* name;
  long (*read)(int device);
  long (*result)(long raw);
};

// Ids 200 to 208: the voice channel's status.
const StatusRead kStatusReads[] = {
    {"ATDX_TRCOUNT", ATDX_TRCOUNT, [](long v) { return v; }},
    {"ATDX_STATE", ATDX_STATE, [](long v) { return v; }},
    {"ATDX_FWVER", ATDX_FWVER, [](long v) { return v; }},
    {"ATDX_LINEST", ATDX_LINEST, [](long v) { return (v & 0x80) == 0 ? 1L : 0L; }},
    {"ATDX_LINEST", ATDX_LINEST, [](long v) { return v & 0x40; }},
    {"ATDX_LINEST", ATDX_LINEST, [](long v) { return (v & 0x20) == 0 ? 1L : 0L; }},
    {"ATDX_LINEST", ATDX_LINEST, [](long v) { return (v & 0x10) == 0 ? 1L : 0L; }},
    {"ATDX_LINEST", ATDX_LINEST, [](long v) { return v & 0x04; }},
    {"ATDX_ANSRSIZ", ATDX_ANSRSIZ, [](long v) { return v; }},
};

// Reached only for the kParmVoiceStatus ids 200 to 208, so id - 200 indexes rows 0 to 8. For
// example, raw line status 0x90 gives id 203 a 0 (0x80 set), id 205 a 1 (0x20 clear) and id 204
// the masked 0x00 rather than a flag.
Status GetVoiceStatus(LineOwner* control, int device, long id, long* value) {
  const StatusRead& s = kStatusReads[id - 200];
  const long raw = s.read(device);
  if (raw == -1) {
    const DeviceError err(device);
    return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "Dialogic API %s(%d) failed with error %ld '%s'%s", s.name, device,
                  err.number, err.text.c_str(), err.hint()));
  }
  *value = s.result(raw);
  return 0;
}

}  // namespace

// The steps run in order: look up the id, check the line for that kind, refuse an id without a
// runtime number, then dispatch on the kind.
Status SetNumericParameter(LineOwner* control, int line, long id, long value) {
  const ParameterEntry e = LookupParameter(id);
  if (Status st = CheckFor(control, line, e, true)) return st;
  if (e.Number == -1)
    return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "Error on SetNumericParameter(%ld), unknown Parameter ID.\n", id));
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  switch (e.Kind) {
    case kParmVoice:
    case kParmBoard: {
      const int device = e.Kind == kParmVoice ? ch.VoiceDevice : ch.BoardDevice;
      auto cell = static_cast<std::uint16_t>(value);  // only the low 16 bits are the value
      // dx_setparm reads the 16-bit cell by address, so e.g. 70000 is sent as 4464.
      if (dx_setparm(device, static_cast<unsigned long>(e.Number), &cell) == -1) {
        const DeviceError err(device);
        return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "Dialogic API dx_setparm(%d, %d, %ld) failed with error %ld '%s'%s",
                      device, e.Number, value, err.number, err.text.c_str(), err.hint()));
      }
      return 0;
    }
    case kParmT1E1Boards:
      return SetT1E1Boards(control, e.Number, value);
    case kParmIsdnLine:
      // The value is narrowed to int for CC_PARM.
      if (cc_SetParm(ch.ISDNDevice, e.Number, CC_PARM{static_cast<int>(value)}) == -1) {
        const DeviceError err(ch.ISDNDevice);
        return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "Dialogic API cc_SetParm(%d, %d, %ld) failed with error %ld '%s'%s",
                      ch.ISDNDevice, e.Number, value, err.number, err.text.c_str(), err.hint()));
      }
      return 0;
    case kParmCallProgress:
      // Only the line's stored CpaParms field changes, and no device call is made.
      StoreField(FieldOf(ch, e), e.Size, value);
      return 0;
    case kParmCallSetup:
      // Call-setup byte fields take numbers, while the 32-byte texts (ids 245 to 247) fall through
      // to the string-parameter error.
      if (e.Size == 1) {
        StoreField(FieldOf(ch, e), e.Size, value);
        return 0;
      }
      [[fallthrough]];
    case kParmIPLinkText:
      return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter,
                    "Error in SetNumericParameter(). ParmID = %ld is a string parameter. Use SetStringParameter().", id));
    case kParmIPLinkNumber: {
      const int device = ch.hIPLinkDevice;
      // Id 277 carries its own number rather than a device parameter: nonzero enables calls on the
      // IPLink device and zero disables them.
      if (e.Number == 277) {
        if (value != 0) {
          if (const int error = IpEnableCalls(device); error != 0)
            return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "PDI ip_EnableCalls(%d) failed with error %d", device, error));
          return 0;
        }
        if (const int error = IpDisableCalls(device); error != 0)
          return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "PDI ip_DisbleCalls(%d) failed with error %d", device, error));
        return 0;
      }
      // Other IPLink numbers go to the device as a 4-byte int32, truncating a wider long.
      const auto cell = static_cast<std::int32_t>(value);
      if (const int error = IpSetParameter(device, e.Number, &cell, 4); error != 0)
        return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "PDI ip_SetParameter(%d, %d, %ld, %d) failed with error %d", device,
                      e.Number, value, 4, error));
      return 0;
    }
    // Reached by the read-only status ids (kind 6) and the reserved ids 220 to 222 (kind 7), whose
    // runtime number 0 passes the unknown-id test.
    default:
      return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter, "Error on SetNumericParameter(%ld), unknown ParameterType = %d.\n", id,
                    e.Kind));
  }
}

// A null value is allowed: the result goes to a local and is dropped, but the check and the device
// read still happen.
Status GetNumericParameter(LineOwner* control, int line, long id, long* value) {
  const ParameterEntry e = LookupParameter(id);
  if (Status st = CheckFor(control, line, e, false)) return st;
  if (e.Number == -1)
    return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "Error on GetNumericParameter(%ld), unknown Parameter ID.\n", id));
  long ignored = 0;
  long& out = value != nullptr ? *value : ignored;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  switch (e.Kind) {
    case kParmVoice:
    case kParmBoard: {
      const int device = e.Kind == kParmVoice ? ch.VoiceDevice : ch.BoardDevice;
      std::uint16_t cell = 0;
      if (dx_getparm(device, static_cast<unsigned long>(e.Number), &cell) == -1) {
        const DeviceError err(device);
        return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "Dialogic API dx_getparm(%d, %d, %d) failed with error %ld '%s'%s",
                      device, e.Number, 0, err.number, err.text.c_str(), err.hint()));
      }
      // The 16-bit cell widens unsigned, so results range from 0 to 65535.
      out = cell;
      return 0;
    }
    case kParmT1E1Boards:
      return GetT1E1Board(control, e.Number, &out);
    case kParmIsdnLine: {
      long got = 0;
      if (cc_GetParm(ch.ISDNDevice, e.Number, &got) == -1) {
        const DeviceError err(ch.DTIDevice);
        return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "Dialogic API cc_GetParm(%d, %d, %d) failed with error %ld '%s'%s",
                      ch.DTIDevice, e.Number, 0, err.number, err.text.c_str(), err.hint()));
      }
      out = got;
      return 0;
    }
    case kParmCallProgress:
      // Reads back what SetNumericParameter stored in CpaParms, widened unsigned by LoadField.
      out = LoadField(FieldOf(ch, e), e.Size);
      return 0;
    case kParmVoiceStatus:
      // The id, not the runtime number, is passed, because GetVoiceStatus selects its row by id -
      // 200.
      return GetVoiceStatus(control, ch.VoiceDevice, id, &out);
    case kParmCallSetup:
      if (e.Size == 1) {
        out = LoadField(FieldOf(ch, e), e.Size);
        return 0;
      }
      return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter,
                    "Error in GetNumericParameter(). ParmID = %ld is a string parameter. Use GetStringParameter().", id));
    case kParmIPLinkText:
      return static_cast<Status>(qrvlx::ReportError(control, kErrSetParameter,
                    "Error in GetNumericParameter(). ParmID = %ld is a string parameter. Use GetStringParameter().", id));
    case kParmIPLinkNumber: {
      std::int32_t cell = 0;
      if (const int error = IpGetParameter(ch.hIPLinkDevice, e.Number, &cell, 4); error != 0)
        return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "PDI ip_GetParameter(%d, %d, %d, %d) failed with error %d",
                      ch.hIPLinkDevice, e.Number, 0, 4, error));
      // The 4-byte cell widens with its sign, so negative IPLink values read back as negative.
      out = cell;
      return 0;
    }
    // Reserved ids 220 to 222 end here, since they have a number but a kind with no handling.
    default:
      return static_cast<Status>(qrvlx::ReportError(control, kErrGetParameter, "Error on GetNumericParameter(%ld), unknown ParameterType = %d.\n", id,
                    e.Kind));
  }
}

}  // namespace dialogic
