// Play, record, tones, digits, dialling and the hook on a simulated analog line: what
// the caller hears, what the caller's keys and hang-up do to a running operation, and
// what call progress reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "channels/file_layer.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "config/tone_list.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/term_table.h"
#include "dialogic_fixture.h"
#include "phrases/phrase_player.h"
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"

namespace dialogic_test {
namespace {

using testing_support::Bytes;
using testing_support::DataChunk;
using testing_support::Read;
using testing_support::Wave;
using testing_support::Write;

// Byte i is (i*7+3) mod 256, so 0 gives 3, 1 gives 10 and 37 gives 6. Because 7 and 256 share no
// factor, each 256-byte run holds every byte value once, so a misplaced or dropped byte changes
// the comparison.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * 7 + 3) & 0xFF);
  return b;
}

// The data chunk of the latest capture of line 1 (what the caller heard).
Bytes LastCapture() {
  // Scans the words of the far end's STATUS reply for captures= and dir=. The file name is the
  // capture count padded to four digits, so captures=3 reads dir/0003-play.wav. A reply without
  // captures= leaves the count at 0.
  std::istringstream status(FarEnd("STATUS 1"));
  std::string word, dir;
  int captures = 0;
  while (status >> word) {
    // rfind with position 0 only matches at the start, so this is a prefix test. 9 is the length
    // of "captures=".
    if (word.rfind("captures=", 0) == 0) captures = std::stoi(word.substr(9));
    if (word.rfind("dir=", 0) == 0) dir = word.substr(4);
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%04d-play.wav", captures);
  return DataChunk(Read(dir + name));
}

// Returns the whole capture.log in the directory named by the first dir= word of the status reply.
// Returns an empty string if the reply names no directory.
std::string CaptureLog() {
  std::istringstream status(FarEnd("STATUS 1"));
  std::string word;
  while (status >> word)
    if (word.rfind("dir=", 0) == 0) {
      std::ifstream in(word.substr(4) + "/capture.log");
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  return {};
}

class DialogicOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLines();
    ASSERT_EQ(FarEnd("SCALE 200"), "OK 200");
    ASSERT_EQ(AssignLine(owner_, 1), 0u);
  }
  void TearDown() override {
    // Unassigns before the lines stop, so the channel is released while the line layer still runs.
    dialogic::UnAssign(&owner_, 0);
    StopLines();
  }
  const qrvlx::DxApi& Api() { return qrvlx::Chan(1)->DxApi; }
  // Rings line 1, waits for the call and answers it.
  void Answer() {
    // Waits for exactly one more event than owner_ already holds, which is the ring, then goes off
    // hook (1 is off hook, as the hook test shows).
    ASSERT_EQ(FarEnd("RING 1 rings=3"), "OK");
    ASSERT_TRUE(WaitForEvents(owner_, owner_.events.size() + 1));
    ASSERT_EQ(Api().SetHookState(&owner_, 1, 1), 0u);
  }
  long OpenForPlay(const std::filesystem::path& path) {
    return qrvlx::LineFileOpen(1, path.c_str(), qrvlx::kFileRead | qrvlx::kFileShareRead);
  }
  Owner owner_;
  testing_support::TempDir dir_;
};

TEST_F(DialogicOperations, PlayFileToItsEndIsHeardByteForByte) {
  // At 4 bits per sample, 6000 samples take 3000 bytes.
  const Bytes data = Pattern(3000);  // one second of 6 kHz ADPCM
  Write(dir_.path() / "greeting.vox", data);
  const long fd = OpenForPlay(dir_.path() / "greeting.vox");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(Api().PlayFile(&owner_, 1, static_cast<int>(fd), 0, 1, "", 1), 0u);
  EXPECT_EQ(Api().PlayReachedEnd(&owner_, 1), 1);
  EXPECT_EQ(Api().PlayStoppedByDigit(&owner_, 1), 0);
  // A handle of 0 shows the file was closed after play ended, with no close by the test.
  EXPECT_EQ(qrvlx::Chan(1)->OpenFileHandle, 0);  // closed by the event handler
  EXPECT_EQ(LastCapture(), data);
  EXPECT_TRUE(owner_.errors.empty());
}

TEST_F(DialogicOperations, PlayStopsOnlyOnTheListedDigits) {
  Write(dir_.path() / "long.vox", Pattern(30000));
  const long fd = OpenForPlay(dir_.path() / "long.vox");
  // The far end keys 5 and then # after 500 ms. Only # is in the stop list "#*", so 5 does not end
  // the play.
  ASSERT_EQ(FarEnd("DIGITS 1 5# after=500"), "OK");
  ASSERT_EQ(Api().PlayFile(&owner_, 1, static_cast<int>(fd), 0, 2, "#*", 1), 0u);
  EXPECT_EQ(Api().PlayStoppedByDigit(&owner_, 1), 1);
  EXPECT_EQ(Api().PlayReachedEnd(&owner_, 1), 0);
  // The table: loop-current drop first, then the mask of '#' and '*'.
  const DV_TPT* tpt = dialogic::TermTable(1);
  ASSERT_EQ(dialogic::TermTableCount(1), 2);
  EXPECT_EQ(tpt[0].tp_termno, DX_LCOFF);
  // Entry 0 is the loop-current drop that every table starts with, chained to the next entry by
  // IO_CONT. The last entry carries IO_EOT.
  EXPECT_EQ(tpt[0].tp_flags, 11);
  EXPECT_EQ(tpt[0].tp_type, IO_CONT);
  EXPECT_EQ(tpt[1].tp_termno, DX_DIGMASK);
  EXPECT_EQ(tpt[1].tp_length, 0x1800);
  EXPECT_EQ(tpt[1].tp_type, IO_EOT);
  // The '5' stayed out of the mask and '#' ended the play; both are in the buffer.
  ASSERT_EQ(Api().GetDigits(&owner_, 1, 5, 0, 0, ""), 0u);
  EXPECT_STREQ(Api().GetDigitBuffer(&owner_, 1), "5#");
}

TEST_F(DialogicOperations, CallerHangingUpEndsThePlay) {
  Answer();
  Write(dir_.path() / "long.vox", Pattern(30000));
  const long fd = OpenForPlay(dir_.path() / "long.vox");
  // SCALE 20 leaves the play time to start before the hang-up that follows 1000 ms later.
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  ASSERT_EQ(FarEnd("HANGUP 1 after=1000"), "OK");
  // No stop digits are given, so only the loop-current drop can end this 10-second file early.
  ASSERT_EQ(Api().PlayFile(&owner_, 1, static_cast<int>(fd), 0, 0, "", 1), 0u);
  EXPECT_EQ(qrvlx::Chan(1)->TermEvent.Load(), qrvlx::kTermPlay);
  EXPECT_EQ(qrvlx::Chan(1)->TermEventData.Load() & TM_LCOFF, TM_LCOFF);
  // The hang-up is reported both as the play's termination and as a pending hangup error. The
  // CallerHangUp event is the second event, after the ring from Answer().
  EXPECT_EQ(Api().IsHangupErrorPending(&owner_, 1), 1);
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.events.back(), "CallerHangUp");
}

