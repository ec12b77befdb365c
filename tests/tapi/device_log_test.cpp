// With LogStartup, TAPI's start-up describes every line device in the log: its TAPI
// version, its media modes and the texts its capabilities hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/root.h"
#include "tapi_line_fixture.h"

namespace {

class TapiDeviceLog : public tapi_test::TapiLineTest {
 protected:
  void TearDown() override {
    TapiLineTest::TearDown();
    std::filesystem::remove(platform::WindowsDirectory() / "qrvlx.ini");
  }
};

TEST_F(TapiDeviceLog, LogStartupDescribesEachDevice) {
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << "[Control]\nLogStartup=Yes\n";
  Start();
  const auto lines = log_.Lines();
  const char* expected[] = {
      "2 TAPI line devices installed\n",
      "Device 0: TAPI version 2.2\n",
      "            Media Modes: 0x1c - INTERACTIVEVOICE + AUTOMATEDVOICE + DATAMODEM\n",
      "           ProviderInfo: Quorvel simulator\n",
      "             SwitchInfo: Sim switch\n",
      "               LineName: Sim line 1\n",
      "Device 1: TAPI version 2.2\n",
      "               LineName: Sim line 2\n",
  };
  // In this order, each once.
  auto at = lines.begin();
  for (const char* line : expected) {
    SCOPED_TRACE(line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(line)), 1);
    const auto found = std::find(at, lines.end(), std::string(line));
    EXPECT_NE(found, lines.end());
    if (found != lines.end()) at = found;
  }
  // The second device has no provider or switch texts.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("ProviderInfo: ") != std::string::npos; }),
            1);
}

}  // namespace
