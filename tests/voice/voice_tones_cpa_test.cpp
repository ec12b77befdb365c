// What the caller hears of the board's own sounds, and what call progress hears of the
// caller's network: the record beep through RecordWave, DialWithCPA against a far end
// that sends real busy or ring-back tone, and a blindly dialled call the far end ends.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include <qrvlx/farend.h>
#include "voice_fixture.h"

namespace voice_test {
namespace {

// The 16-bit samples of a capture's data chunk.
std::vector<std::int16_t> Samples(const Bytes& file) {
  const Bytes data = DataChunk(file);
  std::vector<std::int16_t> s(data.size() / 2);
  std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

// Frequency of a steady single tone from its zero crossings.
double ToneHz(const std::vector<std::int16_t>& s) {
  int crossings = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return s.empty() ? 0 : crossings / 2.0 / (static_cast<double>(s.size()) / 8000.0);
}

// The file named by the last "beep" line of the capture log, or "".
std::string BeepFile(const std::string& log) {
  std::istringstream lines(log);
  std::string line, file;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string ms, kind, hz, length, name;
    if (words >> ms >> kind >> hz >> length >> name && kind == "beep") file = name;
  }
  return file;
}

TEST_F(VoiceLine, RecordWaveBeepsBeforeItRecordsWhenRecordBeepIsSet) {
  Answer();
  for (std::int16_t beep : {std::int16_t{2}, std::int16_t{0}}) {
    SCOPED_TRACE(beep);
    ASSERT_TRUE(line_->Set("RecordBeep", beep).has_value());
    const std::string logBefore = CaptureLog();
    const std::filesystem::path file = dir_.path() / "message.wav";
    const long long start = FarEndNowMs();
    ASSERT_EQ(CallMethod("RecordWave", {file.string(), std::int16_t{2}, std::int16_t{0}, std::int16_t{5}}), 0);
    const long long took = FarEndNowMs() - start;
    // Two seconds recorded, after the beep when there is one.
    EXPECT_EQ(DataChunk(Read(file)).size(), 16000u);
    EXPECT_GE(took, 2000 + (beep != 0 ? QRVLX_FAREND_BEEP_MS : 0));
    const std::string log = CaptureLog();
    const std::string added = log.substr(logBefore.size());
    const std::string name = BeepFile(added);
    if (beep == 0) {
      EXPECT_EQ(name, "") << added;
      continue;
    }
    ASSERT_NE(name, "") << added;
    const auto samples = Samples(CaptureFile(name));
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(QRVLX_FAREND_BEEP_MS * 8));
    EXPECT_NEAR(ToneHz(samples), QRVLX_FAREND_BEEP_HZ, 10);
  }
}

TEST_F(VoiceLine, DialWithCPAHearsBusyAndRingBackTonesWithoutAnOutcome) {
  struct Case {
    const char* tone;
    std::int16_t result;
    std::int16_t reason;
    long long minMs;  // the dial and analysis take at least this long
  };
  // The tones start a second after the dial begins; ring-back is "no answer" after the
  // fourth ring (the board's count when DX_CAP leaves it 0): 3 x 6 s + 2 s later.
  const Case cases[] = {
      {"f1=480 f2=620 on=500 off=500 count=40", 6, 5, 3000},
      {"f1=440 f2=480 on=2000 off=4000 count=10", 5, 5, 21000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    // Read before the tone is asked for: the tone's start counts from when the far end
    // takes the command, which a loaded machine delays.
    const long long start = FarEndNowMs();
    ASSERT_EQ(FarEnd(std::string("TONE 1 ") + c.tone + " after=1000"), "OK");
    Value result;
    ASSERT_EQ(CallMethod("DialWithCPA", {std::string("5551234")}, &result), 0);
    EXPECT_GE(FarEndNowMs() - start, c.minMs);
    EXPECT_EQ(std::get<std::int16_t>(result), c.result);
    Value reason;
    ASSERT_EQ(CallMethod("GetCPAReason", {}, &reason), 0);
    EXPECT_EQ(std::get<std::int16_t>(reason), c.reason);
    ASSERT_TRUE(line_->OnHook().has_value());
  }
}

TEST_F(VoiceLine, AFarEndHangingUpEndsABlindlyDialledCall) {
  ASSERT_TRUE(line_->OffHook().has_value());
  ASSERT_EQ(FarEnd("OUTCOME 1 connected delay=500"), "OK");
  ASSERT_EQ(CallMethod("Dial", {std::string("5551234")}), 0);
  ASSERT_TRUE(form_->RunUntil([] { return FarEnd("STATUS 1").find("state=connected") != std::string::npos; },
                              std::chrono::seconds(20)));
  ASSERT_EQ(FarEnd("HANGUP 1"), "OK");
  EXPECT_TRUE(form_->RunUntil(
      [this] { return std::find(events_.begin(), events_.end(), "CallerHangUp") != events_.end(); },
      std::chrono::seconds(20)));
}

}  // namespace
}  // namespace voice_test