TEST_F(DialogicOperations, PlayFileListPlaysTheRegionsInOrder) {
  const Bytes data = Pattern(6000);
  Write(dir_.path() / "prompts.vox", data);
  const long fd = OpenForPlay(dir_.path() / "prompts.vox");
  // Regions are played in list order, not file order: bytes 3000..3599 first, then bytes 100..399.
  // The closing entry, with -1 in the offset slot, is not played.
  const qrvlx::FileRegion regions[] = {{0, static_cast<std::uint16_t>(fd), 3000, 600},
                                       {0, static_cast<std::uint16_t>(fd), 100, 300},
                                       {0, 0, -1, 0}};
  ASSERT_EQ(Api().PlayFileList(&owner_, 1, regions, 0, 0, ""), 0u);
  Bytes heard(data.begin() + 3000, data.begin() + 3600);
  heard.insert(heard.end(), data.begin() + 100, data.begin() + 400);
  EXPECT_EQ(LastCapture(), heard);
  // The test opened this handle itself and closes it, because the play-to-end test is the one that
  // checks a close after play.
  qrvlx::LineFileClose(1, fd);
}

TEST_F(DialogicOperations, PlayWaveByBoardClassification) {
  const Bytes data = Pattern(4000);
  Write(dir_.path() / "ok.wav", Wave(data, 8000));
  Write(dir_.path() / "cd.wav", Wave(data, 22050));
  // A 22050 Hz wave is refused with 20024 before anything plays, and the error text names the
  // rate. A missing file gives 20092.
  EXPECT_EQ(Api().PlayWave(&owner_, 1, (dir_.path() / "cd.wav").c_str(), 0, 0, "", 1), 20024u);
  EXPECT_EQ(owner_.errors.back().second, "Unsupported WAVE format. nSamplesPerSec = 22050");
  ASSERT_EQ(Api().PlayWave(&owner_, 1, (dir_.path() / "ok.wav").c_str(), 0, 0, "", 1), 0u);
  // An accepted 8 kHz wave sets the channel's play parameters to the board's 8 kHz rate and PCM,
  // and the data chunk is heard unchanged.
  EXPECT_EQ(qrvlx::Chan(1)->WaveXpb.nSamplesPerSec, static_cast<unsigned long>(DRT_8KHZ));
  EXPECT_EQ(qrvlx::Chan(1)->WaveXpb.wDataFormat, DATA_FORMAT_PCM);
  EXPECT_EQ(LastCapture(), data);
  EXPECT_EQ(Api().PlayWave(&owner_, 1, (dir_.path() / "missing.wav").c_str(), 0, 0, "", 1), 20092u);
}

