// Play methods through the line control: what the caller hears, which digits stop a
// play, hang-up, WAVE formats, argument errors raised before anything reaches the
// line, the asynchronous-mode refusals, the sound-card owner check, phrases and the
// call-progress outcomes of DialWithCPA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/log.h"
#include "voice_fixture.h"

namespace voice_test {
namespace {

using qrvlx::app::Value;

// 6000 bytes for two seconds means 3000 bytes a second. Plays are numbered from 1, so the count
// taken before the play gives this play the number before + 1.
TEST_F(VoiceLine, PlayVoxToTheEndIsHeardByteForByte) {
  Answer();
  const Bytes data = Pattern(6000);  // two seconds of 6 kHz ADPCM
  Write(dir_.path() / "greeting.vox", data);
  const int before = Captures();
  ASSERT_EQ(CallMethod("PlayVox", {(dir_.path() / "greeting.vox").string(), std::int16_t{0}}), 0);
  ASSERT_EQ(Captures(), before + 1);
  EXPECT_EQ(Capture(before + 1), data);
}

// Type 1 runs at 4000 bytes a second, so SkipSecs 2 skips 8000 bytes and the offset of 100 adds
// 100 more: the caller hears bytes 8100 to 15999. The stop tones are left out (Value{}) so that
// the offset can be passed as the fourth argument.
TEST_F(VoiceLine, SkipSecsAndOffsetChooseWhereThePlayStarts) {
  Answer();
  const Bytes data = Pattern(16000);  // type 1: 4000 bytes a second
  Write(dir_.path() / "msg.vox", data);
  ASSERT_TRUE(line_->Set("SkipSecs", std::int32_t{2}).has_value());
  const int before = Captures();
  ASSERT_EQ(CallMethod("PlayVox", {(dir_.path() / "msg.vox").string(), std::int16_t{1}, Value{}, std::int32_t{100}}), 0);
  EXPECT_EQ(Capture(before + 1), Bytes(data.begin() + 8100, data.end()));
}

// A digit arrives one second into a three-second file. A play that stops leaves a shorter prefix
// of the data; one that does not stop leaves the whole file. An empty StopTones string lets no
// digit stop the play.
TEST_F(VoiceLine, OnlyTheSelectedDigitsStopAPlay) {
  struct Case {
    const char* name;
    Value stopTones;  // std::monostate: left out (all digits)
    const char* digit;
    bool stops;
  };
  const Case cases[] = {
      {"left out, any digit", Value{}, "5", true},
      {"#* and 5", std::string("#*"), "5", false},
      {"#* and #", std::string("#*"), "#", true},
      {"#* and *", std::string("#*"), "*", true},
      {"empty text", std::string(""), "1", false},
  };
  Answer();
  const Bytes data = Pattern(9000);  // three seconds
  Write(dir_.path() / "long.vox", data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears any digit left over from the previous case, so it cannot stop this play.
    ASSERT_EQ(CallMethod("ClearDigits", {}), 0);
    const int before = Captures();
    ASSERT_EQ(FarEnd(std::string("DIGITS 1 ") + c.digit + " after=1000"), "OK");
    ASSERT_EQ(CallMethod("PlayVox", {(dir_.path() / "long.vox").string(), std::int16_t{0}, c.stopTones}), 0);
    const Bytes heard = Capture(before + 1);
    if (c.stops) {
      EXPECT_LT(heard.size(), data.size());
      EXPECT_TRUE(std::equal(heard.begin(), heard.end(), data.begin()));
    } else {
      EXPECT_EQ(heard, data);
    }
  }
}

// At 3000 bytes a second, 30000 bytes last ten seconds, so the hang-up comes long before the file
// ends.
TEST_F(VoiceLine, CallerHangingUpEndsThePlayWithError20102) {
  Answer();
  Write(dir_.path() / "long.vox", Pattern(30000));
  ASSERT_EQ(FarEnd("HANGUP 1 after=1000"), "OK");
  std::string text;
  EXPECT_EQ(CallMethod("PlayVox", {(dir_.path() / "long.vox").string(), std::int16_t{0}}, nullptr, &text), 20102);
  EXPECT_EQ(text, "Caller hung up.");
}

// No call is answered; opening the file fails first, and the text carries the quoted path and the
// file error.
TEST_F(VoiceLine, AMissingFileRaises20023WithTheFileErrorText) {
  std::string text;
  const std::string file = (dir_.path() / "none.vox").string();
  EXPECT_EQ(CallMethod("PlayVox", {file, std::int16_t{0}}, nullptr, &text), 20023);
  EXPECT_EQ(text, "FileName=\"" + file + "\" OPEN error 2 File not found");
}

// Each row passes a wrong data type or an out-of-range tone value. After each call the capture log
// must be unchanged and the recording file must not exist, which shows the line was never used.
TEST_F(VoiceLine, ArgumentErrorsAreRaisedBeforeAnythingReachesTheLine) {
  struct Case {
    const char* method;
    std::vector<Value> args;
    int error;
    const char* text;
  };
  const std::string vox = (dir_.path() / "a.vox").string();
  const std::string rec = (dir_.path() / "new.vox").string();
  Write(vox, Pattern(3000));
  const Case cases[] = {
      {"PlayVox", {vox, std::int16_t{0}, std::int16_t{5}}, 20022,
       "You must use a STRING Data Type when specifying StopTones."},
      {"PlayVox", {vox, std::int16_t{0}, Value{}, std::string("x")}, 20022,
       "You must use a numeric Data Type when specifying Offset (8)."},
      {"PlayWave", {vox, true}, 20022, "You must use a STRING Data Type when specifying StopTones."},
      {"RecordVox", {rec, std::int16_t{1}, std::int16_t{0}, std::int16_t{0}, std::int16_t{1}}, 20022,
       "You must use a STRING Data Type when specifying StopTones."},
      {"GetDigits", {std::int16_t{4}, Value{}, std::string("3")}, 20022,
       "You must use a INTEGER Data Type when specifying MaxSilence."},
      {"GetDigits", {std::int16_t{4}, std::string("9")}, 20022,
       "You must use a INTEGER Data Type when specifying MaxSecs."},
      {"GetDigits", {std::int16_t{4}, Value{}, Value{}, std::int32_t{1}}, 20022,
       "You must use a STRING Data Type when specifying TermTones."},
      {"PlayTone", {std::int16_t{100}, std::int16_t{-10}, std::int16_t{1}}, 20051, "Freq1=100, min value is 200"},
      {"PlayTone", {std::int16_t{4500}, std::int16_t{-10}, std::int16_t{1}}, 20052, "Freq1=4500, max value is 4000"},
      {"PlayTone", {std::int16_t{400}, std::int16_t{3}, std::int16_t{1}}, 20050, "Amp1=3, max value is 0"},
      {"PlayDualTone", {std::int16_t{400}, std::int16_t{-10}, std::int16_t{150}, std::int16_t{-10}, std::int16_t{1}},
       20055, "Freq2=150, min value is 200"},
  };
  Answer();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.text);
    const std::string logBefore = CaptureLog();
    std::string text;
    EXPECT_EQ(CallMethod(c.method, c.args, nullptr, &text), c.error);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(CaptureLog(), logBefore);  // nothing played, no tone
    EXPECT_FALSE(std::filesystem::exists(rec));
  }
}

