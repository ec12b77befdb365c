// Test fixture of the speech library: the library registered and loaded through COM
// under the test's machine root, a destination that records what an engine gives
// it, and sinks that record what the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/ref_counted.h"
#include "platform/com/com.h"
#include "speech.h"

namespace speech_test {

using namespace speech;
using platform::ComPtr;

// An audio destination that plays instantly: everything given is heard at once, so
// each bookmark is reported (not flushed) as soon as it is given.
class RecordingDestination final : public platform::RefCounted<IAudio, IAudioDest> {
 public:
  // accepted_rate 0: any 16-bit mono rate.
  explicit RecordingDestination(DWORD accepted_rate = 0) : accepted_rate_(accepted_rate) {}

  struct Mark {
    DWORD id;
    QWORD position;  // bytes given before it
  };

  std::vector<std::int16_t> samples;
  std::vector<Mark> marks;
  std::vector<DWORD> offered_rates;
  DWORD rate = 0;
  int claims = 0, unclaims = 0, starts = 0, flushes = 0;
  bool claimed = false;

  HRESULT QueryInterface(REFIID iid, void** object) override;

  HRESULT Flush() override;
  HRESULT LevelGet(DWORD* level) override;
  HRESULT LevelSet(DWORD) override { return platform::S_OK; }
  HRESULT PassNotify(void* sink, IID iid) override;
  HRESULT PosnGet(QWORD* position) override;
  HRESULT Claim() override;
  HRESULT UnClaim() override;
  HRESULT Start() override;
  HRESULT Stop() override { return platform::S_OK; }
  HRESULT TotalGet(QWORD* total) override { return PosnGet(total); }
  HRESULT ToFileTime(QWORD* position, FILETIME* file_time) override;
  HRESULT WaveFormatGet(PSDATA) override { return platform::E_NOTIMPL; }
  HRESULT WaveFormatSet(SDATA format) override;

  HRESULT FreeSpace(DWORD* free_bytes, BOOL* eof) override;
  HRESULT DataSet(void* data, DWORD size) override;
  HRESULT BookMark(DWORD id) override;

 private:
  ~RecordingDestination() override = default;
  DWORD accepted_rate_;
  ComPtr<IAudioDestNotifySink> sink_;
};

// What an engine reports, from both of its sinks, in order.
class RecordingSinks final : public platform::RefCounted<ITTSNotifySinkA, ITTSBufNotifySink> {
 public:
  enum Kind { kAudioStart, kAudioStop, kTextStarted, kTextDone, kWord, kBookMark, kAttrib };
  struct Event {
    Kind kind;
    DWORD value;
  };
  std::vector<Event> events;

  int Count(Kind kind) const;
  std::vector<DWORD> Values(Kind kind) const;

  HRESULT QueryInterface(REFIID iid, void** object) override;

  HRESULT AttribChanged(DWORD attribute) override { return Add(kAttrib, attribute); }
  HRESULT AudioStart(QWORD) override { return Add(kAudioStart, 0); }
  HRESULT AudioStop(QWORD) override { return Add(kAudioStop, 0); }
  HRESULT Visual(QWORD, CHAR, CHAR, DWORD, PTTSMOUTH) override { return platform::S_OK; }
  HRESULT TextDataDone(QWORD, DWORD) override { return Add(kTextDone, 0); }
  HRESULT TextDataStarted(QWORD) override { return Add(kTextStarted, 0); }
  HRESULT BookMark(QWORD, DWORD mark_id) override { return Add(kBookMark, mark_id); }
  HRESULT WordPosition(QWORD, DWORD byte_offset) override { return Add(kWord, byte_offset); }

 private:
  ~RecordingSinks() override = default;
  HRESULT Add(Kind kind, DWORD value) {
    events.push_back({kind, value});
    return platform::S_OK;
  }
};

// The library registered and COM up on the test's thread.
class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<TTSMODEINFOA> AllModes();
  // The mode of libespeak-ng's British English voice.
  TTSMODEINFOA EnglishMode();

  // An engine on `dest` with `sinks` registered as its engine sink.
  ComPtr<ITTSCentralA> Select(const TTSMODEINFOA& mode, RecordingDestination* dest, RecordingSinks* sinks);
  // Gives the text and dispatches messages until its AudioStop (or a minute passed,
  // which fails the test).
  HRESULT SpeakAndWait(ITTSCentralA* engine, RecordingSinks* sinks, const std::string& text, bool tagged = false);
  // Dispatches messages until the sinks have seen `stops` AudioStops.
  void WaitForStops(RecordingSinks* sinks, int stops);

  // The library's diagnostic counters.
  std::uint64_t SynthesizedTexts();

  ComPtr<ITTSEnumA> enumerator_;
};

// The duration in seconds of the speech in espeak-ng's own rendering of `text` with
// the voice (the program's rendering, without the silence before and after it).
double EspeakDuration(const std::string& voice_name, const std::string& text);

// The seconds from the first to the last sample that is not silence.
double SpokenDuration(const std::vector<std::int16_t>& samples, unsigned rate);

// Root mean square of the samples.
double Rms(const std::vector<std::int16_t>& samples);

}  // namespace speech_test
