// The voice methods of CQrvlxCtrl by DISPID, one group a file.
#include "linectl/voice_methods.h"

#include "linectl/voice_members.h"

namespace qrvlx {

void AddVoiceMethods(CQrvlxCtrl& control) {
  VoiceMethods::AddPlayAndRecord(control);
  VoiceMethods::AddPhrasesAndTones(control);
  VoiceMethods::AddSoundCard(control);
  VoiceMethods::AddDigits(control);
}

}  // namespace qrvlx
