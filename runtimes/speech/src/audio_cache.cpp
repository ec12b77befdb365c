// The cache of synthesised texts; see audio_cache.h.
#include "runtimes/speech/src/audio_cache.h"

#include <utility>

namespace speech {
namespace {

// Charges two bytes per sample plus the in-memory size of each event against the limit, so 8000
// samples and two events cost 16000 plus twice sizeof(SpeechEvent).
std::size_t SizeOf(const SynthesizedAudio& audio) {
  return audio.SampleCount() * sizeof(std::int16_t) + audio.events.size() * sizeof(SpeechEvent);
}

void AppendField(std::string& out, std::string_view field) {
  // Length first, so that no two different keys flatten alike.
  out += std::to_string(field.size());
  // A field "ab" appends "2:ab".
  out += ':';
  out += field;
}

}  // namespace

// Every setting that shapes the audio goes in, with numbers as decimal text, so texts differing in
// any one of them get different keys.
std::string CacheKey::Flatten() const {
  std::string out;
  AppendField(out, mode);
  AppendField(out, tagged ? "1" : "0");
  AppendField(out, voice.voice_name);
  AppendField(out, std::to_string(voice.pitch));
  AppendField(out, std::to_string(voice.speed));
  AppendField(out, std::to_string(voice.volume));
  AppendField(out, std::to_string(output_rate));
  AppendField(out, text);
  return out;
}

AudioCache& AudioCache::Instance() {
  static AudioCache cache;
  return cache;
}

void AudioCache::SetLimit(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  limit_ = bytes;
  Trim();
}

// A hit moves the entry to the front, marking it most recently used; splice keeps the iterator
// held in index_ valid, and the shared pointer lets the caller keep the audio after Trim drops the
// entry.
std::shared_ptr<const SynthesizedAudio> AudioCache::Find(const CacheKey& key) {
  std::lock_guard lock(mutex_);
  auto found = index_.find(key.Flatten());
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->audio;
}

void AudioCache::Store(const CacheKey& key, SynthesizedAudio audio) {
  std::size_t size = SizeOf(audio);
  std::lock_guard lock(mutex_);
  if (size > limit_) return;
  std::string flat = key.Flatten();
  // An entry already stored under the same key is kept as it is, neither replaced nor moved to the
  // front.
  if (index_.contains(flat)) return;
  entries_.push_front({flat, std::make_shared<const SynthesizedAudio>(std::move(audio)), size});
  index_.emplace(std::move(flat), entries_.begin());
  bytes_ += size;
  Trim();
}

std::size_t AudioCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

// Drops from the back, the least recently used end, until the total fits; the caller must hold
// mutex_.
void AudioCache::Trim() {
  while (bytes_ > limit_ && !entries_.empty()) {
    bytes_ -= entries_.back().bytes;
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
}

}  // namespace speech

std::uint64_t SpeechCachedBytes() {
  return speech::AudioCache::Instance().bytes();
}
