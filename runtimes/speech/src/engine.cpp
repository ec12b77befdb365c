// The engine: ITTSCentralA, ITTSAttributesA and ITTSDialogsA over the synthesiser,
// feeding one audio destination from its creating thread; see engine.h.
#include "platform/com/ref_counted.h"
#include "runtimes/speech/src/engine.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/kernel/registry.h"
#include "platform/window/window.h"
#include "runtimes/speech/src/audio_cache.h"
#include "runtimes/speech/src/engine_dialogs.h"
#include "runtimes/speech/src/module_count.h"
#include "runtimes/speech/src/synthesizer.h"

namespace speech {
namespace {

using platform::ComPtr;
using platform::E_INVALIDARG;
using platform::E_NOINTERFACE;
using platform::E_POINTER;
using platform::S_OK;

// Messages to the engine's window.
constexpr UINT kPumpMessage = platform::WM_USER + 1;      // new audio, free space, next text
constexpr UINT kBookMarkMessage = platform::WM_USER + 2;  // wParam: id, lParam: flushed
constexpr UINT kAttribMessage = platform::WM_USER + 3;    // wParam: TTSNSAC_* code
// While audio waits for room in the destination, the engine looks again this often
// even when the destination says nothing.
constexpr platform::UINT_PTR kRoomTimer = 1;
// At this period the engine asks for free space about 50 times a second while the current text
// still has samples it could not pass on.
constexpr UINT kRoomTimerMs = 20;

// TextData answers TTSERR_QUEUEFULL once this many texts wait behind the current one.
constexpr std::size_t kMaxQueuedTexts = 256;
// The rates offered to a destination, in order of preference.
constexpr std::array<int, 3> kOutputRates{11025, 8000, 6000};

// The destination's notifications, from whatever thread it makes them on, become
// messages to the engine's window. The sink holds only the window's number, so the
// destination keeping it does not keep the engine alive.
class DestinationSink final : public platform::RefCounted<IAudioDestNotifySink> {
 public:
  explicit DestinationSink(HWND target) : target_(target) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == IID_IAudioDestNotifySink) {
      *object = static_cast<IAudioDestNotifySink*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  // Start and stop reports are not forwarded; the engine sends its own AudioStart and AudioStop to
  // its sinks.
  HRESULT AudioStop(WORD) override { return S_OK; }
  HRESULT AudioStart() override { return S_OK; }
  // Only wakes the engine: the pump asks FreeSpace again itself, so the count and flag passed here
  // are not needed.
  HRESULT FreeSpace(DWORD, BOOL) override {
    platform::PostMessage(target_, kPumpMessage, 0, 0);
    return S_OK;
  }
  // The flushed flag travels as lParam 1 or 0 for OnBookMark.
  HRESULT BookMark(DWORD mark_id, BOOL flushed) override {
    platform::PostMessage(target_, kBookMarkMessage, mark_id, flushed ? 1 : 0);
    return S_OK;
  }

 private:
  ~DestinationSink() override = default;
  const HWND target_;
  LiveObject live_;
};

// One text given to TextData, from its queueing to its AudioStop.
struct Text {
  ComPtr<ITTSBufNotifySink> sink;
  std::shared_ptr<SynthesisJob> job;                // none when the cache had it
  std::shared_ptr<const SynthesizedAudio> cached;  // the cache's copy
  CacheKey key;

  std::vector<AudioPiece> pieces;  // received so far
  std::size_t samples = 0;         // in those pieces
  std::vector<SpeechEvent> events;
  bool finished = false;
  std::size_t fed = 0;          // samples given to the destination
  std::size_t piece = 0;        // where the next sample to feed is: pieces[piece]
  std::size_t piece_offset = 0;  // at this index
  std::size_t next_event = 0;   // events given to the destination as bookmarks
  bool end_marked = false;
};

// What each bookmark id stands for, so OnBookMark can turn the destination's callback into a word
// position, a text bookmark or the end of the text.
enum class MarkKind { kWord, kMark, kEnd };
struct IssuedMark {
  MarkKind kind;
  std::uint32_t value;
};

// Reads SizeKB as decimal digits and returns bytes, so "512" gives 524288 and "0" turns the cache
// off. A missing value or any non-digit falls back to the default, as does a running value above
// 2^30 KiB before another digit is added.
std::size_t CacheLimitSetting() {
  std::string path = std::string("HKEY_LOCAL_MACHINE\\") + kCacheSettingsKey;
  auto text = platform::registry::GetString(path, "SizeKB");
  if (!text) return static_cast<std::size_t>(kCacheDefaultKiB) * 1024;
  std::size_t kib = 0;
  for (char c : *text) {
    if (c < '0' || c > '9' || kib > (1u << 30)) return static_cast<std::size_t>(kCacheDefaultKiB) * 1024;
    kib = kib * 10 + static_cast<std::size_t>(c - '0');
  }
  return kib * 1024;
}

class Engine final : public platform::RefCounted<ITTSCentralA, ITTSAttributesA, ITTSDialogsA> {
 public:
  // mode is held by reference, so it must outlive the engine.
  Engine(const Mode& mode, ComPtr<IAudio> audio, ComPtr<IAudioDest> dest, int output_rate)
      : mode_(mode), audio_(std::move(audio)), dest_(std::move(dest)), output_rate_(output_rate) {}

