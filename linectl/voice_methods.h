// The voice methods of the line control (play, record, tones, phrases, digits and the
// sound-card methods), installed in the control's method table by DISPID. Each
// method refuses asynchronous mode when it must run synchronously, logs its call
// and arguments, runs the opening check, converts its optional arguments (the first
// invalid one is raised before anything reaches the line), runs its voice action
// (linectl/voice_actions.h) and ends with the closing check.
#pragma once

namespace qrvlx {

class CQrvlxCtrl;

// Puts the voice methods into the control's table.
void AddVoiceMethods(CQrvlxCtrl& control);

}  // namespace qrvlx
