/*
 * Exercises the window layer inside one process: posting order across sender threads, nested
 * pumping loops with timers and quit codes, PeekMessage filters, SendMessage between threads
 * including a send back into the blocked sender, class registration with a create parameter, and
 * the global atom table with registered messages. Each test makes its own windows from lambdas
 * that capture test state and destroys them at the end. The thread that creates a window owns it,
 * and RunMessageLoop, GetMessage or PumpMessagesUntil on that thread dispatch to it. The last two
 * atom tests work under a TempRoot, and the final one shows that the atom table file is read from
 * that root's "window" directory.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "tests/support/test_main.h"

namespace {

using namespace platform;

constexpr UINT WM_TEST = WM_USER + 1;

// Each sender thread t posts i = 0 to 1999 with wparam t; the procedure requires every lparam to
// be one more than the last from the same thread, and the order between threads is not checked.
TEST(WindowQueue, PostingOrderIsKeptPerSenderAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  // Starting at -1 makes 0 the first lparam expected from each thread.
  std::vector<LPARAM> last(kThreads, -1);
  int received = 0;
  bool in_order = true;
  HWND hwnd = CreateWindow("OrderWindow", "", [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message != WM_TEST) return 0;
    if (lparam != last[wparam] + 1) in_order = false;
    last[wparam] = lparam;
    // The 8000th message posts the quit, so RunMessageLoop returns 0 only after every post was
    // handled.
    if (++received == kThreads * kPerThread) PostQuitMessage(0);
    return 0;
  });
  ASSERT_NE(hwnd, 0u);
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([=] {
      // A failed ASSERT_TRUE here returns only from the thread's lambda, not from the test.
      for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(PostMessage(hwnd, WM_TEST, static_cast<WPARAM>(t), i));
    });
  }
  EXPECT_EQ(RunMessageLoop(), 0);
  // The senders can be joined after the loop, because every one of the 8000 posts was already
  // taken.
  for (auto& s : senders) s.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(received, kThreads * kPerThread);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  // Posting to a destroyed window fails.
  EXPECT_FALSE(PostMessage(hwnd, WM_TEST, 0, 0));
}

TEST(WindowQueue, NestedLoopKeepsEveryWindowOfTheThreadFlowing) {
  constexpr UINT_PTR kTimerId = 45246;
  int ticks = 0;
  int other_posts = 0;
  PumpResult nested_end = PumpResult::kTimeout;
  std::vector<std::string> trace;

  HWND other = CreateWindow("OtherWindow", "", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TEST) ++other_posts;
    return 0;
  });
  HWND control = 0;
  control = CreateWindow("ControlWindow", "", [&](HWND self, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    switch (message) {
      case WM_TIMER:
        if (wparam == kTimerId) ++ticks;
        return 0;
      case WM_TEST:  // a method waiting for its operation: ticks and other windows go on
        trace.push_back("wait begins");
        PostMessage(other, WM_TEST, 0, 0);
        // There is no limit here: the nested loop dispatches timer ticks to this window and the
        // post to the other window, and it ends once at least 3 ticks and 1 post have arrived.
        nested_end = PumpMessagesUntil([&] { return ticks >= 3 && other_posts >= 1; });
        trace.push_back("wait ends");
        return 0;
      case WM_TEST + 1:  // a wait that only the quit request ends
        // The predicate never holds, so only a quit ends this loop, which then returns kQuit.
        nested_end = PumpMessagesUntil([] { return false; });
        trace.push_back("quit seen");
        return 0;
      case WM_TEST + 2:
        // This is dispatched by the nested loop of the WM_TEST + 1 handler, so the quit arrives
        // while that loop is running.
        PostQuitMessage(9);
        return 0;
      default:
        return DefWindowProc(self, message, wparam, 0);
    }
  });
  ASSERT_NE(control, 0u);
  // SetTimer returns the timer id on success; the timer ticks every 10 ms.
  ASSERT_EQ(SetTimer(control, kTimerId, 10), kTimerId);

  ASSERT_TRUE(PostMessage(control, WM_TEST, 0, 0));
  MSG msg;
  // GetMessage returns 1 for an ordinary message; this one dispatch runs the whole nested wait
  // before it returns.
  ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
  DispatchMessage(&msg);
  EXPECT_EQ(nested_end, PumpResult::kDone);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(other_posts, 1);

  // The quit request arrives while the nested loop runs: it ends the nested loop and
  // then the outer loop with the same exit code.
  ASSERT_TRUE(PostMessage(control, WM_TEST + 1, 0, 0));
  ASSERT_TRUE(PostMessage(control, WM_TEST + 2, 0, 0));
  // The outer loop dispatches WM_TEST + 1, its nested loop dispatches WM_TEST + 2 and sees the
  // quit, and the outer loop then ends with the same code, 9.
  EXPECT_EQ(RunMessageLoop(), 9);
  EXPECT_EQ(nested_end, PumpResult::kQuit);
  EXPECT_EQ(trace, (std::vector<std::string>{"wait begins", "wait ends", "quit seen"}));

  EXPECT_TRUE(KillTimer(control, kTimerId));
  // A timer already killed cannot be killed again.
  EXPECT_FALSE(KillTimer(control, kTimerId));
  // A timeout rather than kQuit shows that the quit was used up and that no tick comes after
  // KillTimer.
  EXPECT_EQ(PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(30)), PumpResult::kTimeout);
  DestroyWindow(control);
  DestroyWindow(other);
}

TEST(WindowQueue, PeekMessageFiltersAndQuitComesLast) {
  HWND a = CreateWindow("PeekA", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  HWND b = CreateWindow("PeekB", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  // The quit is posted first, but every lookup returns it only after the ordinary posts.
  PostQuitMessage(3);
  PostMessage(a, WM_TEST, 1, 0);
  PostMessage(b, WM_TEST + 5, 2, 0);
  PostMessage(a, WM_TEST + 9, 3, 0);
  MSG msg;
  struct Case {
    HWND filter;
    UINT min, max;
    UINT remove;
    bool found;
    WPARAM wparam;
  };
  // The queue holds a/WM_TEST/1, b/WM_TEST+5/2, a/WM_TEST+9/3 and the quit with 3. The cases in
  // order: filtering on b peeks 2 and leaves it; the range +5 to +9 removes b's 2; window a with
  // +1 to +9 removes a's 3; no filter then removes a's 1; then comes the quit, whose wparam is its
  // code 3; and then the queue is empty.
  for (const Case& c : {Case{b, 0, 0, PM_NOREMOVE, true, 2}, Case{0, WM_TEST + 5, WM_TEST + 9, PM_REMOVE, true, 2},
                        Case{a, WM_TEST + 1, WM_TEST + 9, PM_REMOVE, true, 3}, Case{0, 0, 0, PM_REMOVE, true, 1},
                        Case{0, 0, 0, PM_REMOVE, true, 3}, Case{0, 0, 0, PM_REMOVE, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << " " << c.min << "-" << c.max);
    ASSERT_EQ(PeekMessage(&msg, c.filter, c.min, c.max, c.remove), c.found);
    if (c.found) {
      EXPECT_EQ(msg.wParam, c.wparam);
    }
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(WindowSend, DirectOnTheOwnerAndBlockingAcrossThreads) {
  HWND main_window = CreateWindow("MainWindow", "", [](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    return message == WM_TEST ? static_cast<LRESULT>(wparam) * 100 : 0;
  });
  EXPECT_EQ(SendMessage(main_window, WM_TEST, 2, 0), 200);  // same thread: a plain call

  std::atomic<HWND> worker_window{0};
  std::thread worker([&] {
    HWND own = CreateWindow("WorkerWindow", "", [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message == WM_TEST) return static_cast<LRESULT>(wparam) + lparam;
      // Sends back to the main thread, which is itself blocked sending to us.
      if (message == WM_TEST + 1) return SendMessage(main_window, WM_TEST, 1, 0) + 1;
      if (message == WM_CLOSE) PostQuitMessage(0);
      return 0;
    });
    worker_window = own;
    worker_window.notify_one();
    RunMessageLoop();
  });
  // This blocks until the worker stores its window and notifies.
  worker_window.wait(0);
  HWND w = worker_window;
  // The worker answers wparam + lparam: 2 + 3 = 5.
  EXPECT_EQ(SendMessage(w, WM_TEST, 2, 3), 5);
  // The worker sends back to main_window while this thread waits in SendMessage; that send is
  // handled here and returns 100, and the worker adds 1 to give 101.
  EXPECT_EQ(SendMessage(w, WM_TEST + 1, 0, 0), 101);
  std::uint32_t pid = 0;
  // The thread id returned is non-zero, and the pid written out is this process's own.
  EXPECT_NE(GetWindowThreadProcessId(w, &pid), 0u);
  EXPECT_EQ(pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(FindWindow("workerwindow", nullptr), w);
  // The class matches, but the title does not, so nothing is found.
  EXPECT_EQ(FindWindow("WorkerWindow", "no such title"), 0u);

  // WM_CLOSE makes the worker post a quit, which ends its RunMessageLoop and lets the thread
  // finish.
  ASSERT_TRUE(PostMessage(w, WM_CLOSE, 0, 0));
  worker.join();
  // The thread took its windows with it.
  EXPECT_FALSE(IsWindow(w));
  // A send to a window that no longer exists returns 0.
  EXPECT_EQ(SendMessage(w, WM_TEST, 2, 3), 0);
  DestroyWindow(main_window);
}

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    // The create parameter arrives as WM_CREATE's lparam and is kept in the window's user data for
    // WM_TEST to return.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, lparam);
    return 0;
  }
  if (message == WM_TEST) return GetWindowLongPtr(hwnd, GWLP_USERDATA);
  return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST(WindowClass, RegisteredProcedureAndCreateParameter) {
  // A class that was never registered gives no window.
  EXPECT_EQ(CreateWindow("UnknownClass", "", static_cast<void*>(nullptr)), 0u);
  ASSERT_NE(RegisterClass(WNDCLASS{"ProcClass", CALLBACK_Proc}), 0);
  // Registering the same name in another case fails: class names ignore case.
  EXPECT_EQ(RegisterClass(WNDCLASS{"procclass", CALLBACK_Proc}), 0);
  int anchor = 0;
  HWND hwnd = CreateWindow("ProcClass", "title", &anchor);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(SendMessage(hwnd, WM_TEST, 0, 0), reinterpret_cast<LPARAM>(&anchor));
  // A null class searches by title alone.
  EXPECT_EQ(FindWindow(nullptr, "title"), hwnd);
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClass("ProcClass"));
}

TEST(Atoms, CountedAndCaseBlind) {
  ATOM a = GlobalAddAtom("Hello There");
  // String atoms are numbered at or above 0xC000.
  ASSERT_GE(a, 0xC000);
  // The same name in any case returns the same atom and adds a reference, which is why two deletes
  // are needed below.
  EXPECT_EQ(GlobalAddAtom("hello there"), a);
  EXPECT_EQ(GlobalFindAtom("HELLO THERE"), a);
  EXPECT_EQ(GlobalGetAtomName(a), "Hello There");
  char small[6];
  // A 6-byte buffer takes 5 characters plus the terminator, and the count returned is 5.
  EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 5u);
  EXPECT_STREQ(small, "Hello");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Hello There"), a);  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Hello There"), 0);
  // Deleting an atom that is already gone returns the atom itself instead of 0.
  EXPECT_EQ(GlobalDeleteAtom(a), a);
  // "#42" yields the number 42 itself, outside the string-atom range.
  EXPECT_EQ(GlobalAddAtom("#42"), 42);
  // A 256-character name is refused, while 255 characters are accepted.
  EXPECT_EQ(GlobalAddAtom(std::string(256, 'x')), 0);
  EXPECT_NE(GlobalAddAtom(std::string(255, 'x')), 0);

  UINT id = RegisterWindowMessage("QRVL_COMMAND");
  EXPECT_GE(id, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("qrvl_command"), id);
  EXPECT_NE(RegisterWindowMessage("DLM_COMMAND"), id);
  // An empty name gives 0.
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(Atoms, FreedSlotsAreTakenAgainAndLaterOnesStillFound) {
  testing_support::TempRoot root;
  const ATOM first = GlobalAddAtom("first");
  const ATOM middle = GlobalAddAtom("middle");
  const ATOM last = GlobalAddAtom("last");
  ASSERT_TRUE(first != 0 && middle != 0 && last != 0);
  EXPECT_EQ(GlobalDeleteAtom(middle), 0);
  // The slot freed by deleting "middle" is the one the next new name takes.
  EXPECT_EQ(GlobalAddAtom("again"), middle);
  EXPECT_EQ(GlobalFindAtom("LAST"), last);
  // Adding an existing name returns its atom even though an earlier slot was freed and filled
  // again.
  EXPECT_EQ(GlobalAddAtom("last"), last);
  const ATOM fourth = GlobalAddAtom("fourth");
  EXPECT_TRUE(fourth != first && fourth != middle && fourth != last);
}

// A table file left by a writer that kept no mark of the slots taken: a slot in use
// far up the table is found, and a new name does not take it.
TEST(Atoms, SlotsInUseOfAnUnmarkedTableAreKept) {
  testing_support::TempRoot root;
  std::filesystem::create_directories(root.path() / "window");
  {
    // The file is a 64-byte header plus 0x4000 slots of 264 bytes; slot 300 gets a reference count
    // of 1 in its first 4 bytes, a length of 8 at offset 4 and the name at offset 6.
    constexpr std::size_t kHeader = 64, kSlotSize = 264, kSlot = 300;
    std::string table(kHeader + 0x4000 * kSlotSize, '\0');
    char* slot = table.data() + kHeader + kSlot * kSlotSize;
    const std::uint32_t refs = 1;
    const std::uint16_t length = 8;
    std::memcpy(slot, &refs, sizeof refs);
    std::memcpy(slot + 4, &length, sizeof length);
    std::memcpy(slot + 6, "leftover", length);
    std::ofstream(root.path() / "window" / "atoms.tbl", std::ios::binary) << table;
  }
  // Slot 300 is atom 0xC000 + 300, and it is found with the name in another case.
  EXPECT_EQ(GlobalFindAtom("Leftover"), 0xC000 + 300);
  EXPECT_EQ(GlobalGetAtomName(0xC000 + 300), "leftover");
  const ATOM added = GlobalAddAtom("new");
  EXPECT_NE(added, 0);
  // The new name gets some other slot, and the entry in slot 300 keeps its name.
  EXPECT_NE(added, 0xC000 + 300);
  EXPECT_EQ(GlobalGetAtomName(0xC000 + 300), "leftover");
}

}  // namespace