  // Creates the window and hands the destination its notification sink.
  bool Open() {
    // Every message posted to this window is handled by HandleMessage through this lambda.
    window_ = platform::CreateWindow("SpeechEngineWindow", "",
                                     [this](HWND, UINT message, platform::WPARAM wparam, platform::LPARAM lparam) {
                                       return HandleMessage(message, wparam, lparam);
                                     });
    if (window_ == 0) return false;
    // The creating reference is dropped straight after PassNotify, whatever its result; the sink
    // lives on only if the destination kept a reference.
    auto* sink = new DestinationSink(window_);
    HRESULT hr = audio_->PassNotify(static_cast<IAudioDestNotifySink*>(sink), IID_IAudioDestNotifySink);
    sink->Release();
    // The limit is read on every Open and set on the one shared cache, so the most recently opened
    // engine's setting applies to all engines in the process.
    std::size_t cache_limit = CacheLimitSetting();
    cache_on_ = cache_limit > 0;
    AudioCache::Instance().SetLimit(cache_limit);
    return platform::SUCCEEDED(hr);
  }

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == IID_ITTSCentralA) {
      *object = static_cast<ITTSCentralA*>(this);
    } else if (iid == IID_ITTSAttributesA) {
      *object = static_cast<ITTSAttributesA*>(this);
    } else if (iid == IID_ITTSDialogsA) {
      *object = static_cast<ITTSDialogsA*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // ---- ITTSCentralA ----
  HRESULT Inject(const char*) override { return TTSERR_NOTSUPPORTED; }
  HRESULT ModeGet(PTTSMODEINFOA mode) override {
    if (!mode) return E_INVALIDARG;
    *mode = mode_.info;
    return S_OK;
  }
  HRESULT Phoneme(VOICECHARSET, DWORD, SDATA, PSDATA) override { return TTSERR_NOTSUPPORTED; }
  // Counts bytes handed to the destination across all texts since creation, not bytes already
  // played; a reset does not clear it.
  HRESULT PosnGet(QWORD* position) override {
    if (!position) return E_INVALIDARG;
    *position = fed_bytes_;
    return S_OK;
  }
  HRESULT TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* notify_sink, IID notify_iid) override;
  HRESULT ToFileTime(QWORD* time_stamp, FILETIME* file_time) override {
    if (!time_stamp || !file_time) return E_INVALIDARG;
    return audio_->ToFileTime(time_stamp, file_time);
  }
  // Stops the destination only while a text is current; BeginNextText leaves later texts unstarted
  // while paused_ holds.
  HRESULT AudioPause() override {
    if (paused_) return TTSERR_ALREADYPAUSED;
    paused_ = true;
    if (current_) audio_->Stop();
    return S_OK;
  }
  // Pump resumes the feeding it skipped while paused.
  HRESULT AudioResume() override {
    if (!paused_) return TTSERR_NOTPAUSED;
    paused_ = false;
    if (current_) audio_->Start();
    Pump();
    return S_OK;
  }
  HRESULT AudioReset() override;
  // AddRef followed by Attach leaves the map holding one reference of its own per key.
  HRESULT Register(void* notify_sink, IID notify_iid, DWORD* key) override {
    if (!notify_sink || !key) return E_INVALIDARG;
    if (notify_iid != IID_ITTSNotifySinkA) return TTSERR_INVALIDINTERFACE;
    auto* sink = static_cast<ITTSNotifySinkA*>(notify_sink);
    sink->AddRef();
    *key = next_sink_key_++;
    engine_sinks_.emplace(*key, ComPtr<ITTSNotifySinkA>::Attach(sink));
    return S_OK;
  }
  HRESULT UnRegister(DWORD key) override { return engine_sinks_.erase(key) ? S_OK : TTSERR_INVALIDKEY; }

