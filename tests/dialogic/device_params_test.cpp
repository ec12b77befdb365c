// Device parameters on the simulated boards: each kind of parameter id read and
// written on an analog line, on no line (the T1/E1 boards) and on an ISDN line's
// call-setup block, with what reaches the runtime as the far end reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "channels/dxapi.h"
#include "channels/scchan.h"
#include "dialogic/dialogic.h"
#include "dialogic_fixture.h"
#include "platform/kernel/root.h"

namespace dialogic_test {
namespace {

constexpr int kAnalogLine = 1;
constexpr int kIsdnLine = 3;  // an analog line whose record is made an ISDN line's

class DeviceParameters : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = platform::WindowsDirectory() / "dialogic.ini";
    std::filesystem::create_directories(ini_.parent_path());
    std::ofstream(ini_) << "[Voice1]\nChannels=4\nAnalog=1\n[DTI1]\nTimeSlots=2\nMode=T1\n"
                           "[DTI2]\nTimeSlots=2\nMode=E1\n";
    StartLines();
    ASSERT_EQ(AssignLine(owner_, kAnalogLine), 0u);
    qrvlx::SetDxApi(qrvlx::kWin32ApiName, kIsdnLine);
    qrvlx::Chan(kIsdnLine)->TelephonyType = qrvlx::kTelephonyIsdn;
  }
  void TearDown() override {
    UnAssignLine(owner_, kAnalogLine);
    std::memset(qrvlx::Chan(kIsdnLine)->MakeCallBlock, 0, sizeof qrvlx::Chan(kIsdnLine)->MakeCallBlock);
    std::filesystem::remove(ini_);
    FarEnd("RESET");
    StopLines();
  }
  std::filesystem::path ini_;
  Owner owner_;
};

enum class Op { kSetNumber, kGetNumber, kSetText, kGetText };

