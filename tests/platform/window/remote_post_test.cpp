// Posting to windows of other processes: order, owners that are stopped, windows
// and owners that are gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/kernel/root.h"
#include "platform/window/enumerate.h"
#include "platform/window/window.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

constexpr UINT WM_READY = WM_USER + 1;
constexpr UINT WM_SEQUENCE = WM_USER + 2;  // wParam: the post's number
constexpr UINT WM_LAST = WM_USER + 3;
constexpr UINT WM_CHECK = WM_USER + 4;
constexpr UINT WM_REPORT = WM_USER + 5;
constexpr UINT WM_REPORTED = WM_USER + 6;  // wParam: posts taken, lParam: 1 when in order
constexpr UINT WM_DESTROY_YOURSELF = WM_USER + 7;
constexpr int kOrderedPosts = 3000;

// Posts numbered messages to the parent, then the last one, then sends a check
// that finds the last post queued or handled already.
QRVLX_CHILD(sequence_poster) {
  const HWND parent = FindWindow("PostOrderParent", nullptr);
  if (parent == 0) return 2;
  for (int n = 0; n < kOrderedPosts; ++n) {
    if (!PostMessage(parent, WM_SEQUENCE, static_cast<WPARAM>(n), 0)) return 3;
  }
  if (!PostMessage(parent, WM_LAST, 0, 0)) return 4;
  return SendMessage(parent, WM_CHECK, 0, 0) == 1 ? 0 : 5;
}

TEST(RemotePost, PostsFromAnotherProcessArriveInOrderBeforeALaterSend) {
  std::vector<int> received;
  bool last = false;
  bool checked = false;
  const HWND parent = CreateWindow("PostOrderParent", "", [&](HWND self, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == WM_SEQUENCE) received.push_back(static_cast<int>(wparam));
    if (message == WM_LAST) last = true;
    if (message == WM_CHECK) {
      MSG queued;
      // Handled already or waiting in the queue.
      const bool last_queued = last || PeekMessage(&queued, self, WM_LAST, WM_LAST, PM_NOREMOVE);
      // The loop below looks at its condition again after a posted message.
      checked = true;
      PostMessage(self, WM_NULL, 0, 0);
      return last_queued ? 1 : 0;
    }
    return 0;
  });
  ASSERT_NE(parent, 0u);
  const pid_t child = testing_support::SpawnChild("sequence_poster");
  // The child waits for the check's answer: the loop runs until it was given.
  ASSERT_EQ(PumpMessagesUntil([&] { return last && checked; }, std::chrono::seconds(60)), PumpResult::kDone);
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  std::vector<int> expected(kOrderedPosts);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(received, expected);
  DestroyWindow(parent);
}

// Holds a "QuietOwner" window: counts numbered posts and whether they came in
// order, reports on WM_REPORT, destroys its window on WM_DESTROY_YOURSELF.
QRVLX_CHILD(quiet_owner) {
  const HWND parent = FindWindow("RemotePostParent", nullptr);
  WPARAM next = 0;
  bool in_order = true;
  const HWND own = CreateWindow("QuietOwner", "", [&](HWND self, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == WM_SEQUENCE) in_order = in_order && wparam == next++;
    if (message == WM_REPORT) PostMessage(parent, WM_REPORTED, next, in_order ? 1 : 0);
    if (message == WM_DESTROY_YOURSELF) DestroyWindow(self);
    return 0;
  });
  if (parent == 0 || own == 0) return 2;
  if (!PostMessage(parent, WM_READY, 0, static_cast<LPARAM>(own))) return 3;
  return RunMessageLoop();
}

class RemotePostToOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindow("RemotePostParent", "", [this](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message == WM_READY) owner_window_ = static_cast<HWND>(lparam);
      if (message == WM_REPORTED) {
        reported_ = true;
        taken_ = wparam;
        in_order_ = lparam == 1;
      }
      return 0;
    });
    ASSERT_NE(parent_, 0u);
    owner_ = testing_support::SpawnChild("quiet_owner");
    ASSERT_EQ(PumpMessagesUntil([&] { return owner_window_ != 0; }, std::chrono::seconds(20)), PumpResult::kDone);
  }
  void TearDown() override {
    if (owner_ > 0) {
      kill(owner_, SIGKILL);
      testing_support::WaitChild(owner_);
    }
    DestroyWindow(parent_);
  }

  std::filesystem::path TableEntry() const {
    return MachineRoot() / "window" / "wnd" /
           (std::to_string(WindowProcessId(owner_window_)) + "." +
            std::to_string(static_cast<std::uint32_t>(owner_window_)));
  }

  HWND parent_ = 0;
  HWND owner_window_ = 0;
  pid_t owner_ = 0;
  bool reported_ = false;
  WPARAM taken_ = 0;
  bool in_order_ = false;
};

TEST_F(RemotePostToOwner, StoppedOwnerNeitherBlocksPostsNorIsWindowAndLosesNothingTaken) {
  ASSERT_EQ(kill(owner_, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(owner_, &status, WUNTRACED), owner_);
  ASSERT_TRUE(WIFSTOPPED(status));

  // The window table answers for the stopped owner.
  EXPECT_TRUE(IsWindow(owner_window_));
  EXPECT_FALSE(IsWindow(owner_window_ + 1));
  EXPECT_EQ(FindWindow("QuietOwner", nullptr), owner_window_);
  EXPECT_EQ(FindWindowsOfClass("QuietOwner"), std::vector<HWND>{owner_window_});

  // Posts go out without waiting until there is no room left; then they fail as
  // to a full queue, at once, since the owner is stopped.
  WPARAM sent = 0;
  while (sent < 1000000 && PostMessage(owner_window_, WM_SEQUENCE, sent, 0)) ++sent;
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, 1000000u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);

  // Going on, the owner takes every post that was accepted, in order.
  ASSERT_EQ(kill(owner_, SIGCONT), 0);
  // Room is made as the owner drains its connection: a post may still meet a full one.
  bool posted = false;
  while (!(posted = PostMessage(owner_window_, WM_REPORT, 0, 0)) && GetLastError() == ERROR_NOT_ENOUGH_QUOTA) {
  }
  ASSERT_TRUE(posted);
  ASSERT_EQ(PumpMessagesUntil([&] { return reported_; }, std::chrono::seconds(60)), PumpResult::kDone);
  EXPECT_EQ(taken_, sent);
  EXPECT_TRUE(in_order_);
}

TEST_F(RemotePostToOwner, PostToAGoneWindowOrOwnerFailsAndLeavesNoEntry) {
  struct Case {
    const char* name;
    bool kill_owner;
  };
  const Case cases[] = {{"window destroyed", false}, {"owner killed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) {
      // A fresh owner for each case after the first.
      if (owner_ > 0) {
        kill(owner_, SIGKILL);
        testing_support::WaitChild(owner_);
      }
      owner_window_ = 0;
      owner_ = testing_support::SpawnChild("quiet_owner");
      ASSERT_EQ(PumpMessagesUntil([&] { return owner_window_ != 0; }, std::chrono::seconds(20)), PumpResult::kDone);
    }
    // A connection to the owner is open from this post on.
    ASSERT_TRUE(PostMessage(owner_window_, WM_SEQUENCE, 0, 0));
    ASSERT_TRUE(std::filesystem::exists(TableEntry()));
    if (c.kill_owner) {
      kill(owner_, SIGKILL);
      testing_support::WaitChild(owner_);
      owner_ = 0;
      // Killed: its entry is still there, for whoever finds it dead.
      EXPECT_TRUE(std::filesystem::exists(TableEntry()));
    } else {
      SendMessage(owner_window_, WM_DESTROY_YOURSELF, 0, 0);
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PostMessage(owner_window_, WM_SEQUENCE, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(TableEntry()));
    EXPECT_FALSE(IsWindow(owner_window_));
    EXPECT_TRUE(FindWindowsOfClass("QuietOwner").empty());
  }
}

}  // namespace
