// Voicemail: greet the caller, record until silence or "#", play the message back,
// and let the caller save it ("1") or record again ("2"), a few times at most.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <qrvlx/qrvlx.h>

namespace voicemail {

struct Prompts {
  std::string greeting;  // "please leave a message after the tone"
  std::string menu;      // "press 1 to save, 2 to record again"
  std::string saved;     // "your message has been saved"
  std::string goodbye;
};

struct Settings {
  int maxRecordings = 3;  // the first recording and the re-recordings
  std::int16_t maxSecs = 60;
  std::int16_t maxSilence = 3;  // seconds of silence that end a recording
};

// What the caller side is told: "recording" (the beep is about to sound), "menu"
// (the choice is asked for).
using Cue = std::function<void(const std::string& step)>;

struct Outcome {
  bool saved = false;
  int recordings = 0;
  std::string error;  // the control's error that ended the call (20102 when the caller hung up)
};

// Takes one message on an answered call; the message ends up in `message` (a WAVE
// file, 8-bit PCM at 8 kHz) when saved, and is removed otherwise.
Outcome TakeMessage(qrvlx::app::Line& line, const Prompts& prompts, const Settings& settings,
                    const std::filesystem::path& message, const Cue& cue = {});

}  // namespace voicemail