  // ---- ITTSAttributesA ----
  HRESULT PitchGet(WORD* pitch) override { return Get(pitch, pitch_); }
  HRESULT PitchSet(WORD pitch) override { return Set(pitch_, pitch, kPitchMin, kPitchMax, TTSNSAC_PITCH); }
  HRESULT RealTimeGet(DWORD* real_time) override { return Get(real_time, real_time_); }
  HRESULT RealTimeSet(DWORD real_time) override {
    return Set(real_time_, real_time, kRealTimeMin, kRealTimeMax, TTSNSAC_REALTIME);
  }
  HRESULT SpeedGet(DWORD* speed) override { return Get(speed, speed_); }
  HRESULT SpeedSet(DWORD speed) override { return Set(speed_, speed, kSpeedMin, kSpeedMax, TTSNSAC_SPEED); }
  HRESULT VolumeGet(DWORD* volume) override { return Get(volume, volume_); }
  // The default is also the upper bound, so the default volume is the loudest.
  HRESULT VolumeSet(DWORD volume) override { return Set(volume_, volume, DWORD{0}, kVolumeDefault, TTSNSAC_VOLUME); }

  // ---- ITTSDialogsA ----
  HRESULT AboutDlg(HWND parent, const char* title) override { return Dialog(EngineDialog::kAbout, parent, title); }
  HRESULT LexiconDlg(HWND parent, const char* title) override {
    return Dialog(EngineDialog::kLexicon, parent, title);
  }
  HRESULT GeneralDlg(HWND parent, const char* title) override {
    return Dialog(EngineDialog::kGeneral, parent, title);
  }
  HRESULT TranslateDlg(HWND parent, const char* title) override {
    return Dialog(EngineDialog::kTranslate, parent, title);
  }

 private:
  // Texts are dropped without TextDataDone or AudioStop, then the sink is taken off the
  // destination before the window it posts to is destroyed.
  ~Engine() override {
    DropAllTexts();
    audio_->PassNotify(nullptr, IID_IAudioDestNotifySink);
    if (window_) platform::DestroyWindow(window_);
  }

  template <class T>
  HRESULT Get(T* out, T value) {
    if (!out) return E_INVALIDARG;
    *out = value;
    return S_OK;
  }
  template <class T>
  HRESULT Set(T& field, T value, T low, T high, DWORD change) {
    if (value < low || value > high) return TTSERR_VALUEOUTOFRANGE;
    if (field != value) {
      field = value;
      platform::PostMessage(window_, kAttribMessage, change, 0);
    }
    return S_OK;
  }
  HRESULT Dialog(EngineDialog which, HWND parent, const char* title) {
    return ShowEngineDialog(which, parent, title, {&mode_.info, pitch_, speed_, volume_, real_time_, output_rate_});
  }

  // Takes the louder of the two 16-bit halves and scales it to 0..100: 0x80004000 gives 0x8000 *
  // 100 / 0xFFFF = 50.
  VoiceSettings CurrentVoice() const {
    DWORD loudest = std::max(volume_ & 0xFFFF, volume_ >> 16);
    return {mode_.voice.name, pitch_, static_cast<int>(speed_), static_cast<int>(loudest * 100 / 0xFFFF)};
  }

  // A failed PosnGet yields 0.
  QWORD Now() {
    QWORD position = 0;
    audio_->PosnGet(&position);
    return position;
  }

  platform::LRESULT HandleMessage(UINT message, platform::WPARAM wparam, platform::LPARAM lparam);
  void Pump();
  void BeginNextText();
  void Feed();
  DWORD IssueMark(MarkKind kind, std::uint32_t value);
  void OnBookMark(DWORD id, bool flushed);
  void EndCurrentText();
  void DropAllTexts();

  const Mode& mode_;
  ComPtr<IAudio> audio_;
  ComPtr<IAudioDest> dest_;
  const int output_rate_;
  HWND window_ = 0;
  LiveObject live_;