// A 22050 Hz file is refused and nothing is captured; a 7350 Hz file plays, and its capture header
// records 8000 Hz with the data unchanged.
TEST_F(VoiceLine, AWaveAt22050HzIsRefusedAndOneAt7350HzPlaysAtTheEightKilohertzCode) {
  Answer();
  const Bytes data = Pattern(7350);
  Write(dir_.path() / "hi.wav", Wave(data, 22050));
  Write(dir_.path() / "odd.wav", Wave(data, 7350, 7));
  const int before = Captures();
  std::string text;
  EXPECT_EQ(CallMethod("PlayWave", {(dir_.path() / "hi.wav").string()}, nullptr, &text), 20024);
  EXPECT_EQ(text, "Unsupported WAVE format. nSamplesPerSec = 22050");
  EXPECT_EQ(Captures(), before);

  ASSERT_EQ(CallMethod("PlayWave", {(dir_.path() / "odd.wav").string()}), 0);
  ASSERT_EQ(Captures(), before + 1);
  const Bytes heard = CaptureHeader(before + 1);
  ASSERT_GE(heard.size(), 44u);
  // Bytes 24 to 27 of a WAVE header hold the sample rate, little-endian.
  const unsigned rate = heard[24] | (heard[25] << 8) | (heard[26] << 16) | (static_cast<unsigned>(heard[27]) << 24);
  EXPECT_EQ(rate, 8000u);
  EXPECT_EQ(heard[20], 7);  // mu-law, as the file says
  EXPECT_EQ(DataChunk(heard), data);
}

