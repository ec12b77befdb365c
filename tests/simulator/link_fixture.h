// A form with a line control on one side and the test peer playing the simulator
// on the other, with the file audio driver. The tests share the program's machine
// root: a process's windows are reachable under the root it first used.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>
#include "peer.h"
#include "platform/window/types.h"
#include "tests/linectl/linectl_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wave_bytes.h"
#include "tests/support/test_main.h"

namespace simulator_test {

using Bytes = std::vector<std::uint8_t>;
using qrvlx::app::Value;

class SimulatorLink : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the peer (arguments as RunPeer takes them) and waits until it runs.
  void StartPeer(const std::vector<std::string>& args = {});
  void KillPeer();
  // The form with one line control, assigned to `line` unless it is 0.
  void StartForm(std::int16_t line);
  // Has the peer post a command to the control and waits until it is handled.
  void Command(int code, long value = 0);
  void Keys(const std::string& keys);
  // What the peer has been told: "queue=..;hook=..;assigned=..;owner=..".
  std::string PeerState();
  // A method's error number (0 on success) and text.
  int Call(const std::string& method, std::vector<Value> args, std::string* text = nullptr);
  // The DialetteConnected and NrDigits properties.
  bool Connected();
  int NrDigits();
  bool RunUntil(const std::function<bool()>& done);

  std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }
  // The newest stream the file audio driver wrote, and its folder of input streams.
  std::filesystem::path LastOut() const;
  std::filesystem::path In() const;

  linectl_test::Environment env_;
  testing_support::TempDir dir_;
  testing_support::ScopedEnv audio_{"QRVLX_AUDIO", "file"};
  testing_support::ScopedEnv scale_{"QRVLX_TIME_SCALE", "1000"};
  platform::HWND testWindow_ = 0;
  platform::HWND peerWindow_ = 0;
  pid_t peer_ = 0;
  int done_ = 0;
  int handled_ = 0;
  std::optional<qrvlx::app::Form> form_;
  qrvlx::app::Line* line_ = nullptr;
  linectl_test::EventLog events_;
};

}  // namespace simulator_test
