// The synthesis thread over libespeak-ng; see synthesizer.h.
#include "runtimes/speech/src/synthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtimes/speech/src/resampler.h"

namespace speech {

struct Synthesizer::Active {
  std::shared_ptr<SynthesisJob> job;
  std::unique_ptr<Resampler> resampler;
  std::size_t next_segment = 0;
  std::uint64_t input_samples = 0;  // 22050 Hz samples of the pieces before this one
};

namespace {

// What the callback gathers during one espeak_Synth call. Only the synthesis thread
// runs the callback, so one static collector is enough.
struct PieceCollector {
  const SynthesisJob* job = nullptr;
  const TextSegment* segment = nullptr;
  std::vector<std::int16_t> samples;
  struct Word {
    std::uint64_t sample;
    std::uint32_t offset;
  };
  std::vector<Word> words;
};
PieceCollector collector;

int CollectAudio(short* samples, int count, espeak_EVENT* events) {
  if (samples && count > 0) collector.samples.insert(collector.samples.end(), samples, samples + count);
  for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_WORD || event->text_position <= 0) continue;
    // text_position counts characters from 1 within the piece.
    std::size_t byte = ByteOfCharacter(collector.segment->text, static_cast<std::size_t>(event->text_position - 1));
    collector.words.push_back({static_cast<std::uint64_t>(std::max(event->sample, 0)),
                               collector.segment->offset + static_cast<std::uint32_t>(byte)});
  }
  // Non-zero stops the synthesis of a text that was cancelled meanwhile.
  return collector.job && collector.job->cancelled() ? 1 : 0;
}

std::uint64_t ToOutputSample(std::uint64_t input_sample, int output_rate) {
  return input_sample * static_cast<std::uint64_t>(output_rate) / kSynthesisRate;
}

}  // namespace

Synthesizer& Synthesizer::Instance() {
  static Synthesizer synthesizer;
  return synthesizer;
}

Synthesizer::Synthesizer() {
  // libespeak-ng is set up here, before the thread exists, and afterwards used by the
  // thread alone.
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  ready_ = rate == kSynthesisRate;
  if (!ready_) return;
  espeak_SetSynthCallback(CollectAudio);
  for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
    VoiceInfo info;
    info.name = (*voice)->name ? (*voice)->name : "";
    info.identifier = (*voice)->identifier ? (*voice)->identifier : "";
    // languages: a priority byte, then a zero-terminated name, repeated.
    if ((*voice)->languages && (*voice)->languages[0]) info.language = (*voice)->languages + 1;
    info.gender = (*voice)->gender;
    info.age = (*voice)->age;
    voices_.push_back(std::move(info));
  }
  thread_ = std::thread([this] { Run(); });
}

Synthesizer::~Synthesizer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (ready_) espeak_Terminate();
}

void Synthesizer::Submit(std::shared_ptr<SynthesisJob> job) {
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(job));
    ++synthesized_texts_;
  }
  wake_.notify_one();
}

std::uint64_t Synthesizer::SynthesizedTexts() const {
  std::lock_guard lock(mutex_);
  return synthesized_texts_;
}

void Synthesizer::Run() {
  std::deque<Active> active;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !incoming_.empty() || !active.empty(); });
      if (stopping_) return;
      while (!incoming_.empty()) {
        Active next;
        next.job = std::move(incoming_.front());
        incoming_.pop_front();
        next.resampler = Resampler::Create(next.job->output_rate());
        active.push_back(std::move(next));
      }
    }
    // One piece of the text at the front, then it goes to the back of the line.
    Active current = std::move(active.front());
    active.pop_front();
    if (current.job->cancelled()) continue;
    if (!current.resampler || current.next_segment >= current.job->segments().size()) {
      if (current.resampler) {
        std::vector<std::int16_t> tail;
        current.resampler->Drain(tail);
        current.job->Append(std::move(tail), {});
      }
      current.job->Finish();
      continue;
    }
    SpeakNextPiece(current);
    active.push_back(std::move(current));
  }
}

void Synthesizer::SpeakNextPiece(Active& active) {
  SynthesisJob& job = *active.job;
  const TextSegment& segment = job.segments()[active.next_segment++];
  const int rate = job.output_rate();
  std::uint64_t piece_start = active.input_samples;

  std::vector<SpeechEvent> events;
  for (std::uint32_t mark : segment.marks_before) {
    events.push_back({ToOutputSample(piece_start, rate), SpeechEventKind::kMark, mark});
  }

  // The collector keeps its buffers' room from piece to piece.
  collector.job = &job;
  collector.segment = &segment;
  collector.samples.clear();
  collector.words.clear();
  if (!segment.text.empty()) {
    // Loading a voice reads its files and dictionary: only when the voice changes.
    if (job.voice().voice_name != loaded_voice_) {
      espeak_SetVoiceByName(job.voice().voice_name.c_str());
      loaded_voice_ = job.voice().voice_name;
    }
    espeak_SetParameter(espeakRATE, job.voice().speed, 0);
    espeak_SetParameter(espeakPITCH, job.voice().pitch, 0);
    espeak_SetParameter(espeakVOLUME, job.voice().volume, 0);
    unsigned int id = 0;
    espeak_Synth(segment.text.c_str(), segment.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, &id, nullptr);
  }
  collector.job = nullptr;
  const PieceCollector& piece = collector;

  for (const auto& word : piece.words) {
    events.push_back({ToOutputSample(piece_start + word.sample, rate), SpeechEventKind::kWord, word.offset});
  }
  // Words keep their order in the text even where the synthesiser's positions jitter.
  for (std::size_t i = 1; i < events.size(); ++i) events[i].sample = std::max(events[i].sample, events[i - 1].sample);

  std::vector<std::int16_t> output;
  output.reserve(piece.samples.size() * static_cast<std::size_t>(rate) / kSynthesisRate + 1024);
  active.resampler->Process(piece.samples, output);
  active.input_samples += piece.samples.size();
  job.Append(std::move(output), std::move(events));
}

}  // namespace speech

std::uint64_t SpeechSynthesizedTextCount() {
  return speech::Synthesizer::Instance().SynthesizedTexts();
}
