// Who holds a TAPI line: another process holding it makes an assignment fail with
// 20072 until that process is killed; a line with a call in progress is not closed.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "platform/kernel/root.h"
#include "platform/window/window.h"
#include "tapi_line_fixture.h"
#include "tests/support/test_main.h"

namespace {

using tapi_test::FarEnd;

constexpr platform::UINT kHolding = platform::WM_USER + 3;
constexpr const char* kParentClass = "TapiTestOwnershipParent";

// Another process: assigns the first TAPI line, tells the test the result and holds
// the line until it is killed.
QRVLX_CHILD(tapi_line_holder) {
  linectl_test::Environment env;
  qrvlx::app::Form form(true);
  qrvlx::app::Line* line = form.AddLine("Holder");
  if (line == nullptr || !line->Set("ErrorPopup", false).has_value()) return 2;
  const auto first = line->GetPhonelineInfo(7);
  const bool held = first.has_value() && line->SetPhoneLine(static_cast<std::int16_t>(*first)).has_value();
  platform::PostMessage(platform::FindWindow(kParentClass, nullptr), kHolding, held ? 1 : 0, 0);
  for (;;) pause();
}

class TapiOwnership : public tapi_test::TapiLineTest {};

TEST_F(TapiOwnership, AnotherProcessHoldsTheLineUntilItIsKilled) {
  std::ofstream(platform::WindowsDirectory() / "tapi.ini") << tapi_test::kTwoDevices;
  int holding = -1;
  const platform::HWND parent = platform::CreateWindow(
      kParentClass, "", [&](platform::HWND, platform::UINT msg, platform::WPARAM w, platform::LPARAM) {
        if (msg == kHolding) holding = static_cast<int>(w);
        return platform::LRESULT{0};
      });
  ASSERT_NE(parent, 0u);
  const pid_t holder = testing_support::SpawnChild("tapi_line_holder");
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(linectl_test::WaitFor(form_, [&] { return holding != -1; }, std::chrono::seconds(60)));
  ASSERT_EQ(holding, 1);

  line_ = form_.AddLine("Line1");
  ASSERT_NE(line_, nullptr);
  ASSERT_TRUE(line_->Set("ErrorPopup", false).has_value());
  const std::int16_t first = static_cast<std::int16_t>(*line_->GetPhonelineInfo(7));
  auto refused = line_->SetPhoneLine(first);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().number, 20072);
  EXPECT_EQ(refused.error().description, "Another Quorvel already has PhoneLine 1 assigned.");

  // Killed, the holder keeps nothing: the line is assigned here and answers a call.
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  EXPECT_EQ(testing_support::WaitChild(holder), 128 + SIGKILL);
  platform::DestroyWindow(parent);
  auto assigned = line_->SetPhoneLine(first);
  ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
  ASSERT_EQ(FarEnd("SCALE 1000"), "OK 1000");
  Answer();
  EXPECT_TRUE(StatusHas(":connected:incoming:5551234"));
  EXPECT_EQ(Run("OnHook"), 0);
}

// The control lets go of the line, but the back end keeps it open with its call and
// the refusal surfaces at the control's next method.
TEST_F(TapiOwnership, ALineWithACallIsNotGivenUp) {
  Start();
  Answer();
  ASSERT_TRUE(line_->SetPhoneLine(0).has_value());
  std::string text;
  EXPECT_EQ(Run("GetHandle", {std::int32_t{20}}, &text), 20999);
  EXPECT_EQ(text, "Cannot change PhoneLine when call is in progress");
  EXPECT_TRUE(StatusHas("open=yes "));
  EXPECT_TRUE(StatusHas(":connected:incoming:5551234"));
}

}  // namespace
