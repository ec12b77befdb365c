// Termination events and line events through a real window and message queue.
#include <gtest/gtest.h>

#include <thread>

#include "channels/line_event.h"
#include "channels/line_checks.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "fake_owner.h"
#include "platform/window/window.h"

namespace qrvlx {
namespace {

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDxApiTables();
    DialAlloc();
    NrScChannels = 4;  // as if the boards had been counted
    hwnd_ = platform::CreateWindow("QrvlxChannelTest", "", [this](platform::HWND h, platform::UINT m,
                                                                 platform::WPARAM w, platform::LPARAM l) {
      if (m == platform::WM_TIMER) ++ticks_;
      // Line events come in as the command message with kLineEventWParam, with the event in
      // lParam. They reach the owner only when a test drains the queue.
      if (m == QrvlCommandMessage() && w == kLineEventWParam) {
        DispatchLineEvent(l);
        return platform::LRESULT{0};
      }
      return platform::DefWindowProc(h, m, w, l);
    });
    owner_.window = hwnd_;
    // Installs the "Win32" table on the line; the tests call the channel's DxApi from it.
    SetDxApi("Win32", kLine);
    ScChan* c = Chan(kLine);
    c->hCtl = &owner_;
    c->hWnd = hwnd_;
    c->LogLevel = 1;
    // Device 11 is the number that the async error text reports as "Dev = 11".
    c->VoiceDevice = 11;
  }
  void TearDown() override {
    platform::DestroyWindow(hwnd_);
    DialDeAlloc();
  }
  // Dispatches whatever is queued now.
  void Drain() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&msg);
  }
  static constexpr int kLine = 2;
  platform::HWND hwnd_ = 0;
  int ticks_ = 0;
  testing::FakeOwner owner_;
};

// PrepareTermEvent marks the line as waiting. A second thread sets a kTermPlay termination, which
// ends the wait with true and clears both the waiting and received flags. That termination then
// counts as the play reaching its end, not as a stop by digit.
TEST_F(EventsTest, SetTermEventFromAnotherThreadEndsTheWait) {
  PrepareTermEvent(&owner_, kLine);
  EXPECT_EQ(Chan(kLine)->WaitingForTermEvent.Load(), 1);
  std::thread backend([] { SetTermEvent(kLine, kTermPlay, 0x200); });
  EXPECT_TRUE(WaitForTermEvent(kLine));
  backend.join();
  const ScChan* c = Chan(kLine);
  EXPECT_EQ(c->TermEvent.Load(), kTermPlay);
  EXPECT_EQ(c->TermEventData.Load(), 0x200);
  EXPECT_EQ(c->WaitingForTermEvent.Load(), 0);
  EXPECT_EQ(c->ReceivedTermEvent.Load(), 0);
  EXPECT_TRUE(c->DxApi.PlayReachedEnd(&owner_, kLine));
  EXPECT_FALSE(c->DxApi.PlayStoppedByDigit(&owner_, kLine));
}

