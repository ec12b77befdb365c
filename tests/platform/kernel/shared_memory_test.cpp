// Named shared memory across real processes: creation, sharing, and removal with
// the last handle (a killed holder included).
#include "platform/kernel/shared_memory.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "tests/platform/kernel/pipe_signal.h"
#include "tests/support/test_main.h"

using namespace platform;
using testing_support::PipeSignal;

// Opens the block, adds 1 to its first word, reports "created" or "opened" and
// waits on args[0] before closing.
QRVLX_CHILD(touch_block) {
  // The same name and size as the tests use; the child creates the block or opens the one that
  // exists.
  auto block = SharedMemory::Create("Quorvel Test Memory", 4096);
  if (!block) return 2;
  // The block's first int; a new block reads 0, as the tests check.
  ++*static_cast<int*>(block->data());
  PipeSignal::Send(std::stoi(args[1]), block->created() ? 'c' : 'o');
  // Keeps the block open until the parent writes a byte or closes the pipe.
  PipeSignal::Receive(std::stoi(args[0]));
  return 0;
}

TEST(SharedMemoryKernel, SharedWhileOpenGoneAfterLastClose) {
  auto first = SharedMemory::Create("Quorvel Test Memory", 4096);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->created());
  int* word = static_cast<int*>(first->data());
  EXPECT_EQ(*word, 0);
  *word = 41;

  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("touch_block", {to_child.read_fd(), from_child.write_fd()});
  // 'o' because the parent made the block first; the child's increment turns 41 into 42, seen
  // here.
  EXPECT_EQ(from_child.Receive(), 'o');
  EXPECT_EQ(*word, 42);
  to_child.Send();
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  // The child has exited, but the parent's handle still keeps the block.
  EXPECT_TRUE(SharedMemory::Exists("Quorvel Test Memory"));
  EXPECT_FALSE(SharedMemory::Exists("Quorvel Test Memory", "mutex"));  // other name space

  // Closing the last handle removes the name.
  EXPECT_EQ(first->close(), ERROR_SUCCESS);
  EXPECT_FALSE(SharedMemory::Exists("Quorvel Test Memory"));
  auto again = SharedMemory::Create("Quorvel Test Memory", 4096);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->created());
  // The new block starts at zero, not at 42.
  EXPECT_EQ(*static_cast<int*>(again->data()), 0);
}

TEST(SharedMemoryKernel, KilledLastHolderLeavesNothingStale) {
  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("touch_block", {to_child.read_fd(), from_child.write_fd()});
  // 'c' because nothing else held the block, so the child created it and added 1.
  EXPECT_EQ(from_child.Receive(), 'c');
  {
    // Scoped so this handle closes before the kill, leaving the child as the only holder.
    auto open = SharedMemory::Open("Quorvel Test Memory", 4096);
    ASSERT_TRUE(open);
    EXPECT_EQ(*static_cast<int*>(open->data()), 1);
  }
  ASSERT_EQ(kill(child, SIGKILL), 0);
  // WaitChild reports death by a signal as 128 plus the signal number.
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  auto open = SharedMemory::Open("Quorvel Test Memory", 4096);
  ASSERT_FALSE(open);
  // The block went with its killed last holder, and Open does not create it.
  EXPECT_EQ(open.error(), ERROR_FILE_NOT_FOUND);
  auto fresh = SharedMemory::Create("Quorvel Test Memory", 4096);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->created());
  EXPECT_EQ(*static_cast<int*>(fresh->data()), 0);
}

TEST(SharedMemoryKernel, InitialiserRunsOnlyForTheCreator) {
  int runs = 0;
  auto init = [&](void* data) {
    ++runs;
    std::memcpy(data, "ready", 6);
  };
  auto a = SharedMemory::Create("Quorvel Init Memory", 64, init);
  // Opens the block a made, so init runs once and b sees "ready".
  auto b = SharedMemory::Create("Quorvel Init Memory", 64, init);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(runs, 1);
  EXPECT_STREQ(static_cast<const char*>(b->data()), "ready");
  EXPECT_FALSE(b->created());
}
