// A line control and a TTS control of one program on one thread: the form's message
// loop serves both, and libverbsapi.so does not need libqrvlx.so.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <qrvlx/qrvlx.h>
#include <verbsapi/verbsapi.h>

#include "platform/com/com.h"
#include "tests/support/scoped_env.h"

extern "C" platform::HRESULT DllRegisterServer();

namespace {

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

}  // namespace
