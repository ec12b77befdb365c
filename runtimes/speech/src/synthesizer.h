// The one synthesis thread of the process.
//
// libespeak-ng keeps its state process-wide and is not reentrant, so one thread owns
// it and serves every engine: it takes the waiting texts in turn, one piece (a
// clause) of each at a time, so a long text never holds up another engine's speech.
// Each piece's 22050 Hz audio is converted to the engine's rate as it comes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtimes/speech/src/synthesis_job.h"

namespace speech {

struct VoiceInfo {
  std::string name;        // libespeak-ng's voice name, the mode name
  std::string identifier;  // its file, e.g. "gmw/en"
  std::string language;    // first language code, e.g. "en-gb"
  int gender = 0;          // 0 none, 1 male, 2 female
  int age = 0;
};

class Synthesizer {
 public:
  // The process's synthesiser, started on first use.
  static Synthesizer& Instance();

  // The voices libespeak-ng offers, in its order; empty when it could not start.
  const std::vector<VoiceInfo>& Voices() const { return voices_; }

  // Queues a text; the job's progress function tells of new audio.
  void Submit(std::shared_ptr<SynthesisJob> job);

  // Texts handed to libespeak-ng so far.
  std::uint64_t SynthesizedTexts() const;

  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

 private:
  Synthesizer();
  ~Synthesizer();

  struct Active;
  void Run();
  void SpeakNextPiece(Active& active);

  std::vector<VoiceInfo> voices_;
  bool ready_ = false;
  std::string loaded_voice_;  // the voice libespeak-ng has loaded; the thread's own

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<SynthesisJob>> incoming_;
  bool stopping_ = false;
  std::uint64_t synthesized_texts_ = 0;
  std::thread thread_;
};

}  // namespace speech