TEST_F(DialogicOperations, RecordFileKeepsWhatTheCallerSaid) {
  Answer();
  const Bytes speech = Pattern(8000);  // one second of 8 kHz mu-law
  Write(dir_.path() / "speech.raw", speech);
  const auto target = dir_.path() / "message.vox";
  const long fd = qrvlx::LineFileCreate(1, target.c_str(), qrvlx::kFileReadWrite);
  ASSERT_GE(fd, 0);
  // The caller starts speaking a second into the recording (ample real time at this
  // scale for the recording to have started) and stops a second before it ends.
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  ASSERT_EQ(FarEnd("SPEAK 1 " + (dir_.path() / "speech.raw").string() + " after=1000"), "OK");
  ASSERT_EQ(Api().RecordFile(&owner_, 1, static_cast<int>(fd), 3, 0, 0, 3, 0, "", 1), 0u);
  // The recording ends by its maximum time, not by silence or a digit. 3 seconds at 8000 bytes per
  // second gives the 24000 bytes checked below.
  EXPECT_EQ(qrvlx::Chan(1)->TermEventData.Load() & TM_MAXTIME, TM_MAXTIME);
  const Bytes recorded = Read(target);
  EXPECT_EQ(recorded.size(), 24000u);
  // The whole second of speech must appear contiguously somewhere in the recording, whatever leads
  // and trails it.
  EXPECT_NE(std::search(recorded.begin(), recorded.end(), speech.begin(), speech.end()), recorded.end());
}

