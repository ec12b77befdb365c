// A TAPI line has a channel record of its own: a control on TAPI line 1 and one on
// board line 1 in the same process keep their own tables, events and hang-up state,
// whichever of the two is assigned first.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/kernel/root.h"

#include "tapi_line_fixture.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;

class TapiRecords : public tapi_test::TapiLineTest {};

TEST_F(TapiRecords, TapiLineOneAndBoardLineOneShareNothing) {
  for (const bool boardFirst : {true, false}) {
    SCOPED_TRACE(boardFirst ? "board line first" : "TAPI line first");
    qrvlx::app::Line* board = nullptr;
    auto assignBoard = [&] {
      board = form_.AddLine("Line2");
      ASSERT_NE(board, nullptr);
      ASSERT_TRUE(board->Set("ErrorPopup", false).has_value());
      ASSERT_TRUE(board->SetPhoneLine(1).has_value());
    };
    // The devices are read by the first control's start-up, whichever line it takes.
    std::ofstream(platform::WindowsDirectory() / "tapi.ini") << tapi_test::kTwoDevices;
    if (boardFirst) assignBoard();
    Start();
    if (!boardFirst) assignBoard();
    ASSERT_NE(board, nullptr);

    EXPECT_EQ(*line_->PhoneLine(), first_);
    EXPECT_EQ(*line_->Get("Type"), Value(std::int16_t{1}));
    EXPECT_EQ(*board->PhoneLine(), 1);
    EXPECT_EQ(*board->Get("Type"), Value(std::int16_t{0}));

    // Each line's call reaches its own control and its own back end: a TAPI call can
    // be held, a board line cannot hold.
    Answer("5551111");
    EXPECT_EQ(events_.Count("Line2:IncomingCall"), 0u);
    EXPECT_EQ(Run("Hold"), 0);
    EXPECT_TRUE(StatusHas(":onhold:incoming:5551111"));
    // The caller rings until answered: one who gave up after a ring (6 simulated
    // seconds) would be gone on a slow machine before the line answers.
    ASSERT_EQ(linectl_test::FarEnd("RING 1 rings=10000").substr(0, 2), "OK");
    ASSERT_TRUE(WaitForEvent("IncomingCall", 1));
    ASSERT_TRUE(linectl_test::WaitFor(form_, [&] { return events_.Count("Line2:IncomingCall") >= 1; }));
    EXPECT_EQ(events_.Count("Line1:IncomingCall"), 1u);
    ASSERT_TRUE(board->OffHook().has_value());
    const auto held = board->Call("Hold", {});
    ASSERT_FALSE(held.has_value());
    EXPECT_EQ(held.error().number, 20074);

    // The board caller hangs up: only the board line sees it.
    ASSERT_EQ(linectl_test::FarEnd("HANGUP 1").substr(0, 2), "OK");
    ASSERT_TRUE(linectl_test::WaitFor(form_, [&] { return events_.Count("Line2:CallerHangUp") >= 1; }));
    EXPECT_EQ(std::get<bool>(*board->Get("HangupDetected")), true);
    EXPECT_EQ(std::get<bool>(*line_->Get("HangupDetected")), false);
    EXPECT_EQ(events_.Count("Line1:CallerHangUp"), 0u);

    EXPECT_EQ(Run("OnHook"), 0);
    form_.Remove("Line2");
    form_.Remove("Line1");
    line_ = nullptr;
    events_.events.clear();
  }
}

}  // namespace
