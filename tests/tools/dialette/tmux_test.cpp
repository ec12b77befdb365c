// dialette on a terminal, typed at through tmux: the screen shows the line as the
// application leaves it, the keys reach the application, and the screen fits the
// terminal it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/root.h"
#include "platform/window/window.h"
#include "tests/tools/dialette/dialette_process.h"
#include "tests/tools/dialette/hand_made_control.h"
#include "tests/tools/dialette/tmux_session.h"
#include "tests/support/test_main.h"
#include "tools/dialette/wave_data.h"

namespace {

using dialette_test::HandMadeControl;
using dialette_test::TmuxSession;

// A plain substring test on a captured screen.
bool Has(const std::string& screen, const std::string& part) { return screen.find(part) != std::string::npos; }

// QRVLX_ROOT is set for this command only, pointing the program at the test's machine root. The
// program path is single-quoted and the audio goes to the null back end.
std::string DialetteCommand() {
  return "QRVLX_ROOT='" + platform::MachineRoot().string() + "' '" + dialette_test::DialetteProgram() +
         "' --audio null";
}

TEST(DialetteTerminal, KeysTypedReachTheLineAndTheScreenFollows) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  HandMadeControl control;
  // 40x10 is below the 64x16 the program needs, so the first screen it draws is the too-small
  // notice.
  TmuxSession tmux(DialetteCommand(), 40, 10);
  ASSERT_TRUE(tmux.ok());
  // WaitForScreen returns even on timeout. The EXPECT that follows prints the screen, so a timeout
  // still shows what was there.
  std::string screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "too small"); });
  EXPECT_TRUE(Has(screen, "Terminal too small: 40x10, needs 64x16")) << screen;

  // Growing the window past 64x16 lets the full status screen draw.
  tmux.Resize(100, 30);
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "off hook"); });
  EXPECT_TRUE(Has(screen, "Line 1:       assigned")) << screen;
  EXPECT_TRUE(Has(screen, "Hook:         off hook")) << screen;

  tmux.SendKeys("12#");
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "Digit queue:  12#"); });
  EXPECT_TRUE(Has(screen, "Digit queue:  12#")) << screen;
  // The HandMadeControl in this process saw the same digits, so the keys reached the application
  // and not just the display.
  EXPECT_EQ(control.queue, "12#");

  tmux.SendKeys("H");
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "Line 1:       released"); });
  EXPECT_EQ(control.hang_ups, 1);
  EXPECT_TRUE(Has(screen, "Hook:         on hook")) << screen;

  tmux.SendKeys("Q");
  // After Q, the test pumps its own thread's messages until the control reports closed, for at
  // most 30 s.
  platform::PumpMessagesUntil([&] { return control.closed; }, std::chrono::seconds(30));
  EXPECT_TRUE(control.closed);
}

// M on, M off: what the simulator's input device heard is spoken into the line.
TEST(DialetteTerminal, TheMicrophoneSpeaksWhatItHeard) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  namespace fs = std::filesystem;
  testing_support::TempDir scratch;
  const fs::path own = scratch.path() / "own";
  const fs::path line = scratch.path() / "line";
  fs::create_directories(own / "in");
  // The voice the input device hears first: 0.2 s of 8 kHz 16-bit PCM.
  dialette::WaveData voice;
  // WAVEFORMATEX order: PCM, 1 channel, 8000 samples/s, 16000 bytes/s (8000 × 2), block align 2,
  // 16 bits, no extra bytes.
  voice.format = {platform::WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  // 3200 bytes is 1600 samples, which is 0.2 s at 8000 Hz. The bytes vary (i*13+5, wrapping at
  // 256), so the comparison below cannot pass on silence.
  for (int i = 0; i < 3200; ++i) voice.data.push_back(static_cast<std::uint8_t>(i * 13 + 5));
  const auto image = dialette::WaveImage(voice);
  std::ofstream(own / "in" / "voice.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  // QRVLX_TIME_SCALE=20 speeds up the simulated clock. The input device reads from own, and what
  // is spoken into the line is written under line.
  TmuxSession tmux("QRVLX_ROOT='" + platform::MachineRoot().string() + "' QRVLX_TIME_SCALE=20 '" +
                       dialette_test::DialetteProgram() + "' --audio file:" + own.string() +
                       " --line-audio " + line.string(),
                   120, 30);
  ASSERT_TRUE(tmux.ok());
  tmux.WaitForScreen([](const std::string& s) { return Has(s, "Microphone:   off"); });
  tmux.SendKeys("M");
  // Until the device has handed back more than the voice.
  const std::string screen = tmux.WaitForScreen([](const std::string& s) {
    const auto at = s.find("Microphone:   on, ");
    // 18 is the length of "Microphone:   on, ", so atof reads the number right after it. The wait
    // ends once that number reaches 0.3, past the 0.2 s voice.
    return at != std::string::npos && std::atof(s.c_str() + at + 18) >= 0.3;
  });
  ASSERT_TRUE(Has(screen, "Microphone:   on")) << screen;
  tmux.SendKeys("M");
  tmux.WaitForScreen([](const std::string& s) { return Has(s, "spoke the microphone"); });
  std::vector<fs::path> spoken;
  // Exactly one file must appear under line/in for the one microphone session.
  for (const auto& e : fs::directory_iterator(line / "in")) spoken.push_back(e.path());
  ASSERT_EQ(spoken.size(), 1u);
  const auto heard = dialette::ReadWave(spoken[0]);
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->format.nSamplesPerSec, 8000u);
  EXPECT_EQ(heard->format.wBitsPerSample, 16u);
  ASSERT_GE(heard->data.size(), voice.data.size());
  // The voice must be the start of what was spoken. Any bytes after it are whatever the device
  // handed back once the voice was used up.
  EXPECT_TRUE(std::equal(voice.data.begin(), voice.data.end(), heard->data.begin()));
  tmux.SendKeys("Q");
}

}  // namespace
