#include "platform/window/descriptor_watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/window/window.h"

namespace {

using namespace platform;

constexpr UINT WM_READABLE = WM_USER + 7;
constexpr UINT WM_SENTINEL = WM_USER + 8;

// The watch posts once per readable spell: again only after a re-arm, never once
// stopped. A posted sentinel marks "everything posted before it was handled".
TEST(DescriptorWatch, PostsOncePerArmingUntilStopped) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int readable = 0;
  bool sentinel = false;
  HWND hwnd = CreateWindow("WatchWindow", "", [&](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == WM_READABLE && wparam == 45246) ++readable;
    if (message == WM_SENTINEL) sentinel = true;
    return 0;
  });
  ASSERT_NE(hwnd, 0u);
  auto settle = [&] {
    sentinel = false;
    PostMessage(hwnd, WM_SENTINEL, 0, 0);
    return PumpMessagesUntil([&] { return sentinel; }, std::chrono::seconds(10)) == PumpResult::kDone;
  };
  DescriptorWatch watch(fds[0], hwnd, WM_READABLE, 45246, 0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(readable, 0);  // nothing to read yet

  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  ASSERT_EQ(PumpMessagesUntil([&] { return readable == 1; }, std::chrono::seconds(10)), PumpResult::kDone);
  ASSERT_TRUE(settle());
  EXPECT_EQ(readable, 1);  // still readable, but not re-armed

  watch.Rearm();
  ASSERT_EQ(PumpMessagesUntil([&] { return readable == 2; }, std::chrono::seconds(10)), PumpResult::kDone);
  char buffer[2];
  ASSERT_EQ(::read(fds[0], buffer, 2), 2);
  watch.Rearm();
  ASSERT_TRUE(settle());
  EXPECT_EQ(readable, 2);  // drained: no post

  watch.Stop();
  ASSERT_EQ(::write(fds[1], "c", 1), 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(readable, 2);
  DestroyWindow(hwnd);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A thread whose window watches a descriptor waits on it beside its queue: a
// message posted from another thread, and a descriptor turning readable, each end
// that wait; a look that does not wait (PeekMessage) sees the descriptor too.
TEST(DescriptorWatch, TheWindowsThreadWakesForPostsAndForItsDescriptors) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int readable = 0;
  bool sentinel = false;
  HWND hwnd = CreateWindow("WatchWindow", "", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_READABLE) ++readable;
    if (message == WM_SENTINEL) sentinel = true;
    return 0;
  });
  ASSERT_NE(hwnd, 0u);
  DescriptorWatch watch(fds[0], hwnd, WM_READABLE, 0, 0);

  std::thread poster([hwnd] { PostMessage(hwnd, WM_SENTINEL, 0, 0); });
  EXPECT_EQ(PumpMessagesUntil([&] { return sentinel; }, std::chrono::seconds(10)), PumpResult::kDone);
  poster.join();
  EXPECT_EQ(readable, 0);

  std::thread writer([&] { (void)!::write(fds[1], "a", 1); });
  EXPECT_EQ(PumpMessagesUntil([&] { return readable == 1; }, std::chrono::seconds(10)), PumpResult::kDone);
  writer.join();

  char byte;
  ASSERT_EQ(::read(fds[0], &byte, 1), 1);
  watch.Rearm();
  ASSERT_EQ(::write(fds[1], "b", 1), 1);
  MSG msg;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readable == 1 && std::chrono::steady_clock::now() < deadline) {
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  EXPECT_EQ(readable, 2);
  watch.Stop();
  DestroyWindow(hwnd);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A process forked after the parent's watcher runs has no polling thread of its own
// until it makes one: its watches must still post, not wait for some other wake-up.
TEST(DescriptorWatch, AForkedChildHearsItsOwnDescriptors) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not run threads started after a multi-threaded fork";
#endif
  int parentFds[2];
  ASSERT_EQ(::pipe(parentFds), 0);
  HWND parentWindow = CreateWindow("WatchWindow", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  DescriptorWatch parentWatch(parentFds[0], parentWindow, WM_READABLE, 0, 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(2);
    bool heard = false;
    HWND hwnd = CreateWindow("ChildWatchWindow", "", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == WM_READABLE) heard = true;
      return 0;
    });
    DescriptorWatch watch(fds[0], hwnd, WM_READABLE, 0, 0);
    if (::write(fds[1], "x", 1) != 1) ::_exit(3);
    const bool done = PumpMessagesUntil([&] { return heard; }, std::chrono::seconds(10)) == PumpResult::kDone;
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  parentWatch.Stop();
  DestroyWindow(parentWindow);
  ::close(parentFds[0]);
  ::close(parentFds[1]);
}

}  // namespace
