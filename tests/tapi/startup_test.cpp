// TAPI at a line control's start-up: without a provider, and with one that reports
// two devices but offers almost none of the functions a line needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>

#include "tapi/tapi_api.h"
#include "tapi_runtime_dir.h"
#include "tests/linectl/linectl_fixture.h"

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

long Info(qrvlx::app::Line* line, std::int16_t type) {
  const auto r = line->GetPhonelineInfo(type);
  EXPECT_TRUE(r.has_value());
  return r ? *r : -1;
}

long PhoneLines(qrvlx::app::Line* line) {
  const auto r = line->Get("NrPhoneLines");
  return r && std::holds_alternative<std::int16_t>(*r) ? std::get<std::int16_t>(*r) : -1;
}

class TapiStartup : public ::testing::Test {
 protected:
  void SetUp() override { qrvlx::tapi::ResetBinding(); }
  void TearDown() override { qrvlx::tapi::ResetBinding(); }

  linectl_test::Environment env_;
};

TEST_F(TapiStartup, WithoutAProviderThereAreNoTapiLines) {
  tapi_test::RuntimeDir dir(false);
  linectl_test::LogCapture capture;
  {
    qrvlx::app::Form form(true);
    qrvlx::app::Line* c = form.AddLine("Line1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Info(c, 9), 0);  // number of TAPI lines
    EXPECT_EQ(PhoneLines(c), 4);
    // The board lines work as before.
    EXPECT_TRUE(c->SetPhoneLine(2).has_value());
  }
  EXPECT_TRUE(Has(capture.Lines(),
                  "*ERROR* lineInitialize(&hLineApp,0x0,LineCallBack,\"Quorvel\",&NrDevs)=OPERATIONUNAVAIL\n"));
}

TEST_F(TapiStartup, TapiLinesFollowTheBoardLines) {
  tapi_test::RuntimeDir dir(true);
  linectl_test::LogCapture capture;
  {
    qrvlx::app::Form form(true);
    qrvlx::app::Line* c = form.AddLine("Line1");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Set("ErrorPopup", false).has_value());
    EXPECT_EQ(Info(c, 7), 5);  // first TAPI line
    EXPECT_EQ(Info(c, 8), 6);  // last
    EXPECT_EQ(Info(c, 9), 2);
    EXPECT_EQ(PhoneLines(c), 6);
    // The provider cannot open a line: the assignment fails with the open error.
    auto assigned = c->SetPhoneLine(5);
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
