// Following an application's file audio folder: streams it plays as its log and
// files show them, and WAVE files spoken into its input queue whole.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"
#include "tools/dialette/line_audio.h"

namespace {

using namespace dialette;
namespace fs = std::filesystem;
using testing_support::Bytes;

// Appends rather than rewriting, so each call adds to the log LineAudio follows; the text need not
// end in a newline, which lets a test cut one log line across two polls.
void AppendLog(const fs::path& folder, const std::string& text) {
  std::ofstream(folder / "wave.log", std::ios::app) << text;
}

TEST(DialetteLineAudio, FollowsStreamsFromWhereTheLogStood) {
  testing_support::TempDir dir;
  const fs::path& folder = dir.path();
  fs::create_directories(folder / "out");
  // Written before LineAudio is built, so it lies behind where the log stood and the first Poll
  // below adds no event.
  AppendLog(folder, "0 open out/0001.wav PCM 8000\n0 close out/0001.wav bytes=0\n");  // before the simulator
  EventList events;
  Model model(events);
  std::vector<WaveData> heard;
  LineAudio audio(folder, model, [&](WaveData w) { heard.push_back(std::move(w)); });
  audio.Poll();
  EXPECT_TRUE(events.events().empty());

  // At 8000 bytes a second, the 2000-byte half first written reads as 0.25 s and the full 4000
  // bytes as 0.50 s.
  const Bytes data(4000, 0x55);
  const Bytes half(data.begin(), data.begin() + 2000);
  testing_support::Write(folder / "out" / "0002.wav", testing_support::Wave(half, 8000));
  // The open line is complete and acted on; the trailing "5 vol" has no newline and is held until
  // the rest of its line arrives.
  AppendLog(folder, "5 open out/0002.wav PCM 8000 Hz 8 bits mono\n5 vol");  // a line cut short
  audio.Poll();
  ASSERT_TRUE(model.Holds(Condition::kPlaying));
  EXPECT_EQ(model.state().playing->name, "out/0002.wav");
  EXPECT_EQ(model.state().playing->format, "PCM 8000 Hz 8 bits mono");
  // The length comes from the file as it stands at the open: 2000 data bytes, so 0.25 s.
  EXPECT_DOUBLE_EQ(model.state().playing->seconds, 0.25);

  testing_support::Write(folder / "out" / "0002.wav", testing_support::Wave(data, 8000));
  // "ume ..." completes the held fragment into one line; the file was rewritten whole before the
  // close entry, so the stream handed over on close carries all 4000 bytes.
  AppendLog(folder, "ume out/0002.wav 0xffff\n6 close out/0002.wav bytes=4000\n");
  audio.Poll();
  EXPECT_TRUE(model.Holds(Condition::kIdle));
  // Only the close hands a stream to the callback, once, with its whole data.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].format.nSamplesPerSec, 8000u);
  EXPECT_EQ(Bytes(heard[0].data.begin(), heard[0].data.end()), data);
  EXPECT_EQ(events.events().back().text, "idle (out/0002.wav played 0.50 s)");
}

TEST(DialetteLineAudio, SpokenFilesArriveWholeInNameOrder) {
  testing_support::TempDir dir;
  EventList events;
  Model model(events);
  // No callback is given: queuing speech needs none.
  LineAudio audio(dir.path(), model, nullptr);
  const Bytes first = testing_support::Wave(Bytes(800, 1), 8000);
  const Bytes second = testing_support::Wave(Bytes(800, 2), 8000);
  ASSERT_TRUE(audio.Queue(std::vector<std::uint8_t>(first.begin(), first.end())).has_value());
  ASSERT_TRUE(audio.Queue(std::vector<std::uint8_t>(second.begin(), second.end())).has_value());
  std::vector<fs::path> queued;
  for (const auto& e : fs::directory_iterator(dir.path() / "in")) queued.push_back(e.path());
  // Sorted by name, the first file queued comes first, so name order is arrival order.
  std::sort(queued.begin(), queued.end());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(testing_support::Read(queued[0]), first);
  EXPECT_EQ(testing_support::Read(queued[1]), second);
  // Nothing left behind under a temporary name.
  std::size_t entries = 0;
  // Only the "in" folder is left in the folder, so each queued file was moved into place under its
  // final name.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