// Every refusal returns 20128, and the texts are compared exactly, including the trailing newline
// that all but the PlayVoxCtl text carry.
TEST_F(VoiceLine, SynchronousMethodsRefuseAsynchronousMode) {
  struct Case {
    const char* method;
    std::vector<Value> args;
    const char* text;
  };
  const Case cases[] = {
      {"PlayToneCadence", {std::int16_t{400}, std::int16_t{-10}, std::int16_t{2}, std::int16_t{5}, std::int16_t{5}},
       "The PlayToneCadence method is not supported in Asynchronous mode. Line = 1\n"},
      {"PlayVoxCtl", {std::string("x.vox"), std::int16_t{0}},
       "The PlayVoxCtl method is not supported in Asynchronous mode. Line = 1"},
      {"GetDigits", {std::int16_t{1}}, "The GetDigits method is not supported in Asynchronous mode. Line = 1\n"},
      {"PlayPhrase", {std::string("num=5")}, "The PlayPhrase method is not supported in Asynchronous mode. Line = 1\n"},
      // "Play" runs the method its file type chooses.
      {"PlayCtl", {std::string("x.wav"), std::int16_t{5}},
       "The PlayWaveCtl method is not supported in Asynchronous mode. Line = 1\n"},
  };
  ASSERT_TRUE(line_->Set("AsyncMode", true).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::string text;
    EXPECT_EQ(CallMethod(c.method, c.args, nullptr, &text), 20128);
    EXPECT_EQ(text, c.text);
  }
}

// No sound card is assigned in this fixture, so each method returns 20079; the record method also
// leaves no file behind.
TEST_F(VoiceLine, SoundCardMethodsNeedTheSoundCard) {
  const std::string file = (dir_.path() / "a.vox").string();
  Write(file, Pattern(100));
  for (const char* method : {"PlayVoxOnWave", "PlayWaveOnWave"}) {
    SCOPED_TRACE(method);
    std::string text;
    EXPECT_EQ(CallMethod(method, {file}, nullptr, &text), 20079);
    EXPECT_EQ(text, "WAVE device not assigned");
  }
  std::string text;
  EXPECT_EQ(CallMethod("RecordVoxOnWave", {(dir_.path() / "r.vox").string(), std::int16_t{1}}, nullptr, &text), 20079);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "r.vox"));
}

// The phrase is "file,type" items joined by ";", and each file becomes its own numbered capture in
// the order given.
TEST_F(VoiceLine, APhrasePlaysItsFilesInOrder) {
  Answer();
  const Bytes a = Pattern(3000, 5), b = Pattern(1500, 11);
  Write(dir_.path() / "ab.vox", a);
  Write(dir_.path() / "cd.vox", b);
  const int before = Captures();
  const std::string phrase = (dir_.path() / "ab.vox").string() + ",0;" + (dir_.path() / "cd.vox").string() + ",0";
  ASSERT_EQ(CallMethod("PlayPhrase", {phrase}), 0);
  // One file per run (MaxHandlesPerChannel is 1 by default): two plays.
  ASSERT_EQ(Captures(), before + 2);
  EXPECT_EQ(Capture(before + 1), a);
  EXPECT_EQ(Capture(before + 2), b);
  // An empty phrase does nothing.
  ASSERT_EQ(CallMethod("PlayPhrase", {std::string()}), 0);
  EXPECT_EQ(Captures(), before + 2);
}

