// Debug output reaching a viewer window of another process, and switching itself
// off in a process that found no viewer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/log.h"
#include "platform/window/atoms.h"
#include "platform/window/window.h"
#include "tests/platform/kernel/pipe_signal.h"
#include "tests/support/test_main.h"

using testing_support::PipeSignal;

// Sends "first", waits for the parent (args[0]), sends "second"; reports on args[1].
QRVLX_CHILD(debug_sender) {
  DebugOutputf("first %d", 1);
  PipeSignal::Send(std::stoi(args[1]), 'f');
  PipeSignal::Receive(std::stoi(args[0]));
  DebugOutputf("%s", "");  // empty: not sent
  DebugOutputf("second %s", std::string(300, 'y').c_str());
  PipeSignal::Send(std::stoi(args[1]), 's');
  return 0;
}

TEST(DebugOutput, ViewerOfAnotherProcessGetsTheTexts) {
  std::vector<std::string> received;
  platform::UINT kdwin = platform::RegisterWindowMessage("KDWIN");
  ASSERT_NE(kdwin, 0u);
  auto viewer_handler = [&](platform::HWND, platform::UINT message, platform::WPARAM,
                            platform::LPARAM lparam) -> platform::LRESULT {
    if (message == kdwin) {
      auto atom = static_cast<platform::ATOM>(lparam);
      received.push_back(platform::GlobalGetAtomName(atom).value_or("<no atom>"));
      platform::GlobalDeleteAtom(atom);
    }
    return 0;
  };

  // A process started without a viewer stays silent even after one appears.
  {
    PipeSignal go;
    PipeSignal report;
    pid_t child = testing_support::SpawnChild("debug_sender", {go.read_fd(), report.write_fd()});
    ASSERT_EQ(report.Receive(), 'f');
    platform::HWND viewer = platform::CreateWindow("KDWINCLASS", "viewer", viewer_handler);
    ASSERT_NE(viewer, 0u);
    go.Send();
    ASSERT_EQ(report.Receive(), 's');
    EXPECT_EQ(testing_support::WaitChild(child), 0);
    platform::PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(received.empty());
    platform::DestroyWindow(viewer);
  }

  // With the viewer running from the start, every non-empty text arrives, cut to 255.
  platform::HWND viewer = platform::CreateWindow("KDWINCLASS", "viewer", viewer_handler);
  PipeSignal go;
  PipeSignal report;
  pid_t child = testing_support::SpawnChild("debug_sender", {go.read_fd(), report.write_fd()});
  ASSERT_EQ(report.Receive(), 'f');
  go.Send();
  ASSERT_EQ(report.Receive(), 's');
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  platform::PumpMessagesUntil([&] { return received.size() >= 2; }, std::chrono::seconds(20));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], "first 1");
  EXPECT_EQ(received[1], "second " + std::string(248, 'y'));
  platform::DestroyWindow(viewer);
}
