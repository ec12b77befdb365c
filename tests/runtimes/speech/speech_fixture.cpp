// The speech library's test fixture; see speech_fixture.h.
#include "tests/runtimes/speech/speech_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/window/window.h"

namespace speech_test {

using platform::E_NOINTERFACE;
using platform::S_OK;

// IUnknown and IAudio both answer with the IAudio base pointer, so an identity query and an IAudio
// query give the same address; IAudioDest gets the other base. Each successful query adds a
// reference that the caller must release, and any other IID clears the out pointer.
HRESULT RecordingDestination::QueryInterface(REFIID iid, void** object) {
  if (iid == platform::IID_IUnknown || iid == IID_IAudio) {
    *object = static_cast<IAudio*>(this);
  } else if (iid == IID_IAudioDest) {
    *object = static_cast<IAudioDest*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Only counts calls. Recorded samples and marks stay, because this destination treats everything
// given as already heard; the reset test expects exactly one flush.
HRESULT RecordingDestination::Flush() {
  ++flushes;
  return S_OK;
}

HRESULT RecordingDestination::LevelGet(DWORD* level) {
  *level = 0xFFFF;
  return S_OK;
}

// A non-null sink passed with any IID other than IAudioDestNotifySink is refused, while a null
// sink clears the current one. Attach takes the pointer without adding a reference, so the AddRef
// first gives sink_ a reference of its own.
HRESULT RecordingDestination::PassNotify(void* sink, IID iid) {
  if (sink && iid != IID_IAudioDestNotifySink) return AUDERR_INVALIDNOTIFYSINK;
  auto* next = static_cast<IAudioDestNotifySink*>(sink);
  if (next) next->AddRef();
  sink_ = ComPtr<IAudioDestNotifySink>::Attach(next);
  return S_OK;
}

// Position is in bytes, two per 16-bit mono sample, so 1000 recorded samples report 2000. TotalGet
// reuses this, so total and position are always equal here.
HRESULT RecordingDestination::PosnGet(QWORD* position) {
  *position = samples.size() * 2;
  return S_OK;
}

// A second claim fails without touching the counters, so claims counts only real transitions;
// UnClaim below mirrors this.
HRESULT RecordingDestination::Claim() {
  if (claimed) return AUDERR_ALREADYCLAIMED;
  claimed = true;
  ++claims;
  return S_OK;
}

HRESULT RecordingDestination::UnClaim() {
  if (!claimed) return AUDERR_NOTCLAIMED;
  claimed = false;
  ++unclaims;
  return S_OK;
}

HRESULT RecordingDestination::Start() {
  if (!claimed) return AUDERR_NOTCLAIMED;
  ++starts;
  return S_OK;
}

// Puts the byte position, truncated to 32 bits, straight into the low half, with the high half
// always zero; there is no scaling to time.
HRESULT RecordingDestination::ToFileTime(QWORD* position, FILETIME* file_time) {
  file_time->dwLowDateTime = static_cast<DWORD>(*position);
  file_time->dwHighDateTime = 0;
  return S_OK;
}

// At least 16 bytes are needed, enough for the fields up to wBitsPerSample. At most sizeof offered
// bytes are copied, so a shorter buffer leaves the rest zero. Every offered rate is logged before
// the check, refused ones too. Only tag 1, mono and 16 bits pass, and with a nonzero accepted rate
// only that rate: RecordingDestination(8000) refuses 11025 and keeps its previous rate.
HRESULT RecordingDestination::WaveFormatSet(SDATA format) {
  if (format.dwSize < 16) return platform::E_INVALIDARG;
  WaveFormat offered{};
  std::memcpy(&offered, format.pData, std::min<std::size_t>(format.dwSize, sizeof offered));
  offered_rates.push_back(offered.nSamplesPerSec);
  if (offered.wFormatTag != 1 || offered.nChannels != 1 || offered.wBitsPerSample != 16 ||
      (accepted_rate_ != 0 && offered.nSamplesPerSec != accepted_rate_)) {
    return AUDERR_WAVEFORMATNOTSUPPORTED;
  }
  rate = offered.nSamplesPerSec;
  return S_OK;
}

// Always reports 1 << 20 = 1048576 bytes free and never end of file.
HRESULT RecordingDestination::FreeSpace(DWORD* free_bytes, BOOL* eof) {
  *free_bytes = 1 << 20;
  if (eof) *eof = 0;
  return S_OK;
}

// Requires a claim. Appends size / 2 samples, so an odd trailing byte is dropped: 7 bytes add 3
// samples.
HRESULT RecordingDestination::DataSet(void* data, DWORD size) {
  if (!claimed) return AUDERR_NOTCLAIMED;
  auto* first = static_cast<const std::int16_t*>(data);
  samples.insert(samples.end(), first, first + size / 2);
  return S_OK;
}

// Records the bytes given before the mark, then reports it to the sink at once with flushed 0,
// since nothing here is ever held back.
HRESULT RecordingDestination::BookMark(DWORD id) {
  marks.push_back({id, samples.size() * 2});
  if (sink_) sink_->BookMark(id, 0);
  return S_OK;
}

int RecordingSinks::Count(Kind kind) const {
  int n = 0;
  for (const auto& event : events) n += event.kind == kind;
  return n;
}

// Values come back in the order the engine reported them.
std::vector<DWORD> RecordingSinks::Values(Kind kind) const {
  std::vector<DWORD> values;
  for (const auto& event : events) {
    if (event.kind == kind) values.push_back(event.value);
  }
  return values;
}

// IUnknown maps to the ITTSNotifySinkA base, so both identity and that interface share one
// address.
HRESULT RecordingSinks::QueryInterface(REFIID iid, void** object) {
  if (iid == platform::IID_IUnknown || iid == IID_ITTSNotifySinkA) {
    *object = static_cast<ITTSNotifySinkA*>(this);
  } else if (iid == IID_ITTSBufNotifySink) {
    *object = static_cast<ITTSBufNotifySink*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// COM must be up before the library is registered and the enumerator created. A failed ASSERT
// returns from SetUp early, and gtest then skips the test body.
void SpeechTest::SetUp() {
  ASSERT_EQ(platform::CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), S_OK);
  ASSERT_EQ(platform::CoCreateInstance(CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL, IID_ITTSEnumA,
                                       enumerator_.PutVoid()),
            S_OK);
}

// The enumerator is released before CoUninitialize so it does not outlive COM on this thread.
void SpeechTest::TearDown() {
  enumerator_.Reset();
  platform::CoUninitialize();
}

// Reset rewinds the enumeration, so every call lists all modes from the start. The loop ends at
// the first result other than S_OK or at a fetch of zero.
std::vector<TTSMODEINFOA> SpeechTest::AllModes() {
  std::vector<TTSMODEINFOA> modes;
  enumerator_->Reset();
  TTSMODEINFOA mode;
  ULONG fetched = 0;
  while (enumerator_->Next(1, &mode, &fetched) == S_OK && fetched == 1) modes.push_back(mode);
  return modes;
}

// Matches the mode name exactly. If none matches, it records a non-fatal failure and returns a
// zeroed mode, so the caller goes on with a zero mode ID.
TTSMODEINFOA SpeechTest::EnglishMode() {
  for (const auto& mode : AllModes()) {
    if (std::string(mode.szModeName) == "English (Great Britain)") return mode;
  }
  ADD_FAILURE() << "no British English voice";
  return {};
}

// Failures are EXPECTs, so the caller may get an empty pointer and must check it. A null sinks
// skips registration, and the registration key is discarded.
ComPtr<ITTSCentralA> SpeechTest::Select(const TTSMODEINFOA& mode, RecordingDestination* dest,
                                        RecordingSinks* sinks) {
  ComPtr<ITTSCentralA> engine;
  HRESULT hr = enumerator_->Select(mode.gModeID, engine.Put(), static_cast<IAudio*>(dest));
  EXPECT_EQ(hr, S_OK);
  if (engine && sinks) {
    DWORD key = 0;
    EXPECT_EQ(engine->Register(static_cast<ITTSNotifySinkA*>(sinks), IID_ITTSNotifySinkA, &key), S_OK);
  }
  return engine;
}

// The target is a total of AudioStops seen by these sinks, not a count of new ones.
void SpeechTest::WaitForStops(RecordingSinks* sinks, int stops) {
  auto result = platform::PumpMessagesUntil([&] { return sinks->Count(RecordingSinks::kAudioStop) >= stops; },
                                            std::chrono::minutes(1));
  ASSERT_EQ(result, platform::PumpResult::kDone) << "the engine never stopped";
}

// The stops are counted before TextData, so the wait is for one more than before; this works when
// the same sinks already saw other texts. Size plus one passes the terminating NUL, and the wait
// happens only on success.
HRESULT SpeechTest::SpeakAndWait(ITTSCentralA* engine, RecordingSinks* sinks, const std::string& text,
                                 bool tagged) {
  int stops = sinks->Count(RecordingSinks::kAudioStop);
  HRESULT hr = engine->TextData(CHARSET_TEXT, tagged ? TTSDATAFLAG_TAGGED : 0,
                                SDATA{const_cast<char*>(text.c_str()), static_cast<DWORD>(text.size() + 1)},
                                static_cast<ITTSBufNotifySink*>(sinks), IID_ITTSBufNotifySink);
  if (hr == S_OK) WaitForStops(sinks, stops + 1);
  return hr;
}

// RTLD_NOLOAD only finds a library already loaded, so if it is not loaded this fails the
// expectation and returns 0. The dlclose balances this dlopen's reference. A missing symbol gives
// 0 without a failure.
std::uint64_t SpeechTest::SynthesizedTexts() {
  void* library = dlopen(SPEECH_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(library, nullptr);
  if (!library) return 0;
  auto count = reinterpret_cast<SpeechCounterFn>(dlsym(library, "SpeechSynthesizedTextCount"));
  std::uint64_t value = count ? count() : 0;
  dlclose(library);
  return value;
}

// Returns 0 when the program cannot be started or writes no more than a header.
double EspeakDuration(const std::string& voice_name, const std::string& text) {
  std::string command = "espeak-ng -v '" + voice_name + "' --stdout '" + text + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return 0;
  std::vector<char> wav;
  char block[4096];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, pipe.get())) > 0) wav.insert(wav.end(), block, block + n);
  // A 44-byte header of 16-bit mono at 22050 Hz; espeak-ng leaves its sizes unset
  // when writing to a pipe, so the length is what came.
  if (wav.size() <= 44) return 0;
  // The 16-bit samples after the header are copied out; an odd trailing byte is dropped.
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return SpokenDuration(samples, 22050);
}

// Samples with a magnitude over 200 count as speech. At rate 10, {0, 300, 0, -250, 0} gives first
// at index 1 and last.base() at index 4, so 3 samples make 0.3 seconds. All-silent or empty input
// returns 0.
double SpokenDuration(const std::vector<std::int16_t>& samples, unsigned rate) {
  constexpr int kSilence = 200;
  auto loud = [](std::int16_t s) { return s > kSilence || s < -kSilence; };
  auto first = std::find_if(samples.begin(), samples.end(), loud);
  auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  if (first == samples.end()) return 0;
  return static_cast<double>(std::distance(first, last.base())) / rate;
}

// Empty input returns 0 rather than dividing by zero. {300, -400} gives sqrt((90000 + 160000) /
// 2), about 353.6.
double Rms(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace speech_test
