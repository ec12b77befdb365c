// The ip_ calls without a DM3 family in the runtime: the resource count says so once,
// device objects cannot open, and every call on a handle that is not open fails the
// same way.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "voip/ip_api.h"

namespace {

// Guards g_lines; Capture and Count both take it.
std::mutex g_lines_lock;
std::vector<std::string> g_lines;

void Capture(const char* text) {
  std::scoped_lock lock(g_lines_lock);
  g_lines.emplace_back(text);
}

// Matches whole lines exactly, trailing newline included.
int Count(const std::string& line) {
  std::scoped_lock lock(g_lines_lock);
  int n = 0;
  for (const std::string& l : g_lines) n += l == line ? 1 : 0;
  return n;
}

void NoCallback(int, int, long) {}

class VoipLayer : public ::testing::Test {
 protected:
  // The log is emptied before the callback is installed so counts start at zero; TearDown clears
  // the callback so later tests' logging does not reach this one.
  void SetUp() override {
    {
      std::scoped_lock lock(g_lines_lock);
      g_lines.clear();
    }
    voip::ip_SetLogPfn(Capture);
  }
  void TearDown() override { voip::ip_SetLogPfn(nullptr); }
};

TEST_F(VoipLayer, WithoutDm3TheCountIsZeroAndNoDeviceOpens) {
  // Error 27000 is expected from the first call; the second call still returns 0 but adds no log
  // line, so the message appears once.
  EXPECT_EQ(voip::ip_GetNumberOfResources(), 0);
  EXPECT_EQ(platform::GetLastError(), 27000u);
  EXPECT_EQ(voip::ip_GetNumberOfResources(), 0);
  EXPECT_EQ(Count("Voip GetNumberOfResources():IPLink is not supported by these Dialogic Drivers.\n"), 1);

  for (bool auto_poll : {true, false}) {
    SCOPED_TRACE(auto_poll);
    EXPECT_EQ(voip::ip_Open(auto_poll, NoCallback), 0);
    EXPECT_EQ(platform::GetLastError(), 27000u);
  }
  // The slot of a failed open is free again: no handle answers.
  EXPECT_FALSE(voip::ip_Close(1));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);
}

TEST_F(VoipLayer, EveryCallChecksItsHandle) {
  char buffer[8] = {};
  long slot = 0;
  std::int32_t value = 0;
  // 0, -1, 1024 and 1025 test values at and past the ends of the handle range, and 1 is one never
  // opened. The -1 is logged as 0xffffffff through the unsigned cast.
  for (int handle : {0, -1, 1, 1024, 1025}) {
    SCOPED_TRACE(handle);
    const bool results[] = {
        voip::ip_Close(handle),
        voip::ip_ProcessEvents(handle, 0),
        voip::ip_EnableCalls(handle),
        voip::ip_DisableCalls(handle),
        voip::ip_MakeCall(handle, "10.0.0.5", nullptr),
        voip::ip_AnswerCall(handle),
        voip::ip_RejectCall(handle, 0),
        voip::ip_DropCall(handle, 0),
        voip::ip_ReleaseCall(handle, 0),
        voip::ip_GetXmitTimeslot(handle, &slot),
        voip::ip_Listen(handle, 3),
        voip::ip_Unlisten(handle),
        voip::ip_SendUserData(handle, "1"),
        voip::ip_SendUserCommand(handle, "x"),
        voip::ip_GetUserData(handle, buffer, sizeof buffer),
        voip::ip_GetUserCommand(handle, buffer, sizeof buffer),
        voip::ip_GetParameter(handle, 1290, buffer, sizeof buffer),
        voip::ip_SetParameter(handle, 1539, &value, sizeof value),
    };
    for (bool r : results) EXPECT_FALSE(r);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);
    char line[64];
    std::snprintf(line, sizeof line, "Invalid DM3 Device handle 0x%x. \n", static_cast<unsigned>(handle));
    // Each failing call logs one line, so the count equals the 18 calls.
    EXPECT_EQ(Count(line), static_cast<int>(std::size(results)));
  }
}

}  // namespace
