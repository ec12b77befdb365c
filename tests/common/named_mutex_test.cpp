// NamedMutex across real processes: refusal with its trace, existence, auto
// delete, and an owned mutex destroyed without release.
#include "common/named_mutex.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "common/log.h"
#include "tests/platform/kernel/pipe_signal.h"
#include "tests/support/test_main.h"

using testing_support::PipeSignal;

namespace {
// Texts sent to the debug output sink; a lock guards them because the sink may be called from any
// thread.
std::vector<std::string> traces;
std::mutex traces_lock;
void Trace(const char* text) {
  std::lock_guard guard(traces_lock);
  traces.emplace_back(text);
}
// Clears the collected texts and installs Trace as the sink while it lives, then puts the earlier
// sink back.
struct TraceCapture {
  TraceCapture() {
    traces.clear();
    previous = SetDebugOutputSink(Trace);
  }
  ~TraceCapture() { SetDebugOutputSink(previous); }
  DebugOutputSink previous;
};
}  // namespace

// Owns "Quorvel Port 1 Mutex" until told (args[0]); reports on args[1].
QRVLX_CHILD(own_port) {
  // Takes ownership with kWait and holds it until the parent writes to args[0]. It reports 'o' or
  // 'n' so the parent knows the mutex is held before testing refusal.
  NamedMutex mutex("Quorvel Port 1 Mutex", NamedMutex::kWait, true);
  PipeSignal::Send(std::stoi(args[1]), mutex.IsOwned() ? 'o' : 'n');
  PipeSignal::Receive(std::stoi(args[0]));
  return 0;
}

TEST(NamedMutexObject, TryRefusedWhileAnotherProcessOwnsIt) {
  EXPECT_FALSE(NamedMutex::Exists("Quorvel Port 1 Mutex"));
  PipeSignal to_child;
  PipeSignal from_child;
  pid_t child = testing_support::SpawnChild("own_port", {to_child.read_fd(), from_child.write_fd()});
  ASSERT_EQ(from_child.Receive(), 'o');
  EXPECT_TRUE(NamedMutex::Exists("Quorvel Port 1 Mutex"));
  {
    // Declared before the mutex, so it is destroyed after it and still catches the destructor's
    // trace checked below.
    TraceCapture capture;
    // kTry does not wait, so the child's ownership makes this attempt fail at once with one trace.
    NamedMutex mutex("Quorvel Port 1 Mutex", NamedMutex::kTry, true, true);
    EXPECT_EQ(mutex.Ownership(), NamedMutex::kNotOwned);
    EXPECT_FALSE(mutex.IsOwned());
    EXPECT_TRUE(mutex.Exists());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Mutex 'Quorvel Port 1 Mutex' ownership not obtained without wating.\n");
  }
  EXPECT_EQ(traces.back(), "Mutex 'Quorvel Port 1 Mutex' set to AutoDelete but object not owned at destruction.\n");
  to_child.Send();
  EXPECT_EQ(testing_support::WaitChild(child), 0);  // its auto delete released it
  EXPECT_FALSE(NamedMutex::Exists("Quorvel Port 1 Mutex"));

  // Lives to the end of the test, so the destructor's trace of the block below is in the list
  // compared afterwards.
  TraceCapture capture;
  {
    NamedMutex mutex("Quorvel Port 1 Mutex", NamedMutex::kTry, true, true);
    EXPECT_TRUE(mutex.IsOwned());
    EXPECT_TRUE(mutex.Wait());  // recursive for its owner
    // Each release gives back one level and marks the object not owned, so the
    // second level is released by hand, not by the auto delete.
    mutex.Release();
    EXPECT_FALSE(mutex.IsOwned());
    mutex.Release();
  }
  EXPECT_EQ(traces, (std::vector<std::string>{
                        "Mutex 'Quorvel Port 1 Mutex' ownership obtained without waiting.\n",
                        "Mutex \"Quorvel Port 1 Mutex\" Obtained, WaitForSingleObject returned 0.\n",
                        "Mutex 'Quorvel Port 1 Mutex' Released.\n",
                        "Mutex 'Quorvel Port 1 Mutex' Released.\n",
                        "Mutex 'Quorvel Port 1 Mutex' set to AutoDelete but object not owned at destruction.\n"}));
  EXPECT_FALSE(NamedMutex::Exists("Quorvel Port 1 Mutex"));
}

TEST(NamedMutexObject, DestroyedWithoutAutoDeleteStaysOwnedUntilItsThreadEnds) {
  // The owner thread destroys its mutex but stays alive until finish, so the ownership it never
  // released still blocks others.
  std::latch destroyed(1);
  std::latch finish(1);
  std::thread owner([&] {
    {
      NamedMutex mutex("Quorvel Assign Phone Line Mutex", NamedMutex::kWait);
      EXPECT_TRUE(mutex.IsOwned());
    }
    destroyed.count_down();
    finish.wait();
  });
  destroyed.wait();
  {
    // A try from this thread is refused because the owner thread is still alive.
    NamedMutex other("Quorvel Assign Phone Line Mutex", NamedMutex::kTry);
    EXPECT_EQ(other.Ownership(), NamedMutex::kNotOwned);
  }
  finish.count_down();
  owner.join();
  TraceCapture capture;
  // Once the owner thread has ended, a waiting open obtains the mutex as abandoned.
  NamedMutex after("Quorvel Assign Phone Line Mutex", NamedMutex::kWait, true, true);
  EXPECT_TRUE(after.IsOwned());
  ASSERT_EQ(traces.size(), 1u);
  // Obtained as abandoned by the ended thread.
  EXPECT_EQ(traces[0], "Mutex \"Quorvel Assign Phone Line Mutex\" Obtained, WaitForSingleObject returned 128.\n");
  // kNoAttempt opens the mutex without trying for it, so ownership stays kNotTried while the
  // object exists.
  NamedMutex none("Quorvel Nothing Mutex", NamedMutex::kNoAttempt);
  EXPECT_EQ(none.Ownership(), NamedMutex::kNotTried);
  EXPECT_TRUE(none.Exists());
}

TEST(NamedMutexObject, ReleaseWithoutOwnershipTracesTheSystemMessage) {
  TraceCapture capture;
  // Nothing is owned here, so the release fails. The trace carries the system's text, and the
  // ownership ends as kNotOwned.
  NamedMutex mutex("Quorvel Simulator Mutex", NamedMutex::kNoAttempt, false, true);
  mutex.Release();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0], "Mutex 'Quorvel Simulator Mutex' Release call returned an error Attempt to release mutex not owned by caller.!\n");
  EXPECT_EQ(mutex.Ownership(), NamedMutex::kNotOwned);
}
