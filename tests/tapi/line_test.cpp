// A TAPI line through a line control against the simulated provider's far end:
// answering, caller data, play and record, digits, hang-up, dialling with call
// progress, the call parameters and the handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/root.h"
#include "tapi_line_fixture.h"
#include "tests/support/wave_bytes.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;
namespace ts = testing_support;

// Any non-string value gives the empty text, so a missing result never equals a non-empty
// expectation.
std::string Text(const Value& v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : ""; }

// Results can come back as 16- or 32-bit integers; anything else reads as -1.
long Number(const Value& v) {
  if (std::holds_alternative<std::int16_t>(v)) return std::get<std::int16_t>(v);
  if (std::holds_alternative<std::int32_t>(v)) return std::get<std::int32_t>(v);
  return -1;
}

class TapiLine : public tapi_test::TapiLineTest {};

TEST_F(TapiLine, AnsweredCallCarriesCallerDataDigitsAndPlay) {
  Start();
  Answer();
  EXPECT_EQ(*line_->ANI(), "5551234");
  EXPECT_EQ(*line_->DNIS(), "2001");
  EXPECT_EQ(*line_->CallerName(), "Bob");
  EXPECT_NE(FarEnd("STATUS 1").find(":incoming:"), std::string::npos) << FarEnd("STATUS 1");

  // A terminator among the buffered digits ends the take after it; the rest stays.
  ASSERT_EQ(FarEnd("DIGITS 1 12#34"), "OK");
  // Taking digits only once all five of "12#34" are buffered keeps GetDigits from racing the far
  // end.
  ASSERT_TRUE(linectl_test::WaitFor(form_, [&] {
    const auto count = line_->Get("NrDigits");
    return count && Number(*count) == 5;
  }));
  Value digits;
  // With "#" as the terminator the first take stops after "#" and returns "12#", leaving "34"; the
  // second take asks for up to five and gets those two.
  ASSERT_EQ(Run("GetDigits", {std::int16_t{10}, std::int16_t{5}, Value{}, std::string("#")}, nullptr, &digits), 0);
  EXPECT_EQ(Text(digits), "12#");
  ASSERT_EQ(Run("GetDigits", {std::int16_t{5}, std::int16_t{1}}, nullptr, &digits), 0);
  EXPECT_EQ(Text(digits), "34");

  // The far end hears a WAVE file's data byte for byte.
  ts::Bytes data(4000);
  // Bytes cycle through 0x80 to 0xBF in steps of 7 modulo 64, for example i = 10 gives 0x86, so a
  // dropped or changed sample shows.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(0x80 + (i * 7) % 64);
  const auto file = platform::MachineRoot() / "hello.wav";
  ts::Write(file, ts::Wave(data, 8000));
  ASSERT_EQ(Run("PlayWave", {file.string()}), 0);
  // The far end saves each play it hears as a numbered file; only the data chunks are compared.
  const auto heard = platform::MachineRoot() / "farend" / "tapi1" / "0001-play.wav";
  ASSERT_TRUE(std::filesystem::exists(heard));
  EXPECT_EQ(ts::DataChunk(ts::Read(heard)), data);

  // The caller hangs up half a second into a five-second play: the play ends with
  // 20102, CallerHangUp comes, and the line goes on hook without complaint.
  ts::Write(file, ts::Wave(ts::Bytes(40000, 0x90), 8000));
  // 40000 bytes at 8000 bytes a second last five seconds, so the hang-up half a second in lands
  // mid-play.
  ASSERT_EQ(FarEnd("HANGUP 1 after=500"), "OK");
  std::string text;
  EXPECT_EQ(Run("PlayWave", {file.string()}, &text), 20102);
  EXPECT_EQ(text, "Caller hung up.");
  EXPECT_TRUE(WaitForEvent("CallerHangUp"));
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiLine, DialWithCpaGivesTheOutcomeOfTheNumber) {
  Start();
  struct Case {
    const char* number;
    const char* outcome;
    long result;
  };
  // Each outcome has its own result code: connected 2, busy 6, no answer 5, silent 4.
  const Case cases[] = {
      {"3001", "connected delay=500", 2},
      {"3002", "busy delay=500", 6},
      {"3003", "noanswer delay=500", 5},
      {"3004", "silent", 4},  // nothing within 60 simulated seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_EQ(FarEnd(std::string("OUTCOME ") + c.number + " " + c.outcome), "OK");
    Value result;
    EXPECT_EQ(Run("DialWithCPA", {std::string(c.number)}, nullptr, &result), 0);
    EXPECT_EQ(Number(result), c.result);
    Value reason;
    // The reason is 0 in every case.
    EXPECT_EQ(Run("GetCPAReason", {}, nullptr, &reason), 0);
    EXPECT_EQ(Number(reason), 0);
    EXPECT_EQ(Run("OnHook"), 0);
  }
}

