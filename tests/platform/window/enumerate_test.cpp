// Listing every window of a class across the processes of a root.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/window/enumerate.h"
#include "platform/window/window.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

constexpr UINT WM_READY = WM_USER + 1;

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A peer holding one window of the class, its name in another case, until killed.
QRVLX_CHILD(line_control_peer) {
  HWND parent = FindWindow("EnumerateParent", nullptr);
  HWND own = CreateWindow("qrvlxctrl", "", Quiet);
  PostMessage(parent, WM_READY, 0, static_cast<LPARAM>(own));
  for (;;) pause();
}

TEST(FindWindowsOfClass, EveryProcessAndNoDeadOnes) {
  HWND peer_window = 0;
  HWND parent = CreateWindow("EnumerateParent", "", [&](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
    if (message == WM_READY) peer_window = static_cast<HWND>(lparam);
    return 0;
  });
  HWND first = CreateWindow("QrvlxCtrl", "", Quiet);
  HWND second = CreateWindow("QrvlxCtrl", "line 2", Quiet);
  HWND other = CreateWindow("QrvlxCtrlX", "", Quiet);
  EXPECT_EQ(FindWindowsOfClass("QrvlxCtrl"), (std::vector<HWND>{first, second}));

  pid_t peer = testing_support::SpawnChild("line_control_peer");
  ASSERT_EQ(PumpMessagesUntil([&] { return peer_window != 0; }, std::chrono::seconds(20)), PumpResult::kDone);
  // In handle order, which puts the processes in pid order.
  std::vector<HWND> expected{first, second, peer_window};
  std::ranges::sort(expected);
  EXPECT_EQ(FindWindowsOfClass("QRVLXCTRL"), expected);

  kill(peer, SIGKILL);
  testing_support::WaitChild(peer);
  DestroyWindow(second);
  EXPECT_EQ(FindWindowsOfClass("QrvlxCtrl"), (std::vector<HWND>{first}));
  EXPECT_TRUE(FindWindowsOfClass("NoSuchClass").empty());

  DestroyWindow(first);
  DestroyWindow(other);
  DestroyWindow(parent);
}

}  // namespace
