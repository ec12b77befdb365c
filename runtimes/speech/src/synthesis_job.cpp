// One text's synthesis, shared by the synthesiser and an engine; see synthesis_job.h.
#include "runtimes/speech/src/synthesis_job.h"

#include <utility>

namespace speech {

SynthesisJob::SynthesisJob(VoiceSettings voice, int output_rate, std::vector<TextSegment> segments,
                           std::function<void()> progress)
    : voice_(std::move(voice)),
      output_rate_(output_rate),
      segments_(std::move(segments)),
      progress_(std::move(progress)) {}

void SynthesisJob::Append(std::vector<std::int16_t> samples, std::vector<SpeechEvent> events) {
  {
    std::lock_guard lock(mutex_);
    audio_.samples.insert(audio_.samples.end(), samples.begin(), samples.end());
    audio_.events.insert(audio_.events.end(), events.begin(), events.end());
  }
  if (progress_) progress_();
}

void SynthesisJob::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  if (progress_) progress_();
}

SynthesisJob::News SynthesisJob::Read(std::size_t samples_seen, std::size_t events_seen) const {
  std::lock_guard lock(mutex_);
  News news;
  if (samples_seen < audio_.samples.size()) {
    news.samples.assign(audio_.samples.begin() + static_cast<std::ptrdiff_t>(samples_seen), audio_.samples.end());
  }
  if (events_seen < audio_.events.size()) {
    news.events.assign(audio_.events.begin() + static_cast<std::ptrdiff_t>(events_seen), audio_.events.end());
  }
  news.finished = finished_;
  return news;
}

SynthesizedAudio SynthesisJob::Result() const {
  std::lock_guard lock(mutex_);
  return audio_;
}

}  // namespace speech
