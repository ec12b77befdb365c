// The names the TAPI back end writes into the log: results, constants, call-state
// masks, media-mode sets and the one line logged per TAPI message.
#include <gtest/gtest.h>

#include <string>

#include "tapi/callback.h"
#include "tapi/names.h"

namespace {

using qrvlx::tapi::ConstantKind;

// Each case pairs a raw result with the exact text TapiErrorName must give; a positive result is a
// request id and prints in decimal after "OK, ID=", so 0x12 gives "OK, ID=18".
TEST(TapiNames, ErrorNames) {
  struct Case {
    long result;
    const char* name;
  };
  // The hex error codes go through std::int32_t so they arrive as negative longs, the way a signed
  // 32-bit result would; -1 still prints as eight f digits, so only its low 32 bits are shown.
  const Case cases[] = {
      {0, "OK"},
      {0x12, "OK, ID=18"},
      {static_cast<std::int32_t>(0x80000001u), "ALLOCATED"},
      {static_cast<std::int32_t>(0x80000002u), "BADDEVICEID"},
      {static_cast<std::int32_t>(0x80000005u), "CALLUNAVAIL"},
      {static_cast<std::int32_t>(0x8000002Fu), "INVALMEDIAMODE"},
      {static_cast<std::int32_t>(0x80000032u), "INVALPARAM"},
      {static_cast<std::int32_t>(0x80000048u), "OPERATIONFAILED"},
      {static_cast<std::int32_t>(0x80000049u), "OPERATIONUNAVAIL"},
      {static_cast<std::int32_t>(0x8000004Bu), "RESOURCEUNAVAIL"},
      {static_cast<std::int32_t>(0x80000052u), "REINIT"},
      {static_cast<std::int32_t>(0x80000056u), "NOMULTIPLEINSTANCE"},
      // Numbers TAPI 2 leaves unused, and values outside its range.
      {static_cast<std::int32_t>(0x80000004u), "LINERR_0x80000004"},
      {static_cast<std::int32_t>(0x80000031u), "LINERR_0x80000031"},
      {static_cast<std::int32_t>(0x80000057u), "LINERR_0x80000057"},
      {static_cast<std::int32_t>(0x80000000u), "LINERR_0x80000000"},
      {-1, "LINERR_0xffffffff"},
  };
  // SCOPED_TRACE tags each failure with the expected name, so a failing row can be told from the
  // others without an index.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qrvlx::tapi::TapiErrorName(c.result), c.name);
  }
}

// A value that is not one named constant of its kind falls back to "0x" plus lowercase hex: 0x101
// is CONNECTED plus another bit, and 0x8 has no name as a request mode.
TEST(TapiNames, ConstantNames) {
  struct Case {
    ConstantKind kind;
    std::uint32_t value;
    const char* name;
  };
  const Case cases[] = {
      {ConstantKind::kCallState, 0x100, "CONNECTED"},
      {ConstantKind::kCallState, 0x2000, "ONHOLDPENDTRANSFER"},
      {ConstantKind::kCallState, 0x101, "0x101"},  // not a single constant
      {ConstantKind::kCallInfoState, 0x8000, "CALLERID"},
      {ConstantKind::kAddressState, 0x20, "NUMCALLS"},
      {ConstantKind::kBusyMode, 0x2, "TRUNK"},
      {ConstantKind::kDialToneMode, 0x1, "NORMAL"},
      {ConstantKind::kSpecialInfo, 0x4, "REORDER"},
      {ConstantKind::kDisconnectMode, 0x40, "NOANSWER"},
      {ConstantKind::kGatherTerm, 0x2, "TERMDIGIT"},
      {ConstantKind::kGenerateTerm, 0x1, "DONE"},
      {ConstantKind::kDeviceState, 0x2, "RINGING"},
      {ConstantKind::kDigitMode, 0x2, "DTMF"},
      {ConstantKind::kMediaMode, 0x10, "DATAMODEM"},
      {ConstantKind::kRequestMode, 0x1, "MAKECALL"},
      {ConstantKind::kRequestMode, 0x8, "0x8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qrvlx::tapi::ConstantName(c.kind, c.value), c.name);
  }
  // Every name in a call-state mask is followed by a space, so the text ends in one, and an empty
  // mask leaves only the "0x0 = " prefix.
  EXPECT_EQ(qrvlx::tapi::CallStateMaskText(0x4160), "0x4160 = RINGBACK BUSY CONNECTED DISCONNECTED ");
  EXPECT_EQ(qrvlx::tapi::CallStateMaskText(0), "0x0 = ");
  // Media-mode names are joined by " + " with nothing after the last; 0x1C is 0x10 (DATAMODEM)
  // plus two lower bits, and 0 gives an empty string rather than a number.
  EXPECT_EQ(qrvlx::tapi::MediaModeNames(0x1C), "INTERACTIVEVOICE + AUTOMATEDVOICE + DATAMODEM");
  EXPECT_EQ(qrvlx::tapi::MediaModeNames(0), "");
}

// Each row gives a message number, its three parameters and the whole line logged for it; the
// device is always 0x77 and the argument after the message is always 0.
TEST(TapiNames, MessageLogLines) {
  struct Case {
    std::uint32_t msg;
    std::uintptr_t p1, p2, p3;
    const char* text;
  };
  // Device 0x77 is neither the current call nor the line (none is open here), so
  // every line carries the device prefix.
  const Case cases[] = {
      {2, 0x4000, 0x40, 0, "[hDev=0x77] Chan  1(hDev=0x77  0x4000 = DISCONNECTED  Disconnect mode=NOANSWER"},
      {2, 0x8, 0x1, 4, "[hDev=0x77] Chan  1(hDev=0x77  0x8 = DIALTONE  Dial tone mode=NORMAL Privilege change to OWNER"},
      {2, 0x100, 0, 9, "[hDev=0x77] Chan  1(hDev=0x77  0x100 = CONNECTED   Unknown Param3=0x9"},
      {8, 0x2, 0x1, 3, "[hDev=0x77] Chan  1(hDev=0x77 LINEDEVSTATE State=RINGING RingMode=1 NrRings=3"},
      {9, '5', 0x2, 0, "[hDev=0x77] Chan  1(hDev=0x77  Got DTMF Digit=5"},
      {12, 0x21, 0x80000049u, 0, "[hDev=0x77] Chan  1(hDev=0x77 REPLY Id=0x21 Error=OPERATIONUNAVAIL"},
      {1, 0x8000, 0, 0, "[hDev=0x77] Chan  1(hDev=0x77 Info=CALLERID"},
      {0, 0, 0x20, 0, "[hDev=0x77] Chan  1(hDev=0x77 Address->NUMCALLS"},
      {3, 0, 0, 0, "[hDev=0x77] Chan  1(hDev=0x77 CLOSE"},
      {4, 1, 2, 3, "[hDev=0x77] Chan  1(hDev=0x77 DEVSPECIFIC Param1=0x1 Param2=0x2 Param3=0x3"},
      {7, 0x1, 0, 0, "[hDev=0x77] Chan  1(hDev=0x77 GENERATE Term=DONE"},
      {0x63, 1, 2, 3, "[hDev=0x77] Chan  1(hDev=0x77 Unknown msg=0x63 Param1=0x1 Param2=0x2 Param3=0x3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Param2 of message 12 carries a TAPI error code, so 0x80000049 is logged by its name; message
    // 9 carries the digit as a character in Param1, and an unknown message logs all three
    // parameters in hex.
    EXPECT_EQ(qrvlx::tapi::MessageLogLine(0x77, c.msg, 0, c.p1, c.p2, c.p3), c.text);
  }
}

}  // namespace