TEST_F(DialogicOperations, RecordWaveWritesAValidWaveFile) {
  Answer();
  const auto target = dir_.path() / "message.wav";
  ASSERT_EQ(Api().RecordWave(&owner_, 1, 0, 1, 0, -1, target.c_str(), 9, 0, "", 1), 0u);
  const Bytes file = Read(target);
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // A valid file must begin with RIFF. Its data chunk alone holds 8000 bytes.
  EXPECT_EQ(DataChunk(file).size(), 8000u);  // one second at 8 kHz, 8 bits
  const std::int32_t slots[] = {1};
  // This RecordCallers call is refused with 20045 because of its VOX type, with no recording made.
  EXPECT_EQ(Api().RecordCallers(&owner_, 1, std::span<const std::int32_t>(slots), (dir_.path() / "mix.vox").c_str(), 1, 0, 2, "", 0), 20045u);
  EXPECT_EQ(owner_.errors.back().second, "Dialogic dx_mreciottdata only supports VOXTYPE_24K and VOXTYPE_32K");
}

TEST_F(DialogicOperations, GetDigitsLimits) {
  ASSERT_EQ(FarEnd("DIGITS 1 1234"), "OK");
  // The first two of the four keys fill the limit of 2, and "#" never arrives.
  ASSERT_EQ(Api().GetDigits(&owner_, 1, 2, 5, 0, "#"), 0u);
  EXPECT_STREQ(Api().GetDigitBuffer(&owner_, 1), "12");
  // The other two follow 100 ms apart.
  ASSERT_EQ(Api().GetDigits(&owner_, 1, 2, 5, 0, ""), 0u);
  EXPECT_STREQ(Api().GetDigitBuffer(&owner_, 1), "34");
  short count = -1;
  // After "34" is taken, no digit is left waiting in the buffer.
  ASSERT_EQ(Api().GetNrDigits(&owner_, 1, &count), 0u);
  EXPECT_EQ(count, 0);
  // Without waiting, only what is buffered (the buffered case is in the play test).
  ASSERT_EQ(Api().GetDigits(&owner_, 1, 10, 0, 0, ""), 0u);
  EXPECT_STREQ(Api().GetDigitBuffer(&owner_, 1), "");
  // 32 exceeds the board's digit buffer and is refused with 20062 before any wait.
  EXPECT_EQ(Api().GetDigits(&owner_, 1, 32, 5, 0, ""), 20062u);
  EXPECT_EQ(owner_.errors.back().second, "MaxDigits=32, Dialogic max is LEN_DIGBUF");
  // A termination key ends the collection early (real time enough for the collection
  // to be waiting when the keys come).
  ASSERT_EQ(FarEnd("SCALE 2"), "OK 2");
  ASSERT_EQ(FarEnd("DIGITS 1 9#7 after=400"), "OK");
  // # ends the collection and stays in the buffer. The 7 that follows is not collected.
  ASSERT_EQ(Api().GetDigits(&owner_, 1, 10, 5, 0, "#"), 0u);
  EXPECT_STREQ(Api().GetDigitBuffer(&owner_, 1), "9#");
}

TEST_F(DialogicOperations, DialWithCallProgressOutcomes) {
  struct Case {
    const char* outcome;
    short result, reason;
  };
  // Each far-end outcome maps to a result and a reason code. Both connected cases give result 2,
  // and only the connection type changes the reason, from 2 to 3.
  const Case cases[] = {
      {"busy", 6, 5}, {"noanswer", 5, 5}, {"noringback", 4, 5}, {"connected conntype=3", 2, 2},
      {"connected conntype=4", 2, 3}, {"intercept", 3, 5}, {"nodialtone", 7, 5}, {"fax", 8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    ASSERT_EQ(FarEnd(std::string("OUTCOME 1 ") + c.outcome), "OK");
    short result = -1, reason = -1;
    ASSERT_EQ(Api().DialWithCPA(&owner_, 1, "5551234", &result, &reason), 0u);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reason, c.reason);
    // Going back on hook after each dial lets the next case dial from an idle line.
    ASSERT_EQ(Api().SetHookState(&owner_, 1, 0), 0u);
  }
  // The far end logs the dialled number, which shows the digits reached the line.
  EXPECT_NE(CaptureLog().find("dial 5551234"), std::string::npos);
}

