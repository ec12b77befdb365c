// The guide's speaking snippet, run under this program's machine root with the
// speech library and the TTS control registered and audio going to WAVE files.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/com/com.h"
#include "tests/support/scoped_env.h"

extern "C" platform::HRESULT DllRegisterServer();

namespace {

TEST(GuideSnippet, SpeakPrintsItsBookmarkCompletionAndError) {
  testing_support::ScopedEnv audio("QRVLX_AUDIO", "file");
  testing_support::ScopedEnv scale("QRVLX_TIME_SCALE", "100");
  ASSERT_GE(platform::CoInitialize(nullptr), 0);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), platform::S_OK);
  ASSERT_EQ(DllRegisterServer(), platform::S_OK);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(SNIPPET_PROGRAM " 2>/dev/null", "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string output;
  char block[256];
  while (std::fgets(block, sizeof block, pipe.get())) output += block;
  EXPECT_EQ(output, "bookmark 1\ncomplete at byte 31\nerror 25517\n");
  platform::CoUninitialize();
}

}  // namespace
