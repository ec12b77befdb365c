#include "platform/window/descriptor_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
