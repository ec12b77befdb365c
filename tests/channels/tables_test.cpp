// The operation tables: fillers per table, installing tables, telephony types and
// back ends' operations overlaid on a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/dxapi.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "fake_owner.h"

namespace qrvlx {
namespace {

// Points at the running test's lines_ only between SetUp and TearDown; while it is null, Capture
// drops any debug text.
std::vector<std::string>* g_lines = nullptr;
void Capture(const char* text) {
  if (g_lines != nullptr) g_lines->push_back(text);
}

class TablesTest : public ::testing::Test {
 protected:
  // Resets the operation tables before allocating the records, and points g_lines at lines_ before
  // installing the sink, so Capture never writes into a stale vector.
  void SetUp() override {
    ResetDxApiTables();
    DialAlloc();
    g_lines = &lines_;
    SetDebugOutputSink(&Capture);
  }
  // Undoes SetUp in reverse: the sink goes before g_lines is cleared, and the records are freed
  // last.
  void TearDown() override {
    SetDebugOutputSink(nullptr);
    g_lines = nullptr;
    DialDeAlloc();
  }
  // Compares whole lines exactly, so an expected text must include any trailing newline the log
  // line carries.
  bool Logged(const std::string& text) const {
    for (const auto& l : lines_) {
      if (l == text) return true;
    }
    return false;
  }
  std::vector<std::string> lines_;
  testing::FakeOwner owner_;
};

// kNotAssigned and kNotSupported expect 20074 and one error with their text reported to the owner;
// kNotSimulated expects 0, no error and its text in the debug log; kNothing expects 0 and no
// error.
enum class Expect { kNotAssigned, kNotSupported, kNotSimulated, kNothing };

TEST_F(TablesTest, FillersFollowTheTableOfEachBackEnd) {
  struct Case {
    const char* table;
    const char* op;
    Expect expect;
  };
  // Operations reached through a table copied into record 5, with the filler the
  // back end's table holds for them.
  const Case cases[] = {
      {"Undefined", "Hold", Expect::kNotAssigned},      {"Undefined", "PlayFile", Expect::kNotAssigned},
      {"Undefined", "Poll", Expect::kNothing},          {"Undefined", "IsHangupErrorPending", Expect::kNothing},
      {"Undefined", "SC_AssignVox", Expect::kNotAssigned},
      {"Win32", "Hold", Expect::kNotSupported},         {"Win32", "Transfer", Expect::kNotSupported},
      {"Win32", "SwapHold", Expect::kNotSupported},     {"IPLink", "Dial", Expect::kNotSupported},
      {"IPLink", "AcceptCall", Expect::kNotSupported},  {"IPLink", "SetBits", Expect::kNotSupported},
      {"TAPI", "EnableDigitType", Expect::kNotSupported}, {"TAPI", "SetAsyncMode", Expect::kNotSupported},
      {"TAPI", "SC_AssignVox", Expect::kNotAssigned},   {"TAPI", "RecordCallers", Expect::kNotAssigned},
      {"Wave", "EnableDigitType", Expect::kNotSupported}, {"Wave", "Hold", Expect::kNotSimulated},
      {"Wave", "ConnectCallers", Expect::kNotSimulated}, {"Wave", "SC_AssignVox", Expect::kNotSimulated},
      {"Wave", "SetAsyncMode", Expect::kNotSimulated},
  };
  // Record 5 is reused by every case; SetDxApi overwrites its copy each time, and errors and lines
  // are cleared first so each case sees only its own output.
  constexpr int kLine = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.op);
    owner_.errors.clear();
    lines_.clear();
    SetDxApi(c.table, kLine);
    const DxApi& api = Chan(kLine)->DxApi;
    const std::string op = c.op;
    // -1 matches no expectation, so an op name that no branch below handles fails instead of
    // passing silently.
    long result = -1;
    if (op == "Hold") result = api.Hold(&owner_, kLine);
    if (op == "PlayFile") result = api.PlayFile(&owner_, kLine, 3, 0, 0, "", 1);
    if (op == "Poll") {
      // Poll gives nothing back, so result is set to 0 for the kNothing comparison.
      api.Poll(&owner_, kLine);
      result = 0;
    }
    if (op == "IsHangupErrorPending") result = api.IsHangupErrorPending(&owner_, kLine);
    if (op == "SC_AssignVox") result = api.SC_AssignVox(&owner_, kLine, 2);
    if (op == "Transfer") {
      short r = 0;
      result = api.Transfer(&owner_, kLine, "123", &r);
    }
    if (op == "SwapHold") result = api.SwapHold(&owner_, kLine);
    if (op == "Dial") result = api.Dial(&owner_, kLine, "123");
    if (op == "AcceptCall") result = api.AcceptCall(&owner_, kLine);
    if (op == "SetBits") result = api.SetBits(&owner_, kLine, 0x1100);
    if (op == "EnableDigitType") result = api.EnableDigitType(&owner_, kLine, 1);
    if (op == "SetAsyncMode") result = api.SetAsyncMode(&owner_, kLine, 1);
    const std::int32_t slots[] = {1};
    if (op == "RecordCallers") result = api.RecordCallers(&owner_, kLine, std::span<const std::int32_t>(slots), "f", 1, 1, 0, "", 0);
    if (op == "ConnectCallers") result = api.ConnectCallers(&owner_, kLine, 2);
    switch (c.expect) {
      case Expect::kNotAssigned:
        EXPECT_EQ(result, 20074);
        // ASSERT ends the test before errors[0] is read when the count is wrong.
        ASSERT_EQ(owner_.errors.size(), 1u);
        EXPECT_EQ(owner_.errors[0].second, kNotAssignedText);
        break;
      case Expect::kNotSupported:
        EXPECT_EQ(result, 20074);
        ASSERT_EQ(owner_.errors.size(), 1u);
        EXPECT_EQ(owner_.errors[0].second, kNotSupportedText);
        break;
      case Expect::kNotSimulated:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(owner_.errors.empty());
        EXPECT_TRUE(Logged(kNotSimulatedText));
        break;
      case Expect::kNothing:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(owner_.errors.empty());
        break;
    }
  }
}

