// A spoken announcement: a text spoken by a voice of the speech library on a sound
// card's wave device, each word reported as the listener hears it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qrvlx/verbsapi.h>

namespace announcement {

struct Outcome {
  std::string voice;
  std::vector<std::int32_t> words;  // byte offsets in the text of the words heard
  std::vector<std::int32_t> marks;  // the <mark name="N"/> tags reached
  std::string error;                // the control's error that ended it
};

// Speaks `text` with the voice named `voice` on wave device `device` and waits for
// its end. Tags <mark name="N"/> in the text are obeyed.
Outcome Announce(verbsapi::app::Speaker& speaker, const std::string& text, const std::string& voice,
                 std::int32_t device = 0);

}  // namespace announcement
