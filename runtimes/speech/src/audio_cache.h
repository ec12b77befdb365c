// The process's cache of synthesised texts.
//
// A telephone application speaks the same prompts all day: a text spoken again with
// the same mode, tags flag, attributes and format is handed over from here, audio
// and word and mark positions together, without a new synthesis. The cache holds at
// most its limit in bytes of audio and events and drops the least recently used
// texts first; a limit of 0 keeps nothing.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "runtimes/speech/src/synthesis_job.h"

namespace speech {

struct CacheKey {
  std::string mode;  // the mode's GUID as text
  std::string text;
  bool tagged = false;
  VoiceSettings voice;
  int output_rate = 0;

  std::string Flatten() const;
};

class AudioCache {
 public:
  static AudioCache& Instance();

  // The limit takes effect at once: a smaller one drops texts until it holds.
  void SetLimit(std::size_t bytes);

  std::shared_ptr<const SynthesizedAudio> Find(const CacheKey& key);
  // Audio larger than the whole limit is not kept.
  void Store(const CacheKey& key, SynthesizedAudio audio);

  std::size_t bytes() const;

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const SynthesizedAudio> audio;
    std::size_t bytes;
  };
  void Trim();

  mutable std::mutex mutex_;
  std::size_t limit_ = 0;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace speech
