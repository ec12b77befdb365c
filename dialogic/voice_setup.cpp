// Loading speed and volume tables, tones and digit detection onto a new voice channel.
#include "dialogic/voice_setup.h"

#include <cstdio>
#include <string>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/tone_list.h"
#include "config/tone_load.h"
#include "dialogic/digits.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/error_texts.h"
#include "dialogic/speed_volume.h"

namespace dialogic {

namespace {

// Error-box code shown when a speed or volume table fails to load.
constexpr int kErrTableLoad = 30000;

void LoadTable(int device, unsigned short table, const char* table_name, const char* var,
               const std::array<signed char, 21>& steps) {
  DX_SVMT svmt = ModificationTable(steps);
  char call[96];
  // The call text is built first so that both the failure and the startup log show the same text.
  std::snprintf(call, sizeof call, "dx_setsvmt(%d, %s, &%s, 0)", device, table_name, var);
  // A failure is logged with "@F" and shown in an error box but not returned, so channel setup
  // goes on. Success is logged only when startup logging is on.
  if (dx_setsvmt(device, table, &svmt, 0) == -1) {
    const std::string text = DialogicErrorText(ATDV_LASTERR(device));
    LogPrintf("@F %s=%s\n", call, text.c_str());
    ErrorBox(kErrTableLoad, "%s=%s", call, text.c_str());
  } else if (g_Control.LogStartup != 0) {
    LogPrintf("%s\n", call);
  }
}

}  // namespace

// Loads the speed table, then the volume table, then the tones, then enables digit detection. Only
// the digit-detection status is returned; tone-load errors go through ReportError by way of the
// callback.
qrvlx::Status SetUpVoiceChannel(qrvlx::LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const int device = ch.VoiceDevice;
  LoadTable(device, SV_SPEEDTBL, "SV_SPEEDTBL", "SMT", kSpeedSteps);
  LoadTable(device, SV_VOLUMETBL, "SV_VOLUMETBL", "VMT", kVolumeSteps);
  config::LoadTones(config::TheToneList(), device, line, &ch.CpaParms,
                    [control](int code, const std::string& text) {
                      qrvlx::ReportError(control, static_cast<unsigned>(code), "%s", text.c_str());
                    });
  return EnableDigitType(control, line, 1);
}

}  // namespace dialogic
