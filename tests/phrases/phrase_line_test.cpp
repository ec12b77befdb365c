// PlayPhrase on a line of the channel table: each run reaches the back end's list
// play through the line's phrase buffer, files open through the line's file layer,
// errors are recorded in the owning control, and a hang-up ends the phrase with
// 20102 as OnHangupErr asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "channels/dxapi.h"
#include "channels/scchan.h"
#include "phrases/phrase_line.h"
#include "phrases/phrase_player.h"
#include "phrases/prompt_files.h"
#include "tests/channels/fake_owner.h"
#include "tests/phrases/ipf_fixture.h"
#include "tests/support/test_main.h"

namespace {

using namespace qrvlx;

// The channel-table index SetUp wires to the wave back end and the fake owner.
constexpr int kLine = 2;
std::vector<std::string> g_runs;
bool g_hangupInRun = false;
bool g_digitInRun = false;
// The back end takes a plain function, so its checks and triggers live in globals. g_buffer holds
// the line's phrase buffer address, which every run must be given.
const std::uint8_t* g_buffer = nullptr;

// Stands in for the back end's list play. It reads each region through its handle up to the entry
// whose offset is -1, then records "voxType/stopSelect/tones:" followed by the data. On request it
// then stores the channel's termination or hang-up flags, the way a real play ending would.
Status CapturePlayFileList(LineOwner*, int line, const FileRegion* regions, int voxType, int stopSelect,
                           const char* stopTones) {
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(regions), g_buffer);  // the line's phrase buffer
  std::string run = std::to_string(voxType) + "/" + std::to_string(stopSelect) + "/" + stopTones + ":";
  for (const FileRegion* r = regions; r->offset != -1; ++r) {
    std::string data(std::size_t(r->length), '\0');
    EXPECT_EQ(::pread(r->handle, data.data(), data.size(), r->offset), ssize_t(data.size()));
    run += " " + data;
  }
  g_runs.push_back(run);
  if (g_digitInRun) {  // the play ended on a stop tone
    Chan(line)->TermEvent.Store(129);
    Chan(line)->TermEventData.Store(0x40);
  }
  if (g_hangupInRun) {
    Chan(line)->HangupDetected.Store(1);
    Chan(line)->HangupErrorPending.Store(1);
  }
  return 0;
}

class PhraseLineTest : public ::testing::Test {
 protected:
  // The tables are reset and allocated before the wave operations are provided and bound to the
  // line. Prompt file A holds five prompts and hello.vox holds its own name.
  void SetUp() override {
    ResetDxApiTables();
    DialAlloc();
    DxApi wave;
    wave.Name = kWaveApiName;
    wave.PlayFileList = &CapturePlayFileList;
    ProvideOperations(wave);
    SetDxApi(kWaveApiName, kLine);  // operating-system files
    Chan(kLine)->hCtl = &owner_;
    g_buffer = Chan(kLine)->PhraseBuffer.get();
    g_runs.clear();
    g_hangupInRun = false;
    g_digitInRun = false;
    const auto a = phrases_test::WritePromptFile(dir_.path(), 'A', 8000, 5);
    ASSERT_EQ(IpfDeclare('A', a.string()), 0);
    const std::string hello = "hello.vox";
    phrases_test::WriteBytes(dir_.path() / hello, {hello.begin(), hello.end()});
    // The working directory moves to the temp dir so relative file names open there. TearDown
    // moves back before dir_ is destroyed.
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir("/"), 0);
    IpfReleaseAll();
    DialDeAlloc();
    ResetDxApiTables();
  }

  testing_support::TempDir dir_;
  qrvlx::testing::FakeOwner owner_;
};

TEST_F(PhraseLineTest, RunsReachTheBackEndAndErrorsTheControl) {
  // missing.vox and Q.1 are skipped, and their errors 20066 and 20067 land in the owner. The final
  // hello.vox has type 0, so it forms a second run. Stop select 2 and the tones "#*" reach every
  // run unchanged.
  EXPECT_EQ(PlayPhraseOnLine(&owner_, kLine, "hello.vox;A.1;A.2;missing.vox;Q.1;hello.vox,0", 2, "#*", 1), 0);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"1/2/#*: hello.vox A.1 A.2", "0/2/#*: hello.vox"}));
  ASSERT_EQ(owner_.errors.size(), 2u);
  EXPECT_EQ(owner_.errors[0].first, 20066u);
  EXPECT_TRUE(owner_.errors[0].second.starts_with("Cannot open missing.vox DOS error ")) << owner_.errors[0].second;
  EXPECT_EQ(owner_.errors[1], (std::pair<unsigned, std::string>{20067, "IPFQ not defined"}));
}

TEST_F(PhraseLineTest, HangupEndsThePhraseWithTheHangupError) {
  g_hangupInRun = true;
  // The flags set during the first run stop the phrase before later elements play. The call
  // returns 20102 and clears HangupErrorPending.
  EXPECT_EQ(PlayPhraseOnLine(&owner_, kLine, "A.1;hello.vox,0;A.2", 1, "", 1), 20102);
  EXPECT_EQ(g_runs.size(), 1u);
  ASSERT_EQ(owner_.errors.size(), 1u);
  EXPECT_EQ(owner_.errors[0].first, 20102u);
  EXPECT_EQ(Chan(kLine)->HangupErrorPending.Load(), 0);

  // With OnHangupErr off the phrase still stops, without an error.
  owner_.errors.clear();
  owner_.on_hangup_err = false;
  g_runs.clear();
  EXPECT_EQ(PlayPhraseOnLine(&owner_, kLine, "A.1;hello.vox,0;A.2", 1, "", 1), 0);
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_TRUE(owner_.errors.empty());
}

TEST_F(PhraseLineTest, AbortOrAStopToneEndsThePhraseAfterTheRun) {
  // An abort pending before the call still lets the first run play. It is then consumed (reset to
  // 0) and the phrase ends.
  Chan(kLine)->AbortPending = 1;
  EXPECT_EQ(PlayPhraseOnLine(&owner_, kLine, "A.1;hello.vox,0;A.2", 1, "", 1), 0);
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(Chan(kLine)->AbortPending, 0);

  g_runs.clear();
  // The stored termination event ends the phrase after its run without recording an error.
  g_digitInRun = true;
  EXPECT_EQ(PlayPhraseOnLine(&owner_, kLine, "A.1;hello.vox,0;A.2", 1, "", 1), 0);
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_TRUE(owner_.errors.empty());
}

}  // namespace
