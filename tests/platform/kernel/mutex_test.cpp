// Named mutexes across threads and real processes: existence, refusal while held,
// recursion, abandonment by a dead owner.
#include "platform/kernel/mutex.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "tests/platform/kernel/pipe_signal.h"
#include "tests/support/test_main.h"

using namespace platform;
using testing_support::PipeSignal;

// Takes the mutex, reports "held" on args[1], then waits on args[0]: 'r' releases
// and exits, anything else (or nothing) exits still holding it.
QRVLX_CHILD(hold_mutex) {
  // Uses the same name as the tests that spawn it; reports 'a' if it took over an abandoned mutex,
  // 'h' otherwise.
  auto mutex = Mutex::Create("Quorvel Test Mutex", false);
  if (!mutex) return 2;
  DWORD result = mutex->Wait(INFINITE);
  PipeSignal::Send(std::stoi(args[1]), result == WAIT_ABANDONED ? 'a' : 'h');
  char c = PipeSignal::Receive(std::stoi(args[0]));
  if (c == 'r' && !mutex->Release()) return 3;
  return 0;
}

// Exits 0 when the mutex exists, 1 when not.
QRVLX_CHILD(mutex_exists) { return Mutex::Exists(args.at(0)) ? 0 : 1; }

TEST(NamedMutexKernel, ExistsWhileAnyHandleIsOpen) {
  const char* name = "Quorvel Exists Mutex";
  EXPECT_FALSE(Mutex::Exists(name));
  // A separate process checks existence and gets 1 both before the mutex is made and after its
  // last handle closes.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("mutex_exists", {name})), 1);
  auto open = Mutex::Open(name);
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error(), ERROR_FILE_NOT_FOUND);
  {
    auto mutex = Mutex::Create(name, false);
    ASSERT_TRUE(mutex);
    EXPECT_TRUE(mutex->created());
    EXPECT_TRUE(Mutex::Exists(name));
    EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("mutex_exists", {name})), 0);
    // Create on an existing name opens it: created() is false, the last error is
    // ERROR_ALREADY_EXISTS, and the true ownership argument is ignored.
    auto second = Mutex::Create(name, true);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(second->Wait(0), WAIT_OBJECT_0);  // initial ownership was not given
    EXPECT_TRUE(second->Release());
  }
  // Leaving the scope closed both handles, so the name no longer exists.
  EXPECT_FALSE(Mutex::Exists(name));
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("mutex_exists", {name})), 1);
}

TEST(NamedMutexKernel, RefusedWhileAnotherProcessHoldsIt) {
  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("hold_mutex", {to_child.read_fd(), from_child.write_fd()});
  // Waiting for 'h' makes sure the child owns the mutex before this process tries it.
  ASSERT_EQ(from_child.Receive(), 'h');
  auto mutex = Mutex::Open("Quorvel Test Mutex");
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(mutex->Wait(20), WAIT_TIMEOUT);
  // A process that does not own the mutex cannot release it and gets ERROR_NOT_OWNER.
  EXPECT_FALSE(mutex->Release());
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  ASSERT_TRUE(to_child.Send('r'));
  // After the child's release an infinite wait succeeds plainly, not as abandoned.
  EXPECT_EQ(mutex->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  EXPECT_TRUE(mutex->Release());
}

TEST(NamedMutexKernel, RecursiveForItsOwnerOnly) {
  // true gives the creator initial ownership, which counts as one level of recursion.
  auto mutex = Mutex::Create("Quorvel Recursive Mutex", true);
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(mutex->Wait(0), WAIT_OBJECT_0);
  // Another thread of the same process is not the owner: it can neither take nor release the
  // mutex, so ownership is per thread.
  std::thread other([] {
    auto same = Mutex::Open("Quorvel Recursive Mutex");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Wait(0), WAIT_TIMEOUT);
    EXPECT_FALSE(same->Release());
  });
  other.join();
  // Three levels (initial ownership and two waits): three releases, then no more.
  EXPECT_TRUE(mutex->Release());
  EXPECT_TRUE(mutex->Release());
  EXPECT_TRUE(mutex->Release());
  EXPECT_FALSE(mutex->Release());
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(NamedMutexKernel, KilledOwnerAbandonsItToTheNextWaiter) {
  auto mutex = Mutex::Create("Quorvel Test Mutex", false);
  ASSERT_TRUE(mutex);
  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("hold_mutex", {to_child.read_fd(), from_child.write_fd()});
  ASSERT_EQ(from_child.Receive(), 'h');
  EXPECT_EQ(mutex->Wait(0), WAIT_TIMEOUT);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  // A SIGKILLed owner leaves the mutex abandoned; the waiter gets WAIT_ABANDONED and owns it from
  // then on.
  EXPECT_EQ(mutex->Wait(INFINITE), WAIT_ABANDONED);
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  // Taken over in a usable state: recursion and release work as before.
  EXPECT_EQ(mutex->Wait(0), WAIT_OBJECT_0);
  EXPECT_TRUE(mutex->Release());
  // Two releases match the abandoned take and the recursive Wait(0).
  EXPECT_TRUE(mutex->Release());
}

TEST(NamedMutexKernel, ChildExitingWhileHoldingAbandonsIt) {
  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("hold_mutex", {to_child.read_fd(), from_child.write_fd()});
  ASSERT_EQ(from_child.Receive(), 'h');
  auto mutex = Mutex::Open("Quorvel Test Mutex");
  ASSERT_TRUE(mutex);
  ASSERT_TRUE(to_child.Send('x'));  // exit without releasing
  // The child exits with 0 but never released, and that still counts as abandoned.
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  EXPECT_EQ(mutex->Wait(INFINITE), WAIT_ABANDONED);
  EXPECT_TRUE(mutex->Release());
}

TEST(NamedMutexKernel, CrashedLastHolderLeavesNothingStale) {
  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("hold_mutex", {to_child.read_fd(), from_child.write_fd()});
  ASSERT_EQ(from_child.Receive(), 'h');
  EXPECT_TRUE(Mutex::Exists("Quorvel Test Mutex"));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  // The killed child held the only handle, so the name is gone.
  EXPECT_FALSE(Mutex::Exists("Quorvel Test Mutex"));
  auto fresh = Mutex::Create("Quorvel Test Mutex", false);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->created());
  EXPECT_EQ(fresh->Wait(0), WAIT_OBJECT_0);  // a fresh mutex, not an abandoned one
  EXPECT_TRUE(fresh->Release());
}