// A line whose voice channel was opened with a [Tones] busy definition of its own.
class LoadedToneDefinitions : public DialogicOperations {
 protected:
  void SetUp() override {
    // The Busy entry must exist before the base SetUp assigns the line, because the definitions
    // are taken when the voice channel is opened. AddEntry returns a value only on error.
    ASSERT_FALSE(config::TheToneList().AddEntry("Busy", "f=425+30, on=300+50, off=300+50, repeat=3").has_value());
    DialogicOperations::SetUp();
  }
  void TearDown() override {
    DialogicOperations::TearDown();
    // The tone list is freed after the line is unassigned, so a later test starts without the Busy
    // entry.
    config::TheToneList().Free();
  }
};

TEST_F(LoadedToneDefinitions, CallProgressHearsTheNetworksTonesAsDefined) {
  struct Case {
    const char* tone;
    short result, reason;
  };
  const Case cases[] = {
      {"f1=425 on=300 off=300 count=40", 6, 5},          // the defined busy
      {"f1=440 f2=480 on=2000 off=4000 count=10", 5, 5},  // the board's own ring-back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    ASSERT_EQ(FarEnd(std::string("TONE 1 ") + c.tone + " after=1000"), "OK");
    short result = -1, reason = -1;
    ASSERT_EQ(Api().DialWithCPA(&owner_, 1, "5551234", &result, &reason), 0u);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reason, c.reason);
    ASSERT_EQ(Api().SetHookState(&owner_, 1, 0), 0u);
  }
}

TEST_F(DialogicOperations, HookStateFollowsTheLine) {
  int off = -1;
  ASSERT_EQ(Api().GetHookState(&owner_, 1, &off), 0u);
  EXPECT_EQ(off, 0);
  ASSERT_EQ(Api().SetHookState(&owner_, 1, 1), 0u);
  ASSERT_EQ(Api().GetHookState(&owner_, 1, &off), 0u);
  EXPECT_EQ(off, 1);
  EXPECT_EQ(qrvlx::Chan(1)->HookState.Load(), 1);
  // In asynchronous mode, hook changes are refused with 20128. The mode is set back to 0 so that
  // the on-hook call and TearDown work.
  qrvlx::Chan(1)->AsyncMode = 1;
  EXPECT_EQ(Api().SetHookState(&owner_, 1, 0), 20128u);
  EXPECT_EQ(owner_.errors.back().second, "OnHook/OffHook is not supported in Asynchronous mode. Line = 1");
  qrvlx::Chan(1)->AsyncMode = 0;
  ASSERT_EQ(Api().SetHookState(&owner_, 1, 0), 0u);
  ASSERT_EQ(Api().GetHookState(&owner_, 1, &off), 0u);
  EXPECT_EQ(off, 0);
}

TEST_F(DialogicOperations, ToneCadenceStopsWhenTheCallerHangsUp) {
  Answer();
  // The tones take 100 ms of line time each; the pause after the first is 2 s, in
  // which the caller hangs up.
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  ASSERT_EQ(FarEnd("HANGUP 1 after=1000"), "OK");
  // The hang-up at 1000 ms falls in the first pause, so exactly one tone should reach the capture
  // log.
  ASSERT_EQ(Api().PlayTone(&owner_, 1, -10, 0, 1000, 0, 1, 20, 3, 0, 0, ""), 0u);
  const std::string log = CaptureLog();
  std::size_t tones = 0;
  // Each search starts one character past the last match, counting every " tone " once.
  for (std::size_t p = log.find(" tone "); p != std::string::npos; p = log.find(" tone ", p + 1)) ++tones;
  EXPECT_EQ(tones, 1u) << log;
}

