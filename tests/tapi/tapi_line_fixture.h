// A line control on the first TAPI line of the simulated provider, with the far end
// of that line at hand and the line clock on the provider's simulated time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <qrvlx/qrvlx.h>
#include "tests/linectl/linectl_fixture.h"

namespace tapi_test {

// Two devices: the first opens only with single media modes (the back end then opens
// it with their union) and has wave/in and wave/out; the second has a 3-byte "wave" id.
inline constexpr const char* kTwoDevices =
    "[Line1]\nName=Sim line 1\nProviderInfo=Quorvel simulator\nSwitchInfo=Sim switch\nAddress=2001\n"
    "MediaModes=0x1C\nOpenMediaModes=0x0C\n"
    "[Line2]\nName=Sim line 2\nAddress=2002\nWaveClasses=wave\nIdSize=3\nToneGeneration=no\n";

// One far-end command of the simulated TAPI lines; the reply.
std::string FarEnd(const std::string& command);

class TapiLineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Places the control and assigns the first TAPI line (after writing tapi.ini).
  void Start(const char* ini = kTwoDevices);
  // Runs the form's loop until the event has come `count` times.
  bool WaitForEvent(const std::string& event, std::size_t count = 1);
  // A method's error number (0 on success) and text.
  int Run(const std::string& method, std::vector<qrvlx::app::Value> args = {}, std::string* text = nullptr,
          qrvlx::app::Value* result = nullptr);
  // A ringing call from `ani` answered.
  void Answer(const std::string& ani = "5551234");
  // True when the far end's STATUS of the line holds the text (a failure says why).
  bool StatusHas(const std::string& text);

  linectl_test::Environment env_;
  linectl_test::LogCapture log_;
  qrvlx::app::Form form_{true};
  linectl_test::EventLog events_;
  qrvlx::app::Line* line_ = nullptr;
  std::int16_t first_ = 0;
};

}  // namespace tapi_test