TEST_F(DeviceParameters, EachKindInBothDirections) {
  const std::string text40 = "0123456789012345678901234567890123456789";
  const std::string text1000(1000, '7');
  struct Case {
    int line;
    Op op;
    long id;
    long value;               // to set, or the value read
    std::string text;         // to set, or the text read
    unsigned status;
    std::string error;        // the reported text; with a trailing '*' its beginning
    std::string farend = "";  // a far-end command and its reply after the call
    std::string reply = "";
  };
  const Case cases[] = {
      // Ids without an entry, once the line check has passed.
      {kAnalogLine, Op::kSetNumber, 111, 1, "", 20120, "Error on SetNumericParameter(111), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kGetNumber, 111, 0, "", 20121, "Error on GetNumericParameter(111), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kSetNumber, 278, 1, "", 20120, "Error on SetNumericParameter(278), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kGetNumber, 278, 0, "", 20121, "Error on GetNumericParameter(278), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kSetNumber, -1, 1, "", 20120, "Error on SetNumericParameter(-1), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kGetNumber, -1, 0, "", 20121, "Error on GetNumericParameter(-1), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kSetNumber, 2147483648L, 1, "", 20120,
       "Error on SetNumericParameter(2147483648), unknown Parameter ID.\n"},
      {kAnalogLine, Op::kGetNumber, 2147483648L, 0, "", 20121,
       "Error on GetNumericParameter(2147483648), unknown Parameter ID.\n"},
      // A control without a line may only use the T1/E1 board parameters.
      {0, Op::kSetNumber, 0, 1, "", 20061, "Zero is not a valid PhoneLine."},
      {0, Op::kGetNumber, 278, 0, "", 20061, "Zero is not a valid PhoneLine."},
      // T1/E1 boards: every board written with no line, the first one read.
      {kAnalogLine, Op::kSetNumber, 80, 1, "", 20120,
       "DTI Parameters must be set before the PhoneLine is assigned. Set the PhoneLine = 0 and try "
       "SetNumericParameter() again."},
      {kAnalogLine, Op::kGetNumber, 80, 0, "", 20121,
       "DTI Parameters must be retreived before the PhoneLine is assigned. Set the PhoneLine = 0 and try "
       "GetNumericParameter() again."},
      {0, Op::kSetNumber, 80, 123456789, "", 0, "", "PARM dtiB1 13", "OK 123456789"},
      {0, Op::kSetNumber, 97, -5, "", 0, "", "PARM dtiB2 30", "OK -5"},
      {0, Op::kGetNumber, 80, 123456789, "", 0, ""},
      // Voice channel and board: 16 bits reach the runtime.
      {kAnalogLine, Op::kSetNumber, 0, 0x12345, "", 0, "", "PARM dxxxB1C1 0x20000101", "OK 9029"},
      {kAnalogLine, Op::kGetNumber, 0, 0x2345, "", 0, ""},
      {kAnalogLine, Op::kSetNumber, 30, 70000, "", 0, "", "PARM dxxxB1 0x20800301", "OK 4464"},
      {kAnalogLine, Op::kGetNumber, 30, 4464, "", 0, ""},
      // ISDN line device: an analog line has none.
      {kAnalogLine, Op::kSetNumber, 110, 5, "", 20120, "Dialogic API cc_SetParm(0, 1027, 5) failed with error *"},
      // Call progress block: one-byte and two-byte fields.
      {kAnalogLine, Op::kSetNumber, 183, 0x1234, "", 0, ""},
      {kAnalogLine, Op::kGetNumber, 183, 0x34, "", 0, ""},
      {kAnalogLine, Op::kSetNumber, 130, 0x12345, "", 0, ""},
      {kAnalogLine, Op::kGetNumber, 130, 0x2345, "", 0, ""},
      // Voice status: read only.
      {kAnalogLine, Op::kGetNumber, 202, 0x0101, "", 0, ""},
      {kAnalogLine, Op::kSetNumber, 200, 1, "", 20120, "Error on SetNumericParameter(200), unknown ParameterType = 6.\n"},
      // Reserved.
      {kAnalogLine, Op::kSetNumber, 220, 1, "", 20120, "Error on SetNumericParameter(220), unknown ParameterType = 7.\n"},
      {kAnalogLine, Op::kGetNumber, 222, 0, "", 20121, "Error on GetNumericParameter(222), unknown ParameterType = 7.\n"},
      // Call setup block: bytes by number, the number texts by text.
      {kAnalogLine, Op::kSetNumber, 238, 0x107, "", 0, ""},
      {kAnalogLine, Op::kGetNumber, 238, 7, "", 0, ""},
      {kAnalogLine, Op::kSetNumber, 245, 1, "", 20120,
       "Error in SetNumericParameter(). ParmID = 245 is a string parameter. Use SetStringParameter()."},
      {kAnalogLine, Op::kGetNumber, 245, 0, "", 20121,
       "Error in GetNumericParameter(). ParmID = 245 is a string parameter. Use GetStringParameter()."},
      {kIsdnLine, Op::kSetText, 245, 0, text40, 0, ""},
      {kIsdnLine, Op::kGetText, 245, 0, text40.substr(0, 31), 0, ""},
      {kIsdnLine, Op::kSetText, 246, 0, text1000, 0, ""},
      {kIsdnLine, Op::kGetText, 246, 0, text1000.substr(0, 31), 0, ""},
      {kIsdnLine, Op::kGetText, 245, 0, text40.substr(0, 31), 0, ""},
      {kIsdnLine, Op::kSetText, 247, 0, "", 0, ""},
      {kIsdnLine, Op::kGetText, 247, 0, "", 0, ""},
      {kIsdnLine, Op::kSetText, 110, 0, "1", 20120, "Error on SetStringParameter(110), unknown ParameterType = 4.\n"},
      {kIsdnLine, Op::kGetText, 278, 0, "", 20121, "Error on ISDN GetStringParameter(278), unknown ParameterType = -1.\n"},
      {kAnalogLine, Op::kSetText, 245, 0, text1000, 20120,
       "Error on SetStringParameter(245), No appropriate technology type set.\n"},
      {kAnalogLine, Op::kGetText, 245, 0, "", 20121,
       "Error on GetStringParameter(245), No appropriate technology type set.\n"},
      // IPLink parameters on a board without IPLink.
      {kAnalogLine, Op::kSetNumber, 277, 5, "", 20120, "PDI ip_EnableCalls(0) failed with error 120"},
      {kAnalogLine, Op::kSetNumber, 277, 0, "", 20120, "PDI ip_DisbleCalls(0) failed with error 120"},
      {kAnalogLine, Op::kSetNumber, 271, 9, "", 20120, "PDI ip_SetParameter(0, 1536, 9, 4) failed with error 120"},
      {kAnalogLine, Op::kGetNumber, 271, 0, "", 20121, "PDI ip_GetParameter(0, 1536, 0, 4) failed with error 120"},
      {kAnalogLine, Op::kSetNumber, 248, 1, "", 20120,
       "Error in SetNumericParameter(). ParmID = 248 is a string parameter. Use SetStringParameter()."},
      {kAnalogLine, Op::kGetNumber, 248, 0, "", 20120,
       "Error in GetNumericParameter(). ParmID = 248 is a string parameter. Use GetStringParameter()."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " op " << static_cast<int>(c.op) << " id " << c.id);
    Owner owner;
    const qrvlx::DxApi& api = qrvlx::GetDxApiTable(c.line == 0 ? qrvlx::kUndefinedApiName : qrvlx::kWin32ApiName);
    long value = 0;
    std::string text;
    qrvlx::Status status = 0;
    switch (c.op) {
      case Op::kSetNumber: status = api.SetNumericParameter(&owner, c.line, c.id, c.value); break;
      case Op::kGetNumber: status = api.GetNumericParameter(&owner, c.line, c.id, &value); break;
      case Op::kSetText: status = api.SetStringParameter(&owner, c.line, c.id, c.text.c_str()); break;
      case Op::kGetText: status = api.GetStringParameter(&owner, c.line, c.id, &text); break;
    }
    EXPECT_EQ(status, c.status);
    if (c.error.empty()) {
      EXPECT_TRUE(owner.errors.empty()) << owner.errors.front().second;
    } else {
      ASSERT_EQ(owner.errors.size(), 1u);
      EXPECT_EQ(owner.errors[0].first, c.status);
      if (c.error.back() == '*')
        EXPECT_EQ(owner.errors[0].second.rfind(c.error.substr(0, c.error.size() - 1), 0), 0u) << owner.errors[0].second;
      else
        EXPECT_EQ(owner.errors[0].second, c.error);
    }
    if (c.status == 0 && c.op == Op::kGetNumber) {
      EXPECT_EQ(value, c.value);
    }
    if (c.status == 0 && c.op == Op::kGetText) {
      EXPECT_EQ(text, c.text);
    }
    if (!c.farend.empty()) {
      EXPECT_EQ(FarEnd(c.farend), c.reply);
    }
  }
}

}  // namespace
}  // namespace dialogic_test