TEST_F(DialogicOperations, ToneArgumentChecks) {
  struct Case {
    int amp1, amp2, f1, f2;
    unsigned code;
    const char* text;
  };
  // Amplitudes must lie in -40..0 dB and frequencies in 200..4000 Hz. Each bound and each of the
  // two tones has its own code and message.
  const Case cases[] = {
      {-41, 0, 1000, 0, 20049, "Amp1=-41, min value is -40"},
      {1, 0, 1000, 0, 20050, "Amp1=1, max value is 0"},
      {-10, 0, 199, 0, 20051, "Freq1=199, min value is 200"},
      {-10, 0, 4001, 0, 20052, "Freq1=4001, max value is 4000"},
      {-10, -41, 1000, 500, 20053, "Amp2=-41, min value is -40"},
      {-10, 0, 1000, 4001, 20056, "Freq2=4001, max value is 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Api().PlayTone(&owner_, 1, c.amp1, c.amp2, c.f1, c.f2, 0, 0, 0, 1, 0, ""), c.code);
    EXPECT_EQ(owner_.errors.back().second, c.text);
  }
  // These arguments pass every range check above yet are refused with 20058.
  EXPECT_EQ(Api().PlayTone(&owner_, 1, -10, 0, 1000, 0, 0, 0, 2, 1, 0, ""), 20058u);
}

TEST_F(DialogicOperations, SpeedAndVolume) {
  EXPECT_EQ(Api().SetPlaySpeed(&owner_, 1, 5), 0u);
  EXPECT_EQ(Api().SetPlayVolume(&owner_, 1, -10), 0u);
  // Speed must lie in -10..10, so 11 is refused. Volume -11 is refused with 20017.
  EXPECT_EQ(Api().SetPlaySpeed(&owner_, 1, 11), 20014u);
  EXPECT_EQ(owner_.errors.back().second, "Invalid PlaySpeed=11 (must be -10 .. 10)");
  EXPECT_EQ(Api().SetPlayVolume(&owner_, 1, -11), 20017u);
  // Speed and volume control digits take exactly 10 characters, and a shorter string is refused
  // with 20002.
  EXPECT_EQ(Api().SetSVDigits(&owner_, 1, "n---------"), 0u);
  EXPECT_EQ(Api().SetSVDigits(&owner_, 1, "y---1234*#"), 0u);
  EXPECT_EQ(Api().SetSVDigits(&owner_, 1, "y--"), 20002u);
  EXPECT_EQ(owner_.errors.back().second, "PlayCtlDigits='y--', must have 10 characters");
  EXPECT_EQ(Api().ResetSV(&owner_, 1), 0u);
  EXPECT_EQ(Api().ClearSV(&owner_, 1), 0u);
}

TEST_F(DialogicOperations, TablesGrowKeepingTheirEntries) {
  // StartTermTable puts the loop-current drop at entry 0, so 40 additions give 41 entries.
  dialogic::StartTermTable(1);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(dialogic::AddTermEntry(1, DX_MAXTIME, static_cast<unsigned short>(i), 0, 0));
  EXPECT_EQ(dialogic::TermTableCount(1), 41);
  // The table has grown past its first size, and the checks below show every earlier entry kept
  // its value and order.
  EXPECT_EQ(qrvlx::Chan(1)->TptCapacity, 48);
  const DV_TPT* tpt = dialogic::TermTable(1);
  EXPECT_EQ(tpt[0].tp_termno, DX_LCOFF);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(tpt[i + 1].tp_length, i);
  // Every entry but the last is chained with IO_CONT. Only entry 40 carries IO_EOT.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(tpt[i].tp_type, IO_CONT);
  EXPECT_EQ(tpt[40].tp_type, IO_EOT);

  dialogic::ClearTransferList(1);
  // Offsets are i*10, so entry 24 sits at 240. Entry 23 stays IO_CONT and only entry 24 ends the
  // list.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(dialogic::AddTransferEntry(1, 7, i * 10, 10));
  EXPECT_EQ(qrvlx::Chan(1)->IottCapacity, 30);
  const DX_IOTT* iott = dialogic::TransferList(1);
  EXPECT_EQ(iott[24].io_offset, 240u);
  EXPECT_EQ(iott[23].io_type, IO_CONT);
  EXPECT_EQ(iott[24].io_type, IO_EOT);
}

}  // namespace
}  // namespace dialogic_test
