// SendMessageTimeout against peers that answer, hang in a handler, are stopped or
// are gone, and against another thread of this process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/window/send_timeout.h"
#include "platform/window/window.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

constexpr UINT WM_READY = WM_USER + 1;
constexpr UINT WM_DOUBLE = WM_USER + 2;
constexpr UINT WM_HANG = WM_USER + 3;

// Answers WM_DOUBLE with twice its lParam; WM_HANG never returns.
QRVLX_CHILD(answering_peer) {
  HWND parent = FindWindow("SendTimeoutTest", nullptr);
  HWND own = CreateWindow("SendTimeoutPeer", "", [](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
    if (message == WM_DOUBLE) return lparam * 2;
    if (message == WM_HANG) {
      // The handler never returns, so any send of WM_HANG to this peer can only end through its
      // time limit.
      for (;;) pause();
    }
    return 0;
  });
  if (parent == 0 || own == 0) return 2;
  PostMessage(parent, WM_READY, 0, static_cast<LPARAM>(own));
  // The loop is what lets the peer answer sends from the parent; it ends only when the process is
  // killed.
  return RunMessageLoop();
}

class SendTimeout : public ::testing::Test {
 protected:
  // Each test starts with a fresh peer that has already reported its window, or fails after 20
  // seconds.
  void SetUp() override {
    parent_ = CreateWindow("SendTimeoutTest", "", [this](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
      if (message == WM_READY) peer_window_ = static_cast<HWND>(lparam);
      return 0;
    });
    ASSERT_NE(parent_, 0u);
    peer_ = testing_support::SpawnChild("answering_peer");
    ASSERT_EQ(PumpMessagesUntil([&] { return peer_window_ != 0; }, std::chrono::seconds(20)), PumpResult::kDone);
  }
  // Tests that reap the peer themselves set peer_ to 0, so only a live peer is killed here.
  void TearDown() override {
    if (peer_ > 0) {
      kill(peer_, SIGKILL);
      testing_support::WaitChild(peer_);
    }
    DestroyWindow(parent_);
  }

  HWND parent_ = 0;
  HWND peer_window_ = 0;
  pid_t peer_ = 0;
};

TEST_F(SendTimeout, AnswersInTimeAndGivesUpOnPeersThatCannotAnswer) {
  LRESULT result = -1;
  // The peer doubles 21 into 42 well inside the 10000 ms limit.
  ASSERT_TRUE(SendMessageTimeout(peer_window_, WM_DOUBLE, 0, 21, SMTO_ABORTIFHUNG, 10000, &result));
  EXPECT_EQ(result, 42);

  // Stopped: given up on at once; the limit is far beyond what the test waits.
  ASSERT_EQ(kill(peer_, SIGSTOP), 0);
  result = -1;
  // The result is left untouched on failure, which the check on -1 relies on.
  EXPECT_FALSE(SendMessageTimeout(peer_window_, WM_DOUBLE, 0, 1, SMTO_ABORTIFHUNG, 600000, &result));
  EXPECT_EQ(result, -1);
  ASSERT_EQ(kill(peer_, SIGCONT), 0);
  // Once continued, the same peer answers again: 5 gives 10.
  ASSERT_TRUE(SendMessageTimeout(peer_window_, WM_DOUBLE, 0, 5, SMTO_ABORTIFHUNG, 10000, &result));
  EXPECT_EQ(result, 10);

  // Busy for ever in a handler: the limit ends the wait.
  EXPECT_FALSE(SendMessageTimeout(peer_window_, WM_HANG, 0, 0, SMTO_ABORTIFHUNG, 50, &result));

  // Gone: fails at once.
  kill(peer_, SIGKILL);
  // Reaping the child makes sure the process is gone before the send below.
  testing_support::WaitChild(peer_);
  peer_ = 0;
  // The limit is ten minutes, so a failure within the test's run comes from the peer being gone
  // rather than from waiting it out.
  EXPECT_FALSE(SendMessageTimeout(peer_window_, WM_DOUBLE, 0, 1, SMTO_ABORTIFHUNG, 600000, &result));
}

TEST(SendTimeoutLocal, OwnThreadIsADirectCallAndAnotherThreadAnswersOrTimesOut) {
  HWND own = CreateWindow("OwnWindow", "", [](HWND, UINT, WPARAM, LPARAM lparam) -> LRESULT { return lparam + 1; });
  LRESULT result = 0;
  // The window belongs to this thread, so the procedure runs directly and answers 1 + 1 = 2 even
  // with a limit of 0.
  ASSERT_TRUE(SendMessageTimeout(own, WM_DOUBLE, 0, 1, SMTO_NORMAL, 0, &result));
  EXPECT_EQ(result, 2);

  std::atomic<HWND> other{0};
  std::atomic<bool> stop{false};
  // This thread creates and pumps the second window, so sends to it from the test thread cross
  // threads.
  std::thread owner([&] {
    HWND w = CreateWindow("OtherThreadWindow", "", [&](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
      if (message == WM_HANG) {
        while (!stop.load()) std::this_thread::yield();
        return 0;
      }
      return lparam * 3;
    });
    // The main thread spins until this store makes the handle non-zero.
    other = w;
    // The pump runs until stop is set, or for at most 30 seconds.
    PumpMessagesUntil([&] { return stop.load(); }, std::chrono::seconds(30));
    DestroyWindow(w);
  });
  while (other.load() == 0) std::this_thread::yield();
  // The other thread's procedure multiplies by 3: 7 gives 21.
  ASSERT_TRUE(SendMessageTimeout(other.load(), WM_DOUBLE, 0, 7, SMTO_NORMAL, 10000, &result));
  EXPECT_EQ(result, 21);
  // The handler spins until stop is set, so the 20 ms limit ends the wait while the other thread
  // is still inside it.
  EXPECT_FALSE(SendMessageTimeout(other.load(), WM_HANG, 0, 0, SMTO_NORMAL, 20, &result));
  stop = true;
  // The post wakes the other thread's pump so it looks at stop again and returns, letting the join
  // below finish.
  PostMessage(other.load(), WM_NULL, 0, 0);
  owner.join();
  DestroyWindow(own);
}

}  // namespace
