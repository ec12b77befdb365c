// One text's synthesis: what an engine asks for and what the synthesiser hands back.
//
// The synthesiser thread appends audio and events piece by piece; the engine's
// thread reads what is new. Positions are sample numbers of the output audio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtimes/speech/src/text_segments.h"

namespace speech {

struct VoiceSettings {
  std::string voice_name;  // libespeak-ng's name of the voice
  int pitch = 50;          // 0..100
  int speed = 175;         // words per minute
  int volume = 100;        // 0..100
};

enum class SpeechEventKind : std::uint8_t { kWord, kMark };

struct SpeechEvent {
  std::uint64_t sample = 0;  // output sample before which the event is heard
  SpeechEventKind kind = SpeechEventKind::kWord;
  std::uint32_t value = 0;   // word: byte offset in the text; mark: its id
};

// A text's complete synthesis, as kept by the cache.
struct SynthesizedAudio {
  std::vector<std::int16_t> samples;
  std::vector<SpeechEvent> events;
};

class SynthesisJob {
 public:
  // `progress` is called on the synthesiser's thread after each piece and at the end.
  SynthesisJob(VoiceSettings voice, int output_rate, std::vector<TextSegment> segments,
               std::function<void()> progress);

  const VoiceSettings& voice() const { return voice_; }
  int output_rate() const { return output_rate_; }
  const std::vector<TextSegment>& segments() const { return segments_; }

  void Cancel() { cancelled_.store(true); }
  bool cancelled() const { return cancelled_.load(); }

  // The synthesiser's side.
  void Append(std::vector<std::int16_t> samples, std::vector<SpeechEvent> events);
  void Finish();

  // The engine's side: copies what came after the given counts.
  struct News {
    std::vector<std::int16_t> samples;
    std::vector<SpeechEvent> events;
    bool finished = false;
  };
  News Read(std::size_t samples_seen, std::size_t events_seen) const;

  // The whole result, once finished (for the cache).
  SynthesizedAudio Result() const;

 private:
  const VoiceSettings voice_;
  const int output_rate_;
  const std::vector<TextSegment> segments_;
  const std::function<void()> progress_;
  std::atomic<bool> cancelled_{false};

  mutable std::mutex mutex_;
  SynthesizedAudio audio_;
  bool finished_ = false;
};

}  // namespace speech
