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

// Walks every piece on each call: pieces of 100 and 250 samples give 350.
std::size_t SynthesizedAudio::SampleCount() const {
  std::size_t count = 0;
  for (const auto& piece : pieces) count += piece->size();
  return count;
}

void SynthesisJob::Append(std::vector<std::int16_t> samples, std::vector<SpeechEvent> events) {
  // An empty sample vector adds no piece, so a call that only carries events, or an empty drained
  // tail, leaves the piece count unchanged.
  auto piece = samples.empty() ? nullptr : std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
  {
    std::lock_guard lock(mutex_);
    if (piece) audio_.pieces.push_back(std::move(piece));
    audio_.events.insert(audio_.events.end(), events.begin(), events.end());
  }
  // Called after the lock is released, so a progress function that calls Read on this thread does
  // not block on mutex_.
  Tell();
}

void SynthesisJob::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  Tell();
}

void SynthesisJob::Tell() {
  // exchange returns the old flag: only the first Tell after a Read calls progress, and later ones
  // wait until the next Read clears it.
  if (progress_ && !told_.exchange(true)) progress_();
}

SynthesisJob::News SynthesisJob::Read(std::size_t pieces_seen, std::size_t events_seen) {
  // Cleared before reading: news that comes after this read is told again.
  told_.store(false);
  std::lock_guard lock(mutex_);
  News news;
  if (pieces_seen < audio_.pieces.size()) {
    // Copies shared pointers from index pieces_seen on: with 5 pieces and pieces_seen 3, the
    // reader gets pieces 3 and 4.
    news.pieces.assign(audio_.pieces.begin() + static_cast<std::ptrdiff_t>(pieces_seen), audio_.pieces.end());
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