// A quit request makes the wait return false and records kTermAppTerminated. The quit message
// stays queued, so GetMessage still returns 0 with the exit code 3 in wParam.
TEST_F(EventsTest, QuitRequestEndsTheWaitAndStaysQueued) {
  PrepareTermEvent(&owner_, kLine);
  platform::PostQuitMessage(3);
  EXPECT_FALSE(WaitForTermEvent(kLine));
  EXPECT_EQ(Chan(kLine)->TermEvent.Load(), kTermAppTerminated);
  platform::MSG msg;
  EXPECT_EQ(platform::GetMessage(&msg, 0, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 3u);
}

// The async wait is refused with kErrAsyncMode in three states: before AsyncMode is set, after it
// is set but before any operation starts, and after the operation has already completed once.
TEST_F(EventsTest, AsyncModeReturnsAtOnceAndCompletesOnce) {
  // Not set: refused with its own text.
  EXPECT_EQ(DxAsyncWaitForCompletion(&owner_, kLine), kErrAsyncMode);
  EXPECT_EQ(owner_.errors.back().second,
            "AsyncWaitForCompletion() was called on line 2, but AsyncMode has not been set.");
  ASSERT_EQ(DxSetAsyncMode(&owner_, kLine, 1), 0);
  EXPECT_EQ(DxAsyncWaitForCompletion(&owner_, kLine), kErrAsyncMode);
  EXPECT_EQ(owner_.errors.back().second,
            "AsyncWaitForCompletion() was called on line 2, but no AsyncMode methed has been called.");

  // An operation started in async mode: the wait returns at once.
  PrepareTermEvent(&owner_, kLine);
  // In async mode the wait returns true at once and the line stays marked as waiting, so the
  // completion comes later.
  EXPECT_TRUE(WaitForTermEvent(kLine));
  EXPECT_EQ(Chan(kLine)->WaitingForTermEvent.Load(), 1);
  std::thread backend([] { SetTermEvent(kLine, kTermPlay, 0x200); });
  owner_.errors.clear();
  // Blocks until the other thread's SetTermEvent and then returns 0 without recording an error.
  EXPECT_EQ(DxAsyncWaitForCompletion(&owner_, kLine), 0);
  backend.join();
  EXPECT_TRUE(owner_.errors.empty());
  EXPECT_EQ(Chan(kLine)->AsyncMode, 1);
  EXPECT_EQ(DxAsyncWaitForCompletion(&owner_, kLine), kErrAsyncMode);

  // An error termination becomes 20129.
  PrepareTermEvent(&owner_, kLine);
  SetTermEvent(kLine, kTermError, 42);
  // A kTermError termination gives kErrAsyncDialogic, and its text names the line, the voice
  // device and the data value 42.
  EXPECT_EQ(DxAsyncWaitForCompletion(&owner_, kLine), kErrAsyncDialogic);
  EXPECT_NE(owner_.errors.back().second.find("PhoneLine = 2, Dev = 11, Error = 42"), std::string::npos);
}

// Events posted from another thread reach the owner only when its own thread drains the queue, and
// they arrive in posting order. Code 99 is dropped. An empty DNIS and a null name become
// placeholder texts. A hangup also sets the detected and error-pending flags.
TEST_F(EventsTest, LineEventsFireInPostingOrderOnTheOwnersThread) {
  std::thread backend([] {
    PostIncomingCall(kLine, "5551234", "", nullptr);
    PostEvent(kLine, kEventIncomingWink, 0, 0, 0, 0);
    PostEvent(kLine, kEventBitTransition, 0x1000, 0x0100, 0, 0);
    PostEvent(kLine, kEventTelephony, 5, 6, 7, 1700000000);
    PostTextEvent(kLine, kEventUserInputIndication, 0x20, "12#");
    PostTextEvent(kLine, kEventNonStandardCommand, 0x21, "cmd");
    PostEvent(kLine, 99, 0, 0, 0, 0);  // unknown codes are dropped
    PostHangup(kLine);
  });
  backend.join();
  EXPECT_TRUE(owner_.events.empty());
  Drain();
  const std::vector<std::string> expected = {"IncomingCall", "IncomingWink", "BitTransition 4096 256",
                                             "Telephony 5 6 7 1700000000", "UserInput 12#", "NonStandard cmd",
                                             "CallerHangUp"};
  EXPECT_EQ(owner_.events, expected);
  EXPECT_EQ(owner_.ani, "5551234");
  EXPECT_EQ(owner_.dnis, "CallerID not available");
  EXPECT_EQ(owner_.name, "Not available");
  EXPECT_EQ(Chan(kLine)->HangupDetected.Load(), 1);
  EXPECT_EQ(Chan(kLine)->HangupErrorPending.Load(), 1);
}

TEST_F(EventsTest, DeferredHangupAndEventsWithoutOwner) {
  // With a deferred hangup, PostHangup fires no CallerHangUp event.
  owner_.hangup_defer = true;
  PostHangup(kLine);
  Drain();
  EXPECT_TRUE(owner_.events.empty());
  // An event whose owner left before dispatch is dropped; one for a line without an
  // owner never gets queued.
  PostEvent(kLine, kEventIncomingWink, 0, 0, 0, 0);
  Chan(kLine)->hCtl = nullptr;
  Drain();
  PostEvent(kLine, kEventIncomingWink, 0, 0, 0, 0);
  PostEvent(0, kEventIncomingWink, 0, 0, 0, 0);
  Drain();
  EXPECT_TRUE(owner_.events.empty());
}

// HangupError returns 20102, records "Caller hung up." once and clears the pending flag.
TEST_F(EventsTest, HangupErrorClearsThePendingFlag) {
  Chan(kLine)->HangupErrorPending.Store(1);
  EXPECT_EQ(HangupError(&owner_, kLine), 20102u);
  EXPECT_EQ(Chan(kLine)->HangupErrorPending.Load(), 0);
  ASSERT_EQ(owner_.errors.size(), 1u);
  EXPECT_EQ(owner_.errors[0].second, "Caller hung up.");
}

}  // namespace
}  // namespace qrvlx
