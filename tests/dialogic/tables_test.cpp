// The Dialogic back end's decision tables: call-status events, termination-reason
// names, digit masks, call-progress mapping, VOX modes, error texts, speed and volume.
#include <gtest/gtest.h>

#include "dialogic/cpa.h"
#include "dialogic/cst.h"
#include "dialogic/device_param_table.h"
#include "dialogic/digit_mask.h"
#include "dialogic/dx_error.h"
#include "dialogic/error_texts.h"
#include "dialogic/speed_volume.h"
#include "dialogic/term_mask.h"
#include "dialogic/vox_mode.h"

namespace dialogic {
namespace {

// Checks the Dialogic back end's table functions one at a time. Each test feeds fixed inputs to
// one function and compares the fields of its result. The functions covered are call-status
// decisions, termination-mask names, digit and stop-tone masks, call-progress mapping, VOX mode
// words and byte rates, error texts, speed and volume tables and keys, and device-parameter
// lookup. Case tables run under SCOPED_TRACE, so a failing row is reported with its inputs.
TEST(Cst, EachCodeBySource) {
  // Each row gives an event code, its data, the source device and the ISDN flag, followed by the
  // expected log text, what is posted, and whether caller ID is fetched and the event handling
  // ends.
  struct Case {
    unsigned code, data;
    CstSource source;
    bool isdn;
    const char* log;
    CstPost post;
    bool callerid, terminate;
  };
  // Case by case: code 1 from the LSI device posts IncomingCall and fetches caller ID, while the
  // same code from the voice device does nothing. Code 5 from LSI posts a hang-up, but logs it
  // only when the line is not ISDN. Code 17 with data 195 logs the id in hex (0xc3) and
  // "Disconnect Tone 5" (195 - 190). Code 42 is unknown, so it logs "Default" and sets terminate.
  const Case cases[] = {
      // A ring or a loop drop seen by both devices of an analog line counts once.
      {1, 1, CstSource::kLsi, false, "Ring On\n", CstPost::kIncomingCall, true, false},
      {1, 1, CstSource::kVoice, false, "", CstPost::kNone, false, false},
      {5, 0, CstSource::kLsi, false, "Loop Current Off\n", CstPost::kHangUp, false, false},
      {5, 0, CstSource::kLsi, true, "", CstPost::kHangUp, false, false},
      {5, 0, CstSource::kVoice, false, "", CstPost::kNone, false, false},
      {6, 0, CstSource::kLsi, false, "Wink\n", CstPost::kWink, false, false},
      {6, 0, CstSource::kVoice, false, "", CstPost::kNone, false, false},
      {2, 0, CstSource::kVoice, false, "SilenceOn\n", CstPost::kAudioOff, false, false},
      {3, 0, CstSource::kVoice, false, "SilenceOff\n", CstPost::kAudioOn, false, false},
      {4, 0, CstSource::kLsi, false, "Loop Current On\n", CstPost::kNone, false, false},
      {7, 0, CstSource::kLsi, false, "Ring Off\n", CstPost::kNone, false, false},
      {8, 0, CstSource::kVoice, false, "Digits On\n", CstPost::kNone, false, false},
      {9, 0, CstSource::kVoice, false, "Digits Off\n", CstPost::kNone, false, false},
      {13, 0, CstSource::kLsi, false, "Loop Current Reverse\n", CstPost::kNone, false, false},
      // Tone ids 190..199 are disconnect tones; the analog device's tone events do not count.
      {17, 195, CstSource::kVoice, false, "Tone On ID=0xc3\nDisconnect Tone 5\n",
       CstPost::kHangUp, false, false},
      {17, 190, CstSource::kDti, false, "Tone On ID=0xbe\nDisconnect Tone 0\n",
       CstPost::kHangUp, false, false},
      {17, 189, CstSource::kVoice, false, "Tone On ID=0xbd\n", CstPost::kNone, false, false},
      {17, 200, CstSource::kVoice, false, "Tone On ID=0xc8\n", CstPost::kNone, false, false},
      {17, 195, CstSource::kLsi, false, "", CstPost::kNone, false, false},
      {18, 0, CstSource::kVoice, false, "Tone Off\n", CstPost::kNone, false, false},
      {19, 0, CstSource::kLsi, false, "Ring Stop\n", CstPost::kNone, false, false},
      {42, 7, CstSource::kVoice, false, "Default evt=42 data=7\n", CstPost::kNone, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " data " << c.data << " source "
                                    << static_cast<int>(c.source));
    // DecideCst only decides what to do; the tests check that decision and do not carry it out.
    CstDecision d = DecideCst(c.code, c.data, c.source, c.isdn);
    EXPECT_EQ(d.log, c.log);
    EXPECT_EQ(d.post, c.post);
    EXPECT_EQ(d.fetch_caller_id, c.callerid);
    EXPECT_EQ(d.terminate, c.terminate);
  }
}

TEST(TermMask, NamesAndUnknownMasks) {
  // The mask is printed in hex, followed by a name padded to 12 characters.
  EXPECT_EQ(TermMaskText(0x200), " TermMask=0x200 TM_EOD      ");
  EXPECT_EQ(TermMaskText(0), " TermMask=0x0 TM_NORMTERM ");
  EXPECT_EQ(TermMaskText(0x80000), " TermMask=0x80000 TM_ERROR    ");
  // Two reasons at once are no single name.
  EXPECT_EQ(TermMaskText(0x41), " TermMask=0x41 Default 0x41 ");
}

TEST(DigitMask, SelectionsAndKeys) {
  // The listed mode ORs one bit per key: "#" and "*" together give 0x1800, and an empty list gives
  // 0. kStopAny and kStopNone ignore the keys.
  EXPECT_EQ(StopToneMask(kStopListed, "#*"), 0x1800);
  EXPECT_EQ(StopToneMask(kStopListed, ""), 0);
  EXPECT_EQ(StopToneMask(kStopAny, "1"), 0xFFFF);
  EXPECT_EQ(StopToneMask(kStopNone, "123"), 0);
  EXPECT_EQ(DigitMask("0123456789*#ABCD"), 0xFFFF);
  // Lower-case letters count as the same keys as upper case, so "abcd" sets four bits (0xE001);
  // characters outside the 16 keys add nothing.
  EXPECT_EQ(DigitMask("abcd"), 0xE001);
  EXPECT_EQ(DigitMask("xyz!"), 0);
}

TEST(Cpa, TerminationsMapToResultAndReason) {
  // cpterm is the call-progress termination; conntype decides the reason only when cpterm is 10
  // (connected).
  struct Case {
    long cpterm, conntype;
    int result, reason, error;
  };
  const Case cases[] = {
      {7, 0, CPA_BUSY, CPA_TONEORCADENCE, 0},
      {8, 0, CPA_NOANSWER, CPA_TONEORCADENCE, 0},
      {9, 0, CPA_NORING, CPA_TONEORCADENCE, 0},
      {10, 1, CPA_ANSWER, CPA_CADENCEBREAK, 0},
      {10, 2, CPA_ANSWER, CPA_LOOPDROP, 0},
      {10, 3, CPA_ANSWER, CPA_POSVOICE, 0},
      {10, 4, CPA_ANSWER, CPA_POSANSMACH, 0},
      {11, 0, CPA_INTERCEPT, CPA_TONEORCADENCE, 0},
      {12, 0, CPA_NORESULT, CPA_INCOMPLETE, 0},
      {17, 0, CPA_NODIALTONE, CPA_TONEORCADENCE, 0},
      {18, 0, CPA_ANSWERFAX, CPA_TONEORCADENCE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cpterm " << c.cpterm << " conntype " << c.conntype);
    CpaMapping m = MapCallProgress(c.cpterm, c.conntype);
    EXPECT_EQ(m.error, 0);
    EXPECT_TRUE(m.has_result && m.has_reason);
    EXPECT_EQ(m.result, c.result);
    EXPECT_EQ(m.reason, c.reason);
  }
  // A connected call of an unknown kind keeps its result but no reason.
  CpaMapping conn = MapCallProgress(10, 9);
  EXPECT_TRUE(conn.has_result);
  EXPECT_FALSE(conn.has_reason);
  EXPECT_EQ(conn.error, 20041);
  EXPECT_EQ(conn.text, "Unknown ConnType=9");
  CpaMapping unknown = MapCallProgress(99, 0);
  EXPECT_FALSE(unknown.has_result);
  EXPECT_EQ(unknown.error, 20042);
  EXPECT_EQ(unknown.text, "Unknown TermType=99");
  // Known values map to their constant's name; an unknown value is shown between question marks.
  EXPECT_EQ(CpaResultName(6), "CPA_BUSY");
  EXPECT_EQ(CpaResultName(9), "CPA result?9?");
  EXPECT_EQ(CpaReasonName(5), "CPA_TONEORCADENCE");
  EXPECT_EQ(CpaReasonName(-1), "CPA reason?-1?");
}

TEST(VoxMode, ModeWordsAndRates) {
  // For mode 2, the law flag adds 0x20 (0x2100 becomes 0x2120), mode 1 ignores the flag, and mode
  // 7 yields the same word as mode 0.
  EXPECT_EQ(VoxModeWord(0, false), 0x2000);
  EXPECT_EQ(VoxModeWord(1, true), 0x4000);  // ADPCM has no law
  EXPECT_EQ(VoxModeWord(2, false), 0x2100);
  EXPECT_EQ(VoxModeWord(2, true), 0x2120);
  EXPECT_EQ(VoxModeWord(3, true), 0x4120);
  EXPECT_EQ(VoxModeWord(7, false), 0x2000);
  EXPECT_EQ(VoxBytesPerSecond(0), 3000);
  EXPECT_EQ(VoxBytesPerSecond(3), 8000);
  // Board byte rates are looked up by the board's code, so codes that are not ordered still give
  // the listed rates.
  EXPECT_EQ(BoardBytesPerSecond(12), 6000);
  EXPECT_EQ(BoardBytesPerSecond(9), 8000);
  EXPECT_EQ(BoardBytesPerSecond(14), 11000);
  EXPECT_EQ(BoardBytesPerSecond(7), 22000);
  EXPECT_EQ(BoardBytesPerSecond(17), 4000);
}

TEST(ErrorTexts, RuntimeErrors) {
  // A known code's text carries its name and message; an unknown code is marked "(unknown)".
  EXPECT_EQ(DialogicErrorText(9), "Dialogic error #9, EDX_BUSY : 'Device is already busy'");
  EXPECT_EQ(DialogicErrorText(77), "Dialogic error #77 (unknown)");
  // The hint starts with a space so it can be appended directly after an error text, as in the
  // analog wink test; codes without a hint give "".
  EXPECT_STREQ(DxHint(9),
               " Voice channel is already busy performing another function (play,record, "
               "get-digits etc.).");
  EXPECT_STREQ(DxHint(6), "");
}

TEST(SpeedVolume, TablesAndKeys) {
  // The speed table runs from -50 to -10, then origin 0, then 10 to 50.
  DX_SVMT speed = ModificationTable(kSpeedSteps);
  EXPECT_EQ(speed.decrease[0], -50);
  EXPECT_EQ(speed.decrease[9], -10);
  EXPECT_EQ(speed.origin, 0);
  EXPECT_EQ(speed.increase[0], 10);
  EXPECT_EQ(speed.increase[9], 50);
  DX_SVMT volume = ModificationTable(kVolumeSteps);
  EXPECT_EQ(volume.decrease[0], -20);
  EXPECT_EQ(volume.increase[4], 10);

  // A first character of "n" turns the keys off and gives no conditions at all.
  EXPECT_TRUE(SpeedVolumeConditions("n---------").empty());
  // Each character from index 4 on that is not "-" becomes one condition, in order: "1", "2", "*",
  // "0" and "#" give five conditions.
  std::vector<DX_SVCB> keys = SpeedVolumeConditions("y---12-*0#");
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0].type, 0x12);
  EXPECT_EQ(keys[0].adjsize, 2);
  EXPECT_EQ(keys[0].digit, '1');
  EXPECT_EQ(keys[1].adjsize, -2);
  EXPECT_EQ(keys[2].type, 0x11);  // speed down: position 6 was '-'
  EXPECT_EQ(keys[2].adjsize, -2);
  EXPECT_EQ(keys[2].digit, '*');
  EXPECT_EQ(keys[3].type, 0x02);
  EXPECT_EQ(keys[3].adjsize, 0);
  EXPECT_EQ(keys[4].type, 0x01);
  EXPECT_EQ(keys[4].digit, '#');
}

TEST(DeviceParameters, EntriesByKind) {
  struct Case {
    long id;
    ParameterEntry entry;
  };
  // A default-constructed entry means "no entry"; the invariant loop below compares against it
  // with ==.
  constexpr ParameterEntry kNone{};
  // The rows check the first and last id of each range and the id just past it. Ids 0 to 15 are
  // kind 1, 16 to 29 have no entry, and 30 to 63 are kind 2 with several Number ranges. Negative
  // and out-of-range ids, 2147483648 included, have no entry.
  const Case cases[] = {
      {0, {0x20000101, 1, -1, -1}},     {12, {0x28000001, 1, -1, -1}},   {15, {0x20000E05, 1, -1, -1}},
      {16, kNone},                      {29, kNone},                     {30, {0x20800301, 2, -1, -1}},
      {39, {0x2080030A, 2, -1, -1}},    {40, {0x20800401, 2, -1, -1}},   {56, {0x20800411, 2, -1, -1}},
      {57, {0x20800601, 2, -1, -1}},    {59, {0x20800604, 2, -1, -1}},   {60, {0x22000101, 2, -1, -1}},
      {63, {0x22000104, 2, -1, -1}},    {64, kNone},                     {80, {13, 3, -1, -1}},
      {83, {130, 3, -1, -1}},           {97, {30, 3, -1, -1}},           {98, kNone},
      {110, {0x403, 4, -1, -1}},        {111, kNone},                    {112, {0x404, 4, -1, -1}},
      {119, {0x6C06, 4, -1, -1}},       {120, kNone},                    {130, {130, 5, 0, 2}},
      {182, {182, 5, 104, 2}},          {183, {183, 5, 106, 1}},         {184, {184, 5, 107, 1}},
      {185, {185, 5, 108, 2}},          {186, {186, 5, 110, 2}},         {187, kNone},
      {200, {0, 6, -1, -1}},            {208, {0, 6, -1, -1}},           {209, kNone},
      {220, {0, 7, -1, -1}},            {222, {0, 7, -1, -1}},           {229, kNone},
      {230, {230, 8, 0, 1}},            {238, {238, 8, 8, 1}},           {239, {239, 8, 41, 1}},
      {242, {242, 8, 76, 1}},           {244, {244, 8, 110, 1}},         {245, {245, 8, 9, 32}},
      {246, {246, 8, 43, 32}},          {247, {247, 8, 77, 32}},         {248, {1024, 9, -1, -1}},
      {258, {1034, 9, -1, -1}},         {259, {1280, 9, -1, -1}},        {270, {1291, 9, -1, -1}},
      {271, {1536, 10, -1, -1}},        {275, {1540, 10, -1, -1}},       {276, {1296, 10, -1, -1}},
      {277, {277, 10, -1, -1}},         {278, kNone},                    {-1, kNone},
      {2147483648L, kNone},             {-2147483648L, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id);
    const ParameterEntry e = LookupParameter(c.id);
    EXPECT_EQ(e.Number, c.entry.Number);
    EXPECT_EQ(e.Kind, c.entry.Kind);
    EXPECT_EQ(e.Offset, c.entry.Offset);
    EXPECT_EQ(e.Size, c.entry.Size);
  }
  // Every id has a kind from 1 to 10 or no entry at all.
  for (long id = 0; id < kParameterCount; ++id) {
    const ParameterEntry e = LookupParameter(id);
    SCOPED_TRACE(testing::Message() << "id " << id);
    // Every id below kParameterCount has either no entry or a kind from 1 to 10 with a Number that
    // is not negative.
    EXPECT_TRUE(e == kNone || (e.Kind >= 1 && e.Kind <= 10 && e.Number >= 0));
  }
}

}  // namespace
}  // namespace dialogic
