// Play speed and volume operations and the speed/volume keys.
#include <cstring>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/speed_volume.h"
#include "dialogic/tone_sv.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

// The voice-device check comes before the range check, so a bad line reports the check's own error
// first. The speed is an absolute step on the speed table, from -10 through 0 (normal) to 10.
Status SetPlaySpeed(LineOwner* control, int line, int speed) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  if (speed < -10 || speed > 10)
    return static_cast<Status>(qrvlx::ReportError(control, 20014, "Invalid PlaySpeed=%d (must be -10 .. 10)", speed));
  // The step is passed as its 16-bit pattern, so -3 reaches the runtime as 65533.
  if (dx_adjsv(vox.handle, SV_SPEEDTBL, SV_ABSPOS, static_cast<unsigned short>(speed)) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20015, "PlaySpeed: Dialogic API error dx_adjsv(%d,SV_SPEEDTBL,SV_ABSPOS,%d)=%ld '%s'%s", vox.handle,
        speed, err, ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

// Works like SetPlaySpeed on the volume table, with codes 20017 for range and 20018 for the
// runtime failure.
Status SetPlayVolume(LineOwner* control, int line, int volume) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  if (volume < -10 || volume > 10)
    return static_cast<Status>(qrvlx::ReportError(control, 20017, "Invalid PlayVolume=%d (must be -10 .. 10)", volume));
  if (dx_adjsv(vox.handle, SV_VOLUMETBL, SV_ABSPOS, static_cast<unsigned short>(volume)) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20018, "PlayVolume: Dialogic API error dx_adjsv(%d,SV_VOLUME,SV_ABSPOS,%d)=%ld '%s'%s", vox.handle,
        volume, err, ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

// Toggles each table back to its origin step (normal speed, then normal volume). A speed failure
// returns 20007 before the volume table is touched; a volume failure returns 20008.
Status ResetSV(LineOwner* control, int line) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  constexpr struct {
    unsigned short table;
    unsigned code;
  } kTables[] = {{SV_SPEEDTBL, 20007}, {SV_VOLUMETBL, 20008}};
  for (const auto& t : kTables) {
    if (dx_adjsv(vox.handle, t.table, SV_TOGGLE, SV_TOGORIGIN) == -1) {
      const long err = ATDV_LASTERR(vox.handle);
      return static_cast<Status>(qrvlx::ReportError(control, t.code, "Dialogic API error dx_adjsv(%d)=%ld '%s'%s",
                                                    vox.handle, err, ATDV_ERRMSGP(vox.handle), DxHint(err)));
    }
  }
  return 0;
}

Status ClearSV(LineOwner* control, int line) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  // Removes every key condition on the channel; a failure reports 20008, the same code as
  // ResetSV's volume failure.
  if (dx_clrsvcond(vox.handle) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(control, 20008, "Dialogic API error dx_clrsvcond(%d)=%ld '%s'%s",
                                                  vox.handle, err, ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

Status SetSVDigits(LineOwner* control, int line, const char* digits) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  // A null pointer is treated as empty text, so it fails the length check with 20002 instead of
  // being read.
  const char* text = digits != nullptr ? digits : "";
  if (std::strlen(text) != kPlayCtlDigits)
    return static_cast<Status>(qrvlx::ReportError(control, 20002, "PlayCtlDigits='%s', must have %d characters", text,
                                                  static_cast<int>(kPlayCtlDigits)));
  // Only position 0 is read as the reset flag; positions 1 to 3 are not used here.
  if (text[0] == 'y') {
    if (Status st = ResetSV(control, line)) return st;
  }
  // Example: "y---12--3-" resets both tables, then gives three conditions: '1' volume up, '2'
  // volume down and '3' normal volume.
  std::vector<DX_SVCB> conditions = SpeedVolumeConditions(text);
  // With no keys, dx_setsvcond is not called and the channel's existing conditions stay in place.
  if (conditions.empty()) return 0;
  if (dx_setsvcond(vox.handle, static_cast<unsigned short>(conditions.size()), conditions.data()) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(control, 20009, "Dialogic API error dx_setsvcond(%d, %d, &SVCB)=%ld '%s'%s",
                                                  vox.handle, static_cast<int>(conditions.size()), err,
                                                  ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

// Reports speed and volume support for every line without looking at it.
int HasSpeedVolume(LineOwner*, int) { return 1; }

}  // namespace dialogic
