// One text's synthesis: what an engine asks for and what the synthesiser hands back.
//
// The synthesiser thread appends audio and events piece by piece; the engine's
// thread reads what is new. Positions are sample numbers of the output audio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// Audio is handed on in the pieces it was made in, shared, never copied: the
// synthesiser makes a piece, the engine feeds it, the cache keeps it.
using AudioPiece = std::shared_ptr<const std::vector<std::int16_t>>;

// A text's complete synthesis, as kept by the cache.
struct SynthesizedAudio {
  std::vector<AudioPiece> pieces;
  std::vector<SpeechEvent> events;

  std::size_t SampleCount() const;
};

class SynthesisJob {
 public:
  // `progress` is called on the synthesiser's thread when there is news (a piece's
  // audio, the end) and the engine has read everything told before: one wake-up
  // covers all that came meanwhile.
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

 private:
  void Tell();

 public:

  // The engine's side: what came after the given counts of pieces and events.
  struct News {
    std::vector<AudioPiece> pieces;
    std::vector<SpeechEvent> events;
    bool finished = false;
  };
  News Read(std::size_t pieces_seen, std::size_t events_seen);

  // The whole result, once finished (for the cache).
  SynthesizedAudio Result() const;

 private:
  const VoiceSettings voice_;
  const int output_rate_;
  const std::vector<TextSegment> segments_;
  const std::function<void()> progress_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> told_{false};  // progress was called and the engine has not read since

  mutable std::mutex mutex_;
  SynthesizedAudio audio_;
  bool finished_ = false;
};

}  // namespace speech
