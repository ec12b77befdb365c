// A line control and a TTS control of one program on one thread: the form's message
// loop serves both, and libverbsapi.so does not need libqrvlx.so.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>
#include <qrvlx/verbsapi.h>

#include "platform/com/com.h"
#include "tests/support/capture.h"
#include "tests/support/scoped_env.h"

extern "C" platform::HRESULT DllRegisterServer();

namespace {

// One far-end command of the simulated boards (the runtime the line control loads).
std::string FarEnd(const std::string& command) {
  static void* runtime = dlopen(
      (std::filesystem::path(std::getenv("QRVLX_BIN_DIR")) / ".." / "lib" / "qrvlx" / "libdxxmt.so").c_str(), RTLD_NOW);
  using Command = int (*)(const char*, char*, size_t);
  auto run = runtime ? reinterpret_cast<Command>(dlsym(runtime, "qrvlx_farend_command")) : nullptr;
  char reply[512] = {};
  if (run) run(command.c_str(), reply, sizeof reply);
  return reply;
}

// The bytes of the longest play captured on a line, and its format.
std::vector<std::uint8_t> LongestPlay(int line, std::string* format) {
  std::string dir;
  std::istringstream status(FarEnd("STATUS " + std::to_string(line)));
  for (std::string word; status >> word;) {
    if (word.starts_with("dir=")) dir = word.substr(4);
  }
  return testing_support::LongestCapturedPlay(dir, format);
}

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char block[512];
  while (pipe && std::fgets(block, sizeof block, pipe.get())) output += block;
  return output;
}

TEST(LineAndTts, OneLoopServesTheLineAndTheSpeech) {
  testing_support::ScopedEnv audio("QRVLX_AUDIO", "file");
  testing_support::ScopedEnv scale("QRVLX_TIME_SCALE", "100");
  ASSERT_GE(platform::CoInitialize(nullptr), 0);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), platform::S_OK);
  ASSERT_EQ(DllRegisterServer(), platform::S_OK);
  {
    qrvlx::app::Form form;
    qrvlx::app::Line& line = *form.AddLine("Line1");
    ASSERT_TRUE(line.Set("ErrorPopup", false).has_value());
    ASSERT_TRUE(line.SetPhoneLine(1).has_value());
    verbsapi::app::Speaker speaker;
    int completes = 0;
    speaker.OnEvent([&](const std::string& event, std::int32_t) { completes += event == "Complete"; });
    auto english = speaker.FindEngine("English (Great Britain)");
    ASSERT_TRUE(english.has_value());
    ASSERT_TRUE(speaker.AssignWaveDevice(*english, 0).has_value());
    ASSERT_TRUE(speaker.SpeakAsync("Thank you for calling.").has_value());
    // The form's loop delivers the speech's events.
    EXPECT_TRUE(form.RunUntil([&] { return completes == 1; }, std::chrono::minutes(1)));
    EXPECT_EQ(*line.PhoneLine(), 1);
  }
  platform::CoUninitialize();
  const std::string needed = Output("readelf -d " VERBSAPI_LIBRARY_PATH);
  EXPECT_NE(needed.find("libqrvlx_platform.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("[libqrvlx.so"), std::string::npos) << needed;
}

// AssignDialogicDevice: the speech goes onto the board channel, and the caller on
// that line hears it; a channel the board does not have is refused with 25513.
TEST(LineAndTts, AssignDialogicDeviceSpeaksOnTheLine) {
  ASSERT_EQ(FarEnd("RESET"), "OK");
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  ASSERT_GE(platform::CoInitialize(nullptr), 0);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), platform::S_OK);
  ASSERT_EQ(platform::RegisterServerLibrary(TTSDEST_LIBRARY_PATH), platform::S_OK);
  ASSERT_EQ(DllRegisterServer(), platform::S_OK);
  {
    verbsapi::app::Speaker speaker;
    auto english = speaker.FindEngine("English (Great Britain)");
    ASSERT_TRUE(english.has_value());
    auto refused = speaker.AssignDialogicDevice(*english, 99);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().number, 25513);
    ASSERT_TRUE(speaker.AssignDialogicDevice(*english, 1).has_value());
    ASSERT_TRUE(speaker.Speak("Hello caller, your account is ready.").has_value());
    std::string format;
    std::vector<std::uint8_t> heard;
    qrvlx::app::Form loop;
    // The channel sends the last of the audio after the engine's text is done.
    EXPECT_TRUE(loop.RunUntil([&] {
      heard = LongestPlay(1, &format);
      return heard.size() > 11025;
    }, std::chrono::minutes(1)));
    EXPECT_EQ(format, "pcm");
    double energy = 0;
    for (std::uint8_t b : heard) energy += (b - 128.0) * (b - 128.0);
    EXPECT_GT(std::sqrt(energy / static_cast<double>(std::max<std::size_t>(heard.size(), 1))), 3.0);
  }
  platform::CoUninitialize();
}

}  // namespace
