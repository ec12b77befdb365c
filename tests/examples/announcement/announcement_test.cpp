// The spoken announcement: words and marks as heard, the speech in the wave file
// back end's output, an unknown voice, and the program run as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "announcement.h"
#include "platform/com/com.h"
#include "platform/kernel/root.h"
#include "tests/support/scoped_env.h"

// Tests the announcement example against the speech library, with audio written to WAVE files
// under the machine root. The fixture registers the speech library and then the control before
// each test, and uninitialises COM after it. The tests cover the words and marks reported for a
// sentence, the bytes it adds to the wave output, the error for an unknown voice, and the example
// program's printed output when run through a shell.
extern "C" platform::HRESULT DllRegisterServer();

namespace {

namespace fs = std::filesystem;

class AnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(platform::CoInitialize(nullptr), 0);
    ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), platform::S_OK);
    ASSERT_EQ(DllRegisterServer(), platform::S_OK);
  }
  void TearDown() override { platform::CoUninitialize(); }

  // Set for the fixture's lifetime, so audio goes to files and the time scale applies before SetUp
  // registers anything.
  testing_support::ScopedEnv audio_{"QRVLX_AUDIO", "file"};
  testing_support::ScopedEnv scale_{"QRVLX_TIME_SCALE", "100"};
};

std::uintmax_t WaveBytes() {
  std::uintmax_t total = 0;
  // Sums the sizes of the files directly in wave/out, or returns 0 if the folder does not exist
  // yet; a before-and-after difference gives the bytes one announcement wrote.
  const fs::path out = platform::MachineRoot() / "wave" / "out";
  if (!fs::exists(out)) return 0;
  for (const auto& entry : fs::directory_iterator(out)) total += entry.file_size();
  return total;
}

TEST_F(AnnouncementTest, TheAnnouncementIsHeardWordByWord) {
  const std::string text = "Welcome to <mark name=\"1\"/> the First National Bank.";
  const std::uintmax_t before = WaveBytes();
  verbsapi::app::Speaker speaker;
  const announcement::Outcome outcome = announcement::Announce(speaker, text, "English (Great Britain)");
  EXPECT_EQ(outcome.error, "");
  // The single <mark name="1"/> in the text is reported as mark 1.
  EXPECT_EQ(outcome.marks, std::vector<std::int32_t>{1});
  ASSERT_FALSE(outcome.words.empty());
  EXPECT_EQ(outcome.words.front(), 0);
  // Word positions start at 0 and never decrease.
  EXPECT_TRUE(std::ranges::is_sorted(outcome.words));
  // About two seconds of 16-bit audio at 11025 Hz went to the wave device.
  EXPECT_GT(WaveBytes() - before, 11025u * 2);
}

TEST_F(AnnouncementTest, AnUnknownVoiceEndsItWithTheControlsError) {
  verbsapi::app::Speaker speaker;
  const announcement::Outcome outcome = announcement::Announce(speaker, "Hello.", "No Such Voice");
  EXPECT_EQ(outcome.error, "error 25508: no engine is named No Such Voice");
  // An unknown voice ends the call with the control's error and reports no words.
  EXPECT_TRUE(outcome.words.empty());
}

TEST_F(AnnouncementTest, TheProgramPrintsTheWordsItSpoke) {
  // Stderr is merged into the pipe, so any error text would appear in the compared output.
  const std::string command = std::string(ANNOUNCEMENT_PROGRAM) + " 'Please hold the line.' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string output;
  char block[256];
  while (std::fgets(block, sizeof block, pipe.get())) output += block;
  // Each word is printed as heard, followed by the voice used, which is the British English voice
  // when none is given.
  EXPECT_EQ(output, "heard: Please\nheard: hold\nheard: the\nheard: line.\nannounced with English (Great Britain)\n");
}

}  // namespace