TEST_F(TapiLine, NumericParametersReachTheNextCall) {
  Start();
  // Parameter 221 set to 8 shows on the next call as media=0x8 in the far end's status.
  EXPECT_EQ(Run("SetNumericParameter", {std::int32_t{221}, std::int32_t{8}}), 0);
  Value value;
  EXPECT_EQ(Run("GetNumericParameter", {std::int32_t{221}}, nullptr, &value), 0);
  EXPECT_EQ(Number(value), 8);
  ASSERT_EQ(FarEnd("OUTCOME 3001 connected delay=100"), "OK");
  Value result;
  ASSERT_EQ(Run("DialWithCPA", {std::string("3001")}, nullptr, &result), 0);
  EXPECT_NE(FarEnd("STATUS 1").find("media=0x8"), std::string::npos) << FarEnd("STATUS 1");
  // Dialling on the connected call sends the digits as DTMF.
  EXPECT_EQ(Run("Dial", {std::string("123")}), 0);
  EXPECT_NE(FarEnd("STATUS 1").find("digits=123"), std::string::npos) << FarEnd("STATUS 1");
  EXPECT_EQ(Run("OnHook"), 0);

  std::string text;
  // Parameter 223 is rejected on both sides: set gives 20120 and get gives 20121, each text naming
  // the parameter.
  EXPECT_EQ(Run("SetNumericParameter", {std::int32_t{223}, std::int32_t{1}}, &text), 20120);
  EXPECT_EQ(text, "Error on SetNumericParameter(223), Unknown Parameter Type, Value = 1.\n");
  EXPECT_EQ(Run("GetNumericParameter", {std::int32_t{223}}, &text), 20121);
  EXPECT_EQ(text, "Error on GetNumericParameter(223), Unknown Parameter Type.\n");
}

TEST_F(TapiLine, FailuresAndRepliesOfTheProvider) {
  Start();
  Answer();
  struct Case {
    const char* fail;
    int error;
    const char* text;
  };
  // The two last cases share 20999: with "reply" only the text's prefix is checked, and "never"
  // gives the time-out text.
  const Case cases[] = {
      {"FAIL lineHold OPERATIONFAILED", 20107, "Hold failed with Error = 0x80000048 : 'OPERATIONFAILED'\n"},
      {"FAIL lineSecureCall RESOURCEUNAVAIL", 20113,
       "Secure call failed with Error = 0x8000004b : 'RESOURCEUNAVAIL'\n"},
      {"FAIL lineSecureCall NOTOWNER reply", 20999, ""},
      {"FAIL lineSecureCall never", 20999, "A time out occurred waiting for TAPI to respond."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    ASSERT_EQ(FarEnd(c.fail), "OK");
    std::string text;
    // The method follows the FAIL command: Hold when it names Hold, otherwise SecureCall.
    const std::string method = std::string(c.fail).find("Hold") != std::string::npos ? "Hold" : "SecureCall";
    EXPECT_EQ(Run(method, {}, &text), c.error);
    // An empty expected text in the table means only the "Operation failed: id=0x" prefix is
    // checked.
    if (*c.text != '\0')
      EXPECT_EQ(text, c.text);
    else
      EXPECT_NE(text.find("Operation failed: id=0x"), std::string::npos) << text;
  }
}

}  // namespace
