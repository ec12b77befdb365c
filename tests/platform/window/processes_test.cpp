// Windows, messages and atoms between real processes of one root.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/window/window.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

constexpr UINT WM_READY = WM_USER + 1;

// The peer: a hidden "DLTHIDDEN" window that answers DLM_COMMAND.
QRVLX_CHILD(simulator) {
  // The child registers the same name as the parent, and the parent checks at its own registration
  // that both got one id, so a registered message is shared by the processes of one root.
  UINT dlm = RegisterWindowMessage("DLM_COMMAND");
  HWND parent = FindWindow("TestParent", nullptr);
  // Exit codes 2, 3 and 4 mark which setup step failed, because only 7 from a normal quit is what
  // the parent expects from WaitChild.
  if (parent == 0) return 2;
  HWND own = CreateWindow("DLTHIDDEN", "", [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_CLOSE) {
      // The quit code ends RunMessageLoop below, and its return becomes the exit status, which the
      // parent checks is 7.
      PostQuitMessage(7);
      return 0;
    }
    if (message != dlm) return 0;
    // The parent sends 21 with wparam 1 and expects 42 back.
    if (wparam == 1) return lparam * 2;
    if (wparam == 9) {
      // Reads the parent's atom, then answers with an atom of its own by sending
      // back to the parent, which is blocked in its own send meanwhile.
      auto text = GlobalGetAtomName(static_cast<ATOM>(lparam));
      // For the parent's "12#" this makes "digits: 12#"; an unreadable atom gives "digits: ?",
      // which the parent's check would reject.
      ATOM reply = GlobalAddAtom("digits: " + text.value_or("?"));
      // This returns only because the parent handles an incoming send while it waits in its own
      // SendMessage; the parent frees this reply atom and answers 1.
      LRESULT seen = SendMessage(parent, dlm, 9, reply);
      return seen == 1 ? 1 : -1;
    }
    return 0;
  });
  if (own == 0) return 3;
  // wparam carries the child's id for DLM_COMMAND so the parent can compare it with its own, and
  // lparam carries the window handle.
  if (!PostMessage(parent, WM_READY, dlm, static_cast<LPARAM>(own))) return 4;
  return RunMessageLoop();
}

TEST(WindowProcesses, FindSendPostAndAtoms) {
  UINT dlm = RegisterWindowMessage("DLM_COMMAND");
  HWND child_window = 0;
  UINT child_dlm = 0;
  std::string reply_text;
  HWND parent = CreateWindow("TestParent", "", [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_READY) {
      child_dlm = static_cast<UINT>(wparam);
      child_window = static_cast<HWND>(lparam);
    } else if (message == dlm && wparam == 9) {
      reply_text = GlobalGetAtomName(static_cast<ATOM>(lparam)).value_or("");
      GlobalDeleteAtom(static_cast<ATOM>(lparam));
      return 1;
    }
    return 0;
  });
  ASSERT_NE(parent, 0u);
  pid_t child = testing_support::SpawnChild("simulator");
  ASSERT_EQ(PumpMessagesUntil([&] { return child_window != 0; }, std::chrono::seconds(20)), PumpResult::kDone);

  EXPECT_EQ(child_dlm, dlm);
  // The window's owner is reported as the child's pid.
  EXPECT_EQ(WindowProcessId(child_window), static_cast<std::uint32_t>(child));
  // The lower-case class name still finds the child's window: class lookup ignores case.
  EXPECT_EQ(FindWindow("dlthidden", nullptr), child_window);
  EXPECT_TRUE(IsWindow(child_window));
  EXPECT_EQ(SendMessage(child_window, dlm, 1, 21), 42);

  ATOM atom = GlobalAddAtom("12#");
  ASSERT_NE(atom, 0);
  EXPECT_EQ(SendMessage(child_window, dlm, 9, atom), 1);
  EXPECT_EQ(reply_text, "digits: 12#");
  // The parent added this atom once, so this delete drops the last reference and returns 0 for
  // success.
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);

  ASSERT_TRUE(PostMessage(child_window, WM_CLOSE, 0, 0));
  // WaitChild yields the child's exit status, which is the quit code set on WM_CLOSE.
  EXPECT_EQ(testing_support::WaitChild(child), 7);
  // The peer is gone: its published entry no longer finds anything.
  EXPECT_FALSE(IsWindow(child_window));
  EXPECT_FALSE(PostMessage(child_window, dlm, 1, 1));
  EXPECT_EQ(SendMessage(child_window, dlm, 1, 1), 0);
  EXPECT_EQ(FindWindow("DLTHIDDEN", nullptr), 0u);
  DestroyWindow(parent);
}

// This peer never runs a message loop and never destroys its window, so SIGKILL is the only way it
// ends.
QRVLX_CHILD(hanging_owner) {
  HWND parent = FindWindow("TestParent2", nullptr);
  HWND own = CreateWindow("KDWINCLASS", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  PostMessage(parent, WM_READY, 0, static_cast<LPARAM>(own));
  for (;;) pause();
}

TEST(WindowProcesses, KilledOwnerLeavesNoFindableWindow) {
  HWND child_window = 0;
  HWND parent = CreateWindow("TestParent2", "", [&](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
    if (message == WM_READY) child_window = static_cast<HWND>(lparam);
    return 0;
  });
  pid_t child = testing_support::SpawnChild("hanging_owner");
  ASSERT_EQ(PumpMessagesUntil([&] { return child_window != 0; }, std::chrono::seconds(20)), PumpResult::kDone);
  EXPECT_EQ(FindWindow("KDWINCLASS", nullptr), child_window);
  kill(child, SIGKILL);
  testing_support::WaitChild(child);
  // The owner was killed without destroying its window, yet a lookup no longer returns that
  // handle.
  EXPECT_EQ(FindWindow("KDWINCLASS", nullptr), 0u);
  // A window of the same class made now is the one found.
  HWND fresh = CreateWindow("KDWINCLASS", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  EXPECT_EQ(FindWindow("KDWINCLASS", nullptr), fresh);
  DestroyWindow(fresh);
  DestroyWindow(parent);
}

}  // namespace