  WORD pitch_ = kPitchDefault;
  DWORD speed_ = kSpeedDefault;
  DWORD volume_ = kVolumeDefault;
  DWORD real_time_ = kRealTimeDefault;
  bool cache_on_ = true;

  std::map<DWORD, ComPtr<ITTSNotifySinkA>> engine_sinks_;
  DWORD next_sink_key_ = 1;

  std::deque<std::unique_ptr<Text>> queue_;
  std::unique_ptr<Text> current_;
  std::map<DWORD, IssuedMark> issued_;
  DWORD next_mark_id_ = 1;
  QWORD fed_bytes_ = 0;
  bool paused_ = false;
  bool room_timer_ = false;
};

// The text ends at its first NUL, so dwSize may exceed it. A cache hit gives the text all its
// audio and events at once and marks it finished; otherwise a SynthesisJob is submitted whose
// progress callback posts kPumpMessage. Either way playback waits for a posted pump.
HRESULT Engine::TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* notify_sink, IID notify_iid) {
  if (charset != CHARSET_TEXT) return TTSERR_NOTSUPPORTED;
  if (!text.pData && text.dwSize > 0) return E_INVALIDARG;
  if (notify_sink && notify_iid != IID_ITTSBufNotifySink) return TTSERR_INVALIDINTERFACE;
  std::string_view given(static_cast<const char*>(text.pData), text.pData ? text.dwSize : 0);
  given = given.substr(0, given.find('\0'));
  if (given.size() > kMaxTextBytes || queue_.size() >= kMaxQueuedTexts) return TTSERR_QUEUEFULL;
  bool tagged = (flags & TTSDATAFLAG_TAGGED) != 0;
  auto segments = SplitText(given, tagged);
  // A text the splitter rejects fails here, before any sink reference is taken.
  if (!segments) return segments.error();

  auto entry = std::make_unique<Text>();
  if (notify_sink) {
    auto* sink = static_cast<ITTSBufNotifySink*>(notify_sink);
    sink->AddRef();
    entry->sink = ComPtr<ITTSBufNotifySink>::Attach(sink);
  }
  // The key records the voice as it is now; later attribute changes do not reach texts already
  // queued.
  entry->key = {platform::GuidToString(mode_.info.gModeID), std::string(given), tagged, CurrentVoice(), output_rate_};
  if (cache_on_) entry->cached = AudioCache::Instance().Find(entry->key);
  if (entry->cached) {
    entry->pieces = entry->cached->pieces;
    entry->samples = entry->cached->SampleCount();
    entry->events = entry->cached->events;
    entry->finished = true;
  } else {
    // The callback captures only the window handle and reaches the engine solely through a posted
    // message.
    HWND window = window_;
    entry->job = std::make_shared<SynthesisJob>(entry->key.voice, output_rate_, std::move(*segments),
                                                [window] { platform::PostMessage(window, kPumpMessage, 0, 0); });
    Synthesizer::Instance().Submit(entry->job);
  }
  queue_.push_back(std::move(entry));
  platform::PostMessage(window_, kPumpMessage, 0, 0);
  return S_OK;
}

HRESULT Engine::AudioReset() {
  // A text whose turn had not yet come still gets its one AudioStart and AudioStop,
  // so a caller waiting for the stop is not left waiting.
  if (!current_ && !queue_.empty()) BeginNextText();
  for (auto& waiting : queue_) {
    if (waiting->job) waiting->job->Cancel();
  }
  queue_.clear();
  if (!current_) return S_OK;
  if (current_->job) current_->job->Cancel();
  // Bookmarks the flush reports back are no longer ours: nothing of them was heard.
  issued_.clear();
  audio_->Flush();
  audio_->Stop();
  // The text ends at once, with TextDataDone and AudioStop, instead of waiting for its end
  // bookmark.
  EndCurrentText();
  return S_OK;
}

platform::LRESULT Engine::HandleMessage(UINT message, platform::WPARAM wparam, platform::LPARAM lparam) {
  switch (message) {
    case kPumpMessage:
      Pump();
      return 0;
    case kBookMarkMessage:
      OnBookMark(static_cast<DWORD>(wparam), lparam != 0);
      return 0;
    case kAttribMessage: {
      // Sinks are copied first, so a sink that registers or unregisters during its callback does
      // not disturb the loop.
      auto sinks = engine_sinks_;
      for (auto& [key, sink] : sinks) sink->AttribChanged(static_cast<DWORD>(wparam));
      return 0;
    }
    case platform::WM_TIMER:
      if (wparam == kRoomTimer) Pump();
      return 0;
    default:
      return 0;
  }
}

