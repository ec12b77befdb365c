// The line control's members that are not built yet: each answers 20074 with the
// not-supported text instead of succeeding without effect. The table below is the
// list of those members; it shrinks as their groups are built.
#include <gtest/gtest.h>

#include <vector>

#include "channels/dxapi.h"
#include "linectl/dispids.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl_fixture.h"
#include "platform/control/container.h"
#include "tests/support/test_main.h"

namespace {

using platform::Variant;
namespace dispid = qrvlx::dispid;

constexpr std::int32_t kNotSupportedScode = static_cast<std::int32_t>(0x800A0000u + 20074u);

class LineControlMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    linectl_test::FarEnd("RESET");
    qrvlx::RegisterQrvlxControl();
    line_ = form_.Create(qrvlx::kQrvlxProgID, "Line1");
    ASSERT_NE(line_, nullptr);
    ASSERT_TRUE(line_->SetProperty("ErrorPopup", Variant(false)).has_value());
    ASSERT_TRUE(line_->SetProperty("PhoneLine", Variant(std::int16_t{1})).has_value());
  }

  linectl_test::Environment env_;
  platform::Container form_{true};
  platform::Control* line_ = nullptr;
};

TEST_F(LineControlMembers, IpMethodsOnABoardLineAnswerNotSupported) {
  struct Case {
    platform::DISPID id;
    const char* name;
    std::vector<Variant> args;
  };
  const Variant text("x");
  const Case cases[] = {
      {dispid::kSendUserInputIndication, "SendUserInputIndication", {text}},
      {dispid::kSendNonStandardCommand, "SendNonStandardCommand", {text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line_->GetIDOfName(c.name), c.id);
    ASSERT_TRUE(line_->SetProperty("ErrorNumber", Variant(std::int16_t{0})).has_value());
    std::vector<Variant> args = c.args;
    auto result = line_->Invoke(c.id, platform::InvokeKind::kMethod, args);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().scode, kNotSupportedScode);
    EXPECT_EQ(result.error().description, qrvlx::kNotSupportedText);
    EXPECT_EQ(*line_->GetProperty("ErrorNumber")->ToShort(), 20074);
    // The error is raised once: the next method runs clean.
    EXPECT_TRUE(line_->Call("LogWrite", {text}).has_value());
  }
}

}  // namespace