TEST_F(TablesTest, SetDxApiSetsTypeAndFileLayerFromTheName) {
  struct Case {
    const char* table;
    int type;
    int os_files;
  };
  // Each table sets the type and UseOsFiles: TAPI gives type 1 with OS files, Win32 gives 0
  // without, Wave gives 4 with, IPLink gives 3 without, and Undefined gives -1 with.
  const Case cases[] = {{"TAPI", 1, 1}, {"Win32", 0, 0}, {"Wave", 4, 1}, {"IPLink", 3, 0}, {"Undefined", -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    lines_.clear();
    SetDxApi(c.table, 7);
    EXPECT_EQ(Chan(7)->TelephonyType, c.type);
    EXPECT_EQ(Chan(7)->UseOsFiles, c.os_files);
    EXPECT_STREQ(Chan(7)->DxApi.Name, c.table);
    // Each SetDxApi writes one debug line naming its table, newline included.
    EXPECT_TRUE(Logged(std::string("Quorvl:SetDxApi(") + c.table + ")\n"));
  }
}

TEST_F(TablesTest, TelephonyTypeCodesAndRefusals) {
  // Type 2 has no table named after it; the record gets the Win32 table while keeping 2 as its
  // type.
  EXPECT_TRUE(SetTelephonyType(2, &owner_, 3));
  EXPECT_EQ(Chan(3)->TelephonyType, 2);  // ISDN keeps its own code on the Win32 table
  EXPECT_STREQ(Chan(3)->DxApi.Name, "Win32");
  EXPECT_EQ(Chan(3)->UseOsFiles, 0);

  lines_.clear();
  // Codes 4 and 7 are refused and type 2 stays, even though SetDxApi("Wave") itself sets type 4;
  // at least one refusal writes the unknown-type line.
  EXPECT_FALSE(SetTelephonyType(4, &owner_, 3));
  EXPECT_FALSE(SetTelephonyType(7, &owner_, 3));
  EXPECT_EQ(Chan(3)->TelephonyType, 2);
  EXPECT_TRUE(Logged("Unknown Telephony Type Encountered!\n"));

  // A line on the Wave table is not switched by a telephony type.
  SetDxApi("Wave", 4);
  // A record already on the Wave table refuses even -1, and its table stays Wave.
  EXPECT_FALSE(SetTelephonyType(-1, &owner_, 4));
  EXPECT_STREQ(Chan(4)->DxApi.Name, "Wave");
}

// Returns 7 so that a call reaching it can be told apart from the filler's 20074.
Status FakePlayTone(LineOwner*, int, int, int, int, int, int, int, int, int, int, const char*) { return 7; }

TEST_F(TablesTest, ProvidedOperationsReachOnlyLinesSetAfterwards) {
  SetDxApi("Win32", 1);
  DxApi provided;
  provided.Name = "Win32";
  provided.PlayTone = &FakePlayTone;
  ProvideOperations(provided);
  SetDxApi("Win32", 2);
  EXPECT_EQ(Chan(2)->DxApi.PlayTone(&owner_, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""), 7);
  // The earlier copy and the generic operations stay as they were.
  EXPECT_EQ(Chan(1)->DxApi.PlayTone(&owner_, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""), 20074);
  EXPECT_NE(Chan(2)->DxApi.PollTermEvent, nullptr);
  EXPECT_EQ(Chan(2)->DxApi.Hold(&owner_, 2), 20074);
  // Other tables do not see it.
  SetDxApi("IPLink", 3);
  EXPECT_EQ(Chan(3)->DxApi.PlayTone(&owner_, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""), 20074);
}

TEST_F(TablesTest, RecordDefaultsAfterDialAlloc) {
  ASSERT_NE(ScChanTable, nullptr);
  EXPECT_EQ(MaxScChannels, 240);
  // Records 0 through 242 exist although MaxScChannels is 240, so the table holds records past the
  // channel count; the loop samples both ends, and 243 is the first missing record.
  for (int line : {0, 1, 240, 242}) {
    SCOPED_TRACE(line);
    const ScChan* c = Chan(line);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->RingsBeforeAnswer, 1);
    EXPECT_EQ(c->HangupBitsOff.Load(), 0x1100);
    EXPECT_EQ(c->RingBitsOn.Load(), 0x1100);
    EXPECT_EQ(c->OffHookBits, 0x1100);
    EXPECT_EQ(c->dwXmitSlot, -1);
    EXPECT_EQ(c->TptCapacity, 32);
    EXPECT_EQ(c->IottCapacity, 10);
    EXPECT_NE(c->PhraseBuffer, nullptr);
    EXPECT_NE(c->TptArray, nullptr);
  }
  EXPECT_EQ(Chan(243), nullptr);
}

}  // namespace
}  // namespace qrvlx