// Starts the next text if none is current and feeds unless paused, then keeps the room timer on
// exactly while the current text holds unfed samples; room_timer_ avoids repeated SetTimer and
// KillTimer calls. When feeding has caught up with a job still synthesising, the timer goes off
// and the job's posted pump takes over.
void Engine::Pump() {
  if (!current_ && !queue_.empty()) BeginNextText();
  if (current_ && !paused_) Feed();
  bool waiting_for_room = current_ && current_->fed < current_->samples;
  if (waiting_for_room != room_timer_) {
    if (waiting_for_room) {
      platform::SetTimer(window_, kRoomTimer, kRoomTimerMs);
    } else {
      platform::KillTimer(window_, kRoomTimer);
    }
    room_timer_ = waiting_for_room;
  }
}

// Claim and the sinks' AudioStart come once per text, paired with UnClaim in EndCurrentText or
// DropAllTexts; while paused the destination is claimed but not started.
void Engine::BeginNextText() {
  current_ = std::move(queue_.front());
  queue_.pop_front();
  audio_->Claim();
  if (!paused_) audio_->Start();
  QWORD now = Now();
  auto sinks = engine_sinks_;
  for (auto& [key, sink] : sinks) sink->AudioStart(now);
  if (current_ && current_->sink) current_->sink->TextDataStarted(now);
}

// Ids run 1, 2, … and skip 0 on wrap-around; each stays in issued_ until its callback returns.
DWORD Engine::IssueMark(MarkKind kind, std::uint32_t value) {
  DWORD id = next_mark_id_++;
  if (next_mark_id_ == 0) next_mark_id_ = 1;
  issued_.emplace(id, IssuedMark{kind, value});
  dest_->BookMark(id);
  return id;
}

// Pulls new pieces and events by telling the job how many it already has, then passes samples in
// chunks cut at the next event's sample, the end of the current piece or the free space, whichever
// is least. With 100 fed, a word at sample 300, 800 samples left in the piece and 1000 free bytes,
// count = min(200, 800, 500) = 200.
void Engine::Feed() {
  Text& text = *current_;
  if (text.job && !text.finished) {
    auto news = text.job->Read(text.pieces.size(), text.events.size());
    for (auto& piece : news.pieces) {
      text.samples += piece->size();
      text.pieces.push_back(std::move(piece));
    }
    text.events.insert(text.events.end(), news.events.begin(), news.events.end());
    text.finished = news.finished;
  }
  for (;;) {
    // A word's bookmark goes in just before the word's first sample.
    while (text.next_event < text.events.size() && text.events[text.next_event].sample <= text.fed) {
      const SpeechEvent& event = text.events[text.next_event++];
      IssueMark(event.kind == SpeechEventKind::kWord ? MarkKind::kWord : MarkKind::kMark, event.value);
    }
    // Everything received so far has been passed on; more arrives with a later pump.
    if (text.fed >= text.samples) break;
    std::size_t limit = text.samples;
    if (text.next_event < text.events.size()) {
      limit = std::min<std::size_t>(limit, static_cast<std::size_t>(text.events[text.next_event].sample));
    }
    DWORD free_bytes = 0;
    // A destination failure ends this round; the room timer brings the next attempt.
    if (platform::FAILED(dest_->FreeSpace(&free_bytes, nullptr))) break;
    const std::vector<std::int16_t>& piece = *text.pieces[text.piece];
    std::size_t count = std::min({limit - text.fed, piece.size() - text.piece_offset,
                                  static_cast<std::size_t>(free_bytes / sizeof(std::int16_t))});
    if (count == 0) break;
    // DataSet copies the block and leaves it as it is; the piece may be the cache's.
    auto* first = const_cast<std::int16_t*>(piece.data() + text.piece_offset);
    if (platform::FAILED(dest_->DataSet(first, static_cast<DWORD>(count * sizeof(std::int16_t))))) break;
    text.fed += count;
    text.piece_offset += count;
    if (text.piece_offset == piece.size()) {
      ++text.piece;
      text.piece_offset = 0;
    }
    fed_bytes_ += count * sizeof(std::int16_t);
  }
  // The end bookmark goes in only once the job has finished and every sample has been passed on,
  // so its callback marks the end of playback.
  if (text.finished && text.fed == text.samples && !text.end_marked) {
    // Events placed past the audio's end (a mark after the last word) come before the end.
    while (text.next_event < text.events.size()) {
      const SpeechEvent& event = text.events[text.next_event++];
      IssueMark(event.kind == SpeechEventKind::kWord ? MarkKind::kWord : MarkKind::kMark, event.value);
    }
    text.end_marked = true;
    IssueMark(MarkKind::kEnd, 0);
  }
}