// Each outcome is queued before the dial. The result comes back both as the return value and in
// DialResult, and GetCPAReason gives the reason; OnHook ends each call so the next case starts
// from an idle line.
TEST_F(VoiceLine, DialWithCPAReturnsTheOutcomeTheFarEndChooses) {
  struct Case {
    const char* outcome;
    std::int16_t result;
    std::int16_t reason;
  };
  const Case cases[] = {
      {"busy", 6, 5},       {"noanswer", 5, 5},       {"noringback", 4, 5},     {"intercept", 3, 5},
      {"nodialtone", 7, 5}, {"fax", 8, 5},            {"stopped", 0, 0},        {"connected conntype=1", 2, 4},
      {"connected conntype=2", 2, 1}, {"connected conntype=3", 2, 2}, {"connected conntype=4", 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    ASSERT_EQ(FarEnd(std::string("OUTCOME 1 ") + c.outcome), "OK");
    Value result;
    ASSERT_EQ(CallMethod("DialWithCPA", {std::string("5551234")}, &result), 0);
    EXPECT_EQ(std::get<std::int16_t>(result), c.result);
    Value reason;
    ASSERT_EQ(CallMethod("GetCPAReason", {}, &reason), 0);
    EXPECT_EQ(std::get<std::int16_t>(reason), c.reason);
    EXPECT_EQ(std::get<std::int16_t>(*line_->Get("DialResult")), c.result);
    ASSERT_TRUE(line_->OnHook().has_value());
  }
}

}  // namespace
}  // namespace voice_test

namespace voice_test {
namespace {

// The log so far: the rolled-over part (qrvlx1.log) and the current file.
std::string LogText() {
  // Flushes before reading so buffered lines reach the files. The rolled-over file is read first,
  // so the text runs in the order it was logged. QRVLX_ROOT must be set in the environment.
  LogFlush(true);
  std::string text;
  for (const char* name : {"qrvlx1.log", "qrvlx.log"}) {
    std::ifstream in(std::filesystem::path(std::getenv("QRVLX_ROOT")) / name);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::erase(text, '\r');  // the log ends its lines as the system's text files do
  return text;
}

// PlayDualToneCadence logs its call header and arguments as PlayToneCadence but logs its return
// under its own name. The FileName line is matched only up to the opening quote, because the path
// is different on each run.
TEST_F(VoiceLine, MethodsLogTheirCallArgumentsAndResult) {
  Answer();
  const std::string file = (dir_.path() / "a.vox").string();
  Write(file, Pattern(300));
  ASSERT_EQ(CallMethod("PlayVox", {file, std::int16_t{0}}), 0);
  ASSERT_EQ(CallMethod("PlayDualToneCadence", {std::int16_t{400}, std::int16_t{-10}, std::int16_t{600},
                                                std::int16_t{-10}, std::int16_t{1}, std::int16_t{2}, std::int16_t{1},
                                                std::string("#")}),
            0);
  const std::string log = LogText();
  const char* expected[] = {
      "@M Method:PlayVox()\n",
      "@M     PhoneLine  :1\n",
      "@M     FileName   :\"" ,
      "@M     VoxFileType:0\n",
      "@M     StopTones  :DEFAULT=ALL\n",
      "@M        Offset  :0\n",
      "@M Method:PlayVox() Returns 0\n",
      "@M Method:PlayToneCadence()\n",
      "@M     Frequency2 :600\n",
      "@M     Repeat     :1\n",
      "@M     StopTones  :\"#\"\n",
      "@M Method:PlayDualToneCadence() Returns 0\n",
  };
  // Each search starts where the previous match began, so the expected lines must appear in this
  // order, with any other lines allowed between them.
  std::size_t at = 0;
  for (const char* line : expected) {
    SCOPED_TRACE(line);
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos);
    at = found;
  }
}

}  // namespace
}  // namespace voice_test
