// The small "Win32" operations: abort, audio events, rings before answer.
#include <cstdint>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

Status Abort(LineOwner* control, int line) {
  if (Status st = qrvlx::CheckLine(control, line)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.AbortPending = 1;
  if (ch.VoiceDevice != 0 && dx_stopch(ch.VoiceDevice, EV_SYNC) == -1) {
    const long err = ATDV_LASTERR(ch.VoiceDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20060, "Dialogic API error dx_stopch(%d)=%ld '%s'%s", ch.VoiceDevice, err,
        ATDV_ERRMSGP(ch.VoiceDevice), DxHint(err)));
  }
  return 0;
}

Status EnableAudioEvents(LineOwner* control, int line, int on) {
  qrvlx::ScChan* ch = qrvlx::Chan(line);
  if (ch == nullptr) return 0;
  ch->AudioEventEnabled = on != 0 ? 1 : 0;
  if (ch->VoiceDevice == 0) return 0;
  // Turning audio events on selects the audio mask. Turning them off restores the plain mask.
  const unsigned long mask = on != 0 ? kEventMaskAudio : kEventMask;
  if (dx_setevtmsk(ch->VoiceDevice, static_cast<unsigned>(mask)) == -1) {
    const long err = ATDV_LASTERR(ch->VoiceDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20124, "Dialogic API error dx_setevtmsk(%d, 0x%lx)=%ld '%s'%s", line, mask, err,
        ATDV_ERRMSGP(ch->VoiceDevice), DxHint(err)));
  }
  return 0;
}

Status SetRingsBeforeAnswer(LineOwner* control, int line, int rings) {
  DebugOutputf("Quorvl:SetRingsBeforeAnswer %d\n", rings);
  if (line == 0) return 0;
  qrvlx::CheckedDevice dev;
  if (Status st = qrvlx::CheckLine(control, line, &dev)) return st;
  if ((dev.deviceType & config::DEV_LSI) == 0) return 0;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.RingsBeforeAnswer = rings;
  auto value = static_cast<std::uint16_t>(rings);  // voice parameters travel in 16-bit cells
  if (dx_setparm(ch.LSIDevice, DXCH_RINGCNT, &value) == -1) {
    const long err = ATDV_LASTERR(ch.LSIDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20019, "Dialogic API error dx_setparm(%d,0x%04x,%d)=%ld '%s'%s", ch.LSIDevice,
        static_cast<unsigned>(DXCH_RINGCNT), rings, err, ATDV_ERRMSGP(ch.LSIDevice),
        DxHint(err)));
  }
  return 0;
}

}  // namespace dialogic