// Unknown ids, including those cleared by a reset, are ignored. Word and text bookmarks reach the
// text's sink only when played, not flushed; the end mark finishes the text either way and posts a
// pump for the next one.
void Engine::OnBookMark(DWORD id, bool flushed) {
  auto found = issued_.find(id);
  if (found == issued_.end()) return;
  IssuedMark mark = found->second;
  issued_.erase(found);
  if (!current_) return;
  ComPtr<ITTSBufNotifySink> sink = current_->sink;
  switch (mark.kind) {
    case MarkKind::kWord:
      if (!flushed && sink) sink->WordPosition(Now(), mark.value);
      break;
    case MarkKind::kMark:
      if (!flushed && sink) sink->BookMark(Now(), mark.value);
      break;
    case MarkKind::kEnd:
      EndCurrentText();
      platform::PostMessage(window_, kPumpMessage, 0, 0);
      break;
  }
}

// Only a synthesised text whose job finished uncancelled is stored; a cache hit is not stored
// again, and a reset text is cancelled and so skipped.
void Engine::EndCurrentText() {
  // current_ is cleared first, so the next Pump starts the following text.
  std::unique_ptr<Text> text = std::move(current_);
  audio_->UnClaim();
  if (text->job && text->finished && !text->job->cancelled() && cache_on_) {
    AudioCache::Instance().Store(text->key, text->job->Result());
  }
  QWORD now = Now();
  if (text->sink) text->sink->TextDataDone(now, 0);
  auto sinks = engine_sinks_;
  for (auto& [key, sink] : sinks) sink->AudioStop(now);
}

// Silent teardown for the destructor: jobs are cancelled and the destination flushed, stopped and
// unclaimed, with no notification to any sink.
void Engine::DropAllTexts() {
  for (auto& waiting : queue_) {
    if (waiting->job) waiting->job->Cancel();
  }
  queue_.clear();
  if (current_) {
    if (current_->job) current_->job->Cancel();
    issued_.clear();
    audio_->Flush();
    audio_->Stop();
    audio_->UnClaim();
    current_.reset();
  }
}

}  // namespace

// Tries 11025, 8000 and 6000 Hz in turn as 16-bit mono PCM and keeps the first rate the
// destination accepts with exactly S_OK; at 8000 Hz the format carries 16000 bytes a second in
// 2-byte blocks.
HRESULT CreateEngine(const Mode& mode, IUnknown* audio, ITTSCentralA** central) {
  // *central is nulled before the other checks, so every failure leaves it null.
  if (!central) return E_INVALIDARG;
  *central = nullptr;
  if (!audio) return E_INVALIDARG;
  ComPtr<IAudio> audio_interface;
  ComPtr<IAudioDest> dest_interface;
  if (platform::FAILED(audio->QueryInterface(IID_IAudio, audio_interface.PutVoid())) ||
      platform::FAILED(audio->QueryInterface(IID_IAudioDest, dest_interface.PutVoid()))) {
    return TTSERR_INVALIDINTERFACE;
  }
  int chosen = 0;
  for (int rate : kOutputRates) {
    WaveFormat format{1, 1, static_cast<DWORD>(rate), static_cast<DWORD>(rate) * 2, 2, 16, 0};
    if (audio_interface->WaveFormatSet(SDATA{&format, sizeof format}) == S_OK) {
      chosen = rate;
      break;
    }
  }
  if (chosen == 0) return TTSERR_WAVEFORMATNOTSUPPORTED;
  auto* engine = new Engine(mode, std::move(audio_interface), std::move(dest_interface), chosen);
  // Release drops the creating reference of an engine that could not open.
  if (!engine->Open()) {
    engine->Release();
    return platform::E_FAIL;
  }
  *central = engine;
  return S_OK;
}

}  // namespace speech
