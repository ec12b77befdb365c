// TAPI at a line control's start-up: without a provider, and with one that reports
// two devices but offers almost none of the functions a line needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linectl/qrvlx_ctrl.h"
#include "platform/control/container.h"
#include "tapi/tapi_api.h"
#include "tapi_runtime_dir.h"
#include "tests/linectl/linectl_fixture.h"

namespace {

using platform::Variant;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::int16_t Info(platform::Control* c, std::int16_t type) {
  auto r = c->Call("GetPhonelineInfo", {Variant(std::int16_t{0}), Variant(type)});
  EXPECT_TRUE(r.has_value());
  return r ? static_cast<std::int16_t>(std::get<std::int32_t>(*r)) : -1;
}

class TapiStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    qrvlx::tapi::ResetBinding();
    qrvlx::RegisterQrvlxControl();
  }
  void TearDown() override { qrvlx::tapi::ResetBinding(); }

  linectl_test::Environment env_;
};

TEST_F(TapiStartup, WithoutAProviderThereAreNoTapiLines) {
  tapi_test::RuntimeDir dir(false);
  linectl_test::LogCapture capture;
  {
    platform::Container form(true);
    platform::Control* c = linectl_test::PlaceLine(form, "Line1", 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Info(c, 9), 0);  // number of TAPI lines
    EXPECT_EQ(std::get<std::int16_t>(*c->GetProperty("NrPhoneLines")), 4);
    // The board lines work as before.
    EXPECT_TRUE(c->SetProperty("PhoneLine", Variant(std::int16_t{2})).has_value());
  }
  EXPECT_TRUE(Has(capture.Lines(),
                  "*ERROR* lineInitialize(&hLineApp,0x0,LineCallBack,\"Quorvel\",&NrDevs)=OPERATIONUNAVAIL\n"));
}

TEST_F(TapiStartup, TapiLinesFollowTheBoardLines) {
  tapi_test::RuntimeDir dir(true);
  linectl_test::LogCapture capture;
  {
    platform::Container form(true);
    platform::Control* c = linectl_test::PlaceLine(form, "Line1", 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Info(c, 7), 5);  // first TAPI line
    EXPECT_EQ(Info(c, 8), 6);  // last
    EXPECT_EQ(Info(c, 9), 2);
    EXPECT_EQ(std::get<std::int16_t>(*c->GetProperty("NrPhoneLines")), 6);
    // The provider cannot open a line: the assignment fails with the open error.
    auto assigned = c->SetProperty("PhoneLine", Variant(std::int16_t{5}));
    ASSERT_FALSE(assigned.has_value());
    EXPECT_EQ(assigned.error().description,
              "Cannot open PhoneLine 1 (TAPI device 0) If this is a computer with Dialogic hardware,are the Dialogic "
              "drivers started?");
  }
  const auto lines = capture.Lines();
  EXPECT_FALSE(Has(lines, "*ERROR* lineInitialize(&hLineApp,0x0,LineCallBack,\"Quorvel\",&NrDevs)=OPERATIONUNAVAIL\n"));
  EXPECT_TRUE(Has(lines, "*ERROR* lineNegotiateAPIVersion(0x51,0,0x10000,0xf0fff,&TAPIVer,&ExtID)=OPERATIONUNAVAIL\n"));
}

}  // namespace
