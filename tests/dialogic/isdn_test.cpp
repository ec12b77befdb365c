// ISDN lines on the simulated boards: offered calls with their numbers, answering and
// dropping, placing calls with every outcome and the no-answer time-out, the
// automatic accept a protocol refuses, the protocol trace, and hang-ups in every state.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "channels/dxapi.h"
#include "channels/file_layer.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/isdn.h"
#include "dialogic_fixture.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace dialogic_test {
namespace {

constexpr int kLine = 5;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string, because the failed stream yields no characters.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of one word "key=value" of the far end's STATUS reply.
std::string StatusWord(int line, const std::string& key) {
  // Each whitespace-separated word of the reply is tested; with key "call", a word "call=idle"
  // gives "idle".
  std::istringstream words(FarEnd("STATUS " + std::to_string(line)));
  std::string word;
  // rfind from position 0 is a prefix test, and the '=' is part of the prefix, so key "call" never
  // matches a word such as "called=5550199".
  while (words >> word)
    if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
  // A failed lookup returns a text that no expectation uses, so the failure message names the
  // missing key.
  return "<missing " + key + ">";
}

class DialogicIsdn : public ::testing::Test {
 public:
  void SetUp() override {
    // The board configuration is written before StartLines runs: two four-channel voice boards,
    // only the first of them analog, and a four-slot trunk in ISDN mode.
    ini_ = platform::WindowsDirectory() / "dialogic.ini";
    std::filesystem::create_directories(ini_.parent_path());
    std::ofstream(ini_) << "[Voice1]\nChannels=4\nAnalog=1\n[Voice2]\nChannels=4\nAnalog=0\n"
                           "[DTI1]\nTimeSlots=4\nMode=ISDN\n";
    StartLines();
    // Sets the far end's time scale; the delay= and after= values below assume this 200, as the
    // half-second figure in the first test shows.
    ASSERT_EQ(FarEnd("SCALE 200"), "OK 200");
    ASSERT_TRUE(MapTrunkLines(5, 8, "dtiB1", config::DEV_ISDN));
  }
  void TearDown() override {
    dialogic::UnAssign(&owner_, 0);
    // Globals a test may change are put back, so a later test sees the defaults.
    g_IsdnAutoAccept = false;
    g_Control.LogForce = 0;
    std::filesystem::remove(ini_);
    FarEnd("RESET");
    StopLines();
  }
  // Gives the line to the owner as an ISDN line.
  void Assign(Owner& owner, int line) {
    // The ISDN table is installed first, so the Assign that follows runs on it and gives the line
    // the ISDN, trunk and voice handles that the first test checks.
    qrvlx::SetTelephonyType(qrvlx::kTelephonyIsdn, &owner, line);
    ASSERT_EQ(qrvlx::Chan(line)->DxApi.Assign(&owner, line), 0u)
        << (owner.errors.empty() ? "" : owner.errors.back().second);
  }
  const qrvlx::DxApi& Api() { return qrvlx::Chan(kLine)->DxApi; }
  // Rings the line and waits for the offered call.
  void Offer(const std::string& numbers = "") {
    ASSERT_EQ(FarEnd("RING " + std::to_string(kLine) + " " + numbers), "OK");
    // Any new event ends the wait, so the check below makes sure the event was the offered call.
    ASSERT_TRUE(WaitForEvents(owner_, owner_.events.size() + 1));
    ASSERT_EQ(owner_.events.back(), "IncomingCall");
  }
  // Opens the log in the machine root with these [Control] and [ISDN] settings.
  static void StartLog(const std::string& settings) {
    // The settings are written and read before LogInit, so the log opens with them; the ini goes
    // in the Windows directory, while the log is read from the machine root.
    std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << settings;
    ReadControlSettings();
    LogInit();
    LogEnable();
  }
  static std::string LogText() {
    // Flushed first, so lines still held in the buffer are in the file that is read.
    LogFlush(true);
    return ReadText(platform::MachineRoot() / "qrvlx.log");
  }
  std::filesystem::path ini_;
  Owner owner_;
};

TEST_F(DialogicIsdn, OfferedCallIsAnsweredAndTheCallerHangingUpEndsAPlay) {
  Assign(owner_, kLine);
  const qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  // An assigned ISDN line holds three nonzero handles: the ISDN line device, the trunk time slot
  // and the voice channel.
  EXPECT_NE(ch.ISDNDevice, 0);
  EXPECT_NE(ch.DTIDevice, 0);
  EXPECT_NE(ch.VoiceDevice, 0);

  Offer("ani=5551234 dnis=8005550100");
  EXPECT_EQ(owner_.ani, "5551234");
  EXPECT_EQ(owner_.dnis, "8005550100");
  EXPECT_EQ(owner_.name, "");
  // An offered call is held in hCallOffered, and GetHookState still reports on hook until the call
  // is answered.
  EXPECT_NE(ch.hCallOffered, 0);
  int off = 1;
  ASSERT_EQ(Api().GetHookState(&owner_, kLine, &off), 0u);
  EXPECT_EQ(off, 0);

  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 1), 0u);
  // Answering moves the handle from hCallOffered to hCall, and the far end then reports the call
  // as connected.
  EXPECT_EQ(ch.hCallOffered, 0);
  EXPECT_NE(ch.hCall, 0);
  ASSERT_EQ(Api().GetHookState(&owner_, kLine, &off), 0u);
  EXPECT_EQ(off, 1);
  EXPECT_EQ(StatusWord(kLine, "call"), "connected");

  // A long play (1000 simulated seconds) that the caller's hang-up ends. The hang-up is
  // due half a real second after it is asked for, so a loaded machine still starts the
  // play first.
  testing_support::TempDir dir;
  const auto file = dir.path() / "long.vox";
  // Three million bytes keep the play running far longer than the hang-up takes to arrive.
  std::ofstream(file, std::ios::binary) << std::string(3000000, '\x11');
  const long fd = qrvlx::LineFileOpen(kLine, file.c_str(), qrvlx::kFileRead | qrvlx::kFileShareRead);
  ASSERT_GE(fd, 0);
  // after=100000 at the scale of 200 is the half real second: 100000 / 200 = 500 ms.
  ASSERT_EQ(FarEnd("HANGUP " + std::to_string(kLine) + " cause=16 after=100000"), "OK");
  ASSERT_EQ(Api().PlayFile(&owner_, kLine, static_cast<int>(fd), 0, 0, "", 1), 0u);
  // A zero means the play stopped before the end of the file, cut short by the hang-up.
  EXPECT_EQ(Api().PlayReachedEnd(&owner_, kLine), 0);
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.events[1], "CallerHangUp");
  EXPECT_EQ(ch.HangupDetected.Load(), 1);
  EXPECT_EQ(ch.hCall, 0);
  // The hang-up clears the caller data along with the call handle.
  EXPECT_EQ(owner_.ani, "");
  EXPECT_EQ(StatusWord(kLine, "call"), "idle");

  // On hook after the hang-up has nothing left to drop; the next call comes in.
  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
  Offer("ani=42");
  EXPECT_EQ(owner_.ani, "42");
  // The streamed errors.front() is evaluated only when the expectation fails, so an empty list is
  // never read.
  EXPECT_TRUE(owner_.errors.empty()) << owner_.errors.front().second;
}

TEST_F(DialogicIsdn, NumbersLongerThanTheBuffersAreCut) {
  Assign(owner_, kLine);
  const std::string ani(100, '7'), dnis(300, '8');
  Offer("ani=" + ani + " dnis=" + dnis);
  // Numbers come back cut to CC_NUMBER_BUFFER - 1 characters, however many the far end sends.
  EXPECT_EQ(owner_.ani, ani.substr(0, CC_NUMBER_BUFFER - 1));
  EXPECT_EQ(owner_.dnis, dnis.substr(0, CC_NUMBER_BUFFER - 1));

  // A call-setup block whose number fields fill all their 32 bytes, without a zero.
  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
  qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  auto* block = reinterpret_cast<MAKECALL_BLK*>(ch.MakeCallBlock);
  std::memset(block->origination_phone_number, '3', sizeof block->origination_phone_number);
  // The sub-number field is filled as well, and the calling number must still reach the far end as
  // exactly 32 threes.
  std::memset(block->origination_sub_phone_number, '4', sizeof block->origination_sub_phone_number);
  ASSERT_EQ(FarEnd("OUTCOME " + std::to_string(kLine) + " busy delay=100"), "OK");
  short result = -1, reason = -1;
  // A 200-digit number: the called number that reaches the far end keeps CC_NUMBER_BUFFER - 1
  // digits.
  ASSERT_EQ(Api().DialWithCPA(&owner_, kLine, std::string(200, '9').c_str(), &result, &reason), 0u);
  EXPECT_EQ(result, 6);
  EXPECT_EQ(StatusWord(kLine, "calling"), std::string(32, '3'));
  EXPECT_EQ(StatusWord(kLine, "called"), std::string(CC_NUMBER_BUFFER - 1, '9'));
}

TEST_F(DialogicIsdn, DialWithCpaMapsEveryOutcome) {
  Assign(owner_, kLine);
  const qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  struct Case {
    const char* outcome;
    short result, reason;
    bool connected;
  };
  // cause=18 maps the same as noanswer, and cause=34 gives result and reason 0; only the connected
  // outcome leaves a call handle.
  const Case cases[] = {
      {"connected", 2, 4, true}, {"busy", 6, 5, false},      {"noanswer", 5, 5, false},
      {"cause=18", 5, 5, false}, {"cause=34", 0, 0, false}, {"fail", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    ASSERT_EQ(FarEnd("OUTCOME " + std::to_string(kLine) + " " + c.outcome + " delay=200"), "OK");
    short result = -1, reason = -1;
    ASSERT_EQ(Api().DialWithCPA(&owner_, kLine, "5550199", &result, &reason), 0u);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(StatusWord(kLine, "called"), "5550199");
    EXPECT_EQ(StatusWord(kLine, "type"), "NAT_NUMBER");
    EXPECT_EQ(StatusWord(kLine, "plan"), "TELEPHONY_NUMB_PLAN");
    EXPECT_EQ(ch.hCall != 0, c.connected);
    // Going on hook after each outcome returns the line to idle, so the next case dials from a
    // clean state.
    ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
    EXPECT_EQ(ch.hCall, 0);
    EXPECT_EQ(StatusWord(kLine, "call"), "idle");
  }
  // The number type and the calling number come from the call-setup block.
  auto* block = reinterpret_cast<MAKECALL_BLK*>(qrvlx::Chan(kLine)->MakeCallBlock);
  // With the block's number type set to 1, the far end reports INTL_NUMBER in place of the default
  // NAT_NUMBER.
  block->destination_number_type = 1;
  std::strcpy(block->origination_phone_number, "5550100");
  ASSERT_EQ(FarEnd("OUTCOME " + std::to_string(kLine) + " busy delay=100"), "OK");
  short result = -1, reason = -1;
  ASSERT_EQ(Api().DialWithCPA(&owner_, kLine, "5550199", &result, &reason), 0u);
  EXPECT_EQ(StatusWord(kLine, "type"), "INTL_NUMBER");
  EXPECT_EQ(StatusWord(kLine, "calling"), "5550100");
  EXPECT_TRUE(owner_.errors.empty()) << owner_.errors.front().second;
}

TEST_F(DialogicIsdn, NoAnswerTimeOutDropsTheCallAndZeroStartsNoThread) {
  StartLog("[Control]\nLogStartup=No\n");
  Assign(owner_, kLine);
  qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  struct Case {
    int noanswer;
    const char* outcome;
    short result;
    const char* log;  // expected in the log, or nullptr: no time-out thread
  };
  const Case cases[] = {
      {30, "never", 1, "Starting Timeout Thread for cc_MakeCall, time = 500ms"},
      {0, "busy", 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noanswer);
    // Only the part of the log written during this case is searched, starting from the size the
    // log had before the dial.
    const std::size_t log_before = LogText().size();
    // With ca_noanswer 30 the log names a 500 ms time-out; with 0, no time-out thread starts at
    // all.
    ch.CpaParms.ca_noanswer = static_cast<unsigned short>(c.noanswer);
    // "never" gives an answer that does not come, so in the first case only the time-out can end
    // the dial.
    ASSERT_EQ(FarEnd("OUTCOME " + std::to_string(kLine) + " " + c.outcome + " delay=100"), "OK");
    short result = -1, reason = -1;
    ASSERT_EQ(Api().DialWithCPA(&owner_, kLine, "5550199", &result, &reason), 0u);
    EXPECT_EQ(result, c.result);
    const std::string log = LogText().substr(log_before);
    if (c.log != nullptr) {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      // The time-out dropped the call: the far end heard normal clearing.
      EXPECT_EQ(StatusWord(kLine, "cause"), "16");
    } else {
      EXPECT_EQ(log.find("Starting Timeout Thread"), std::string::npos) << log;
    }
    EXPECT_EQ(ch.hCall, 0);
    // In every case, the call handle and the time-out thread are gone by the time the dial
    // returns.
    EXPECT_EQ(ch.MakeCallThread, nullptr);
    EXPECT_EQ(StatusWord(kLine, "call"), "idle");
  }
  // A call that connects before its time-out keeps it from firing.
  ch.CpaParms.ca_noanswer = 3000;
  // A long time-out with a quick connect: the thread is ended rather than fired, and the call
  // stays up.
  ASSERT_EQ(FarEnd("OUTCOME " + std::to_string(kLine) + " connected delay=100"), "OK");
  short result = -1, reason = -1;
  ASSERT_EQ(Api().DialWithCPA(&owner_, kLine, "5550199", &result, &reason), 0u);
  EXPECT_EQ(result, 2);
  EXPECT_NE(LogText().find("Termination of  Timeout Thread("), std::string::npos);
  EXPECT_EQ(StatusWord(kLine, "call"), "connected");
  EXPECT_TRUE(owner_.errors.empty()) << owner_.errors.front().second;
}

TEST_F(DialogicIsdn, HangUpInEveryCallStateLeavesTheLineReady) {
  Assign(owner_, kLine);
  qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  const std::string line = std::to_string(kLine);
  // Each case brings the call to a state, then the far end hangs up.
  struct Case {
    const char* state;
    // Captureless lambdas convert to this function pointer; the fixture is passed in so they can
    // reach its members.
    void (*reach)(DialogicIsdn&, const std::string&);
  };
  const Case cases[] = {
      {"offered", [](DialogicIsdn& t, const std::string&) { t.Offer(); }},
      {"accepted",
       [](DialogicIsdn& t, const std::string&) {
         t.Offer();
         ASSERT_EQ(t.Api().AcceptCall(&t.owner_, kLine), 0u);
       }},
      {"connected",
       [](DialogicIsdn& t, const std::string&) {
         t.Offer();
         ASSERT_EQ(t.Api().SetHookState(&t.owner_, kLine, 1), 0u);
       }},
      {"placing",
       [](DialogicIsdn& t, const std::string& l) {
         // The far end hangs up while the call is placed: only the wait ends.
         ASSERT_EQ(FarEnd("OUTCOME " + l + " never"), "OK");
         ASSERT_EQ(FarEnd("HANGUP " + l + " cause=21 after=300"), "OK");
         short result = -1, reason = -1;
         const std::size_t events = t.owner_.events.size();
         ASSERT_EQ(t.Api().DialWithCPA(&t.owner_, kLine, "123", &result, &reason), 0u);
         EXPECT_EQ(result, 0);
         // No event fires and HangupDetected stays 0: the hang-up only ends the dial's wait, with
         // result 0.
         EXPECT_EQ(t.owner_.events.size(), events);
         EXPECT_EQ(qrvlx::Chan(kLine)->HangupDetected.Load(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.reach(*this, line);
    // The far end hangs up only when the reached state holds a call handle, and CallerHangUp must
    // then follow.
    if (ch.hCall != 0) {
      const std::size_t events = owner_.events.size();
      ASSERT_EQ(FarEnd("HANGUP " + line), "OK");
      ASSERT_TRUE(WaitForEvents(owner_, events + 1));
      EXPECT_EQ(owner_.events.back(), "CallerHangUp");
    }
    EXPECT_EQ(ch.hCall, 0);
    EXPECT_EQ(ch.hCallOffered, 0);
    EXPECT_EQ(StatusWord(kLine, "call"), "idle");
    // Each case ends by showing the line can be used again: on hook, a new offer, an answer, and
    // back on hook to idle.
    ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
    // Ready: the next call is offered and answered.
    Offer();
    ASSERT_EQ(Api().SetHookState(&owner_, kLine, 1), 0u);
    EXPECT_EQ(StatusWord(kLine, "call"), "connected");
    ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
    EXPECT_EQ(StatusWord(kLine, "call"), "idle");
  }
  EXPECT_TRUE(owner_.errors.empty()) << owner_.errors.front().second;
}

TEST_F(DialogicIsdn, AutoAcceptRefusedByTheProtocolAnnouncesNothing) {
  StartLog("[Control]\nLogStartup=No\n");
  // Auto accept is turned on before the line is assigned; TearDown turns it off again.
  g_IsdnAutoAccept = true;
  Assign(owner_, kLine);
  qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  // The Telephony event tells that the handler has run.
  ch.TelephonyEventsEnabled = 1;
  // The far end is told to refuse the accept before the call rings.
  ASSERT_EQ(FarEnd("ACCEPT " + std::to_string(kLine) + " unsupported"), "OK");
  ASSERT_EQ(FarEnd("RING " + std::to_string(kLine) + " ani=1"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 1));
  // The only event is the Telephony one, with the call handle as both data values; no IncomingCall
  // is fired.
  EXPECT_EQ(owner_.events, (std::vector<std::string>{"Telephony 2084 " + std::to_string(ch.hCall) + " " +
                                                      std::to_string(ch.hCall)}));
  const std::string log = LogText();
  // The log holds the refusal's cause value for the line's ISDN device, followed by the text
  // saying the protocol does not support the accept.
  EXPECT_NE(log.find("cc_AcceptCall()  cc_CauseValue(" + std::to_string(ch.ISDNDevice) + ")=0xaa"), std::string::npos)
      << log;
  EXPECT_NE(log.find("cc_AcceptCall() is not supported by this ISDN Protocol."), std::string::npos);

  // A protocol that accepts: the call is accepted and announced.
  ch.TelephonyEventsEnabled = 0;
  // With Telephony events off again, the line goes on hook and the far end is set to accept, so
  // the next offer records IncomingCall.
  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
  ASSERT_EQ(FarEnd("ACCEPT " + std::to_string(kLine) + " supported"), "OK");
  Offer();
  EXPECT_EQ(StatusWord(kLine, "call"), "accepted");
}

TEST_F(DialogicIsdn, ProtocolTraceRecordsTheCallUntilAnIsdnLineIsUnassigned) {
  // Forced logging is on for this test only; TearDown puts LogForce back to 0.
  StartLog("[Control]\nLogStartup=No\nLogForce=Yes\n");
  Owner second;
  Assign(owner_, kLine);
  // A second ISDN line, on the next time slot, is assigned to another owner so that unassigning it
  // can be tested.
  Assign(second, kLine + 1);
  Offer("ani=5551234 dnis=100");
  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 1), 0u);
  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
  const auto trace_path = platform::MachineRoot() / "ISDN.LOG";
  const std::string trace = ReadText(trace_path);
  // The arrows give direction: '<-' marks messages from the far end (the offered SETUP, its
  // RELEASE), and '->' marks those sent to it.
  for (const char* message : {"<- SETUP called=100 calling=5551234", "-> CONNECT", "-> DISCONNECT cause=16",
                              "<- RELEASE", "-> RELEASE COMPLETE"}) {
    SCOPED_TRACE(message);
    EXPECT_NE(trace.find(message), std::string::npos) << trace;
  }
  // Unassigning the other line stops the trace for both.
  ASSERT_EQ(qrvlx::Chan(kLine + 1)->DxApi.UnAssign(&second, kLine + 1), 0u);
  // The trace file is compared whole, so any line the new call wrote would fail the check.
  Offer();
  EXPECT_EQ(ReadText(trace_path), trace);
}

TEST_F(DialogicIsdn, IsdnOperationsOnAnAnalogLineReportTheirTexts) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  const qrvlx::DxApi& api = qrvlx::Chan(1)->DxApi;
  struct Case {
    const char* method;
    qrvlx::Status (*call)(const qrvlx::DxApi&, Owner&);
  };
  const Case cases[] = {
      {"AcceptCall", [](const qrvlx::DxApi& a, Owner& o) { return a.AcceptCall(&o, 1); }},
      {"RejectCall", [](const qrvlx::DxApi& a, Owner& o) { return a.RejectCall(&o, 1); }},
      {"Restart", [](const qrvlx::DxApi& a, Owner& o) { return a.Restart(&o, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    owner_.errors.clear();
    // On an analog line, each ISDN-only method returns 20063 and records exactly one error.
    EXPECT_EQ(c.call(api, owner_), 20063u);
    ASSERT_EQ(owner_.errors.size(), 1u);
    // The message has one space before "can only" after AcceptCall, and two after the other method
    // names.
    const std::string gap = std::string(c.method) == "AcceptCall" ? " " : "  ";
    EXPECT_EQ(owner_.errors[0].second,
              "PhoneLine 1 is not an ISDN device. The " + std::string(c.method) + "() method" + gap +
                  "can only be used with ISDN devices. Please check the [Devices] section in your QRVLX.INI file.  "
                  "Net=2 Bus=" + std::to_string(config::BUS_SC));
  }
}

TEST_F(DialogicIsdn, RejectAndRestartEndTheOfferedCall) {
  Assign(owner_, kLine);
  const qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  Offer();
  // Rejecting the offered call leaves no call handle, and the far end reports cause 16.
  ASSERT_EQ(Api().RejectCall(&owner_, kLine), 0u);
  EXPECT_EQ(ch.hCall, 0);
  EXPECT_EQ(StatusWord(kLine, "cause"), "16");
  Offer();
  // Restart ends an offered call as well and returns the line to idle.
  ASSERT_EQ(Api().Restart(&owner_, kLine), 0u);
  EXPECT_EQ(ch.hCall, 0);
  EXPECT_EQ(StatusWord(kLine, "call"), "idle");
  Offer();  // the restart waits for calls again
  EXPECT_TRUE(owner_.errors.empty()) << owner_.errors.front().second;
}

TEST_F(DialogicIsdn, ParametersReachTheLineDeviceAndTheCallSetup) {
  Assign(owner_, kLine);
  // Line-device parameters: set, read back, and held by the time slot as 32-bit values.
  struct LineDeviceCase {
    long id;
    const char* number;
    long value;
  };
  // Each API id maps to one time-slot parameter number; the values include a negative, 0x12345678
  // and numbers above 16 bits, so all 32 bits must survive.
  const LineDeviceCase line_cases[] = {
      {110, "0x403", 7},       {112, "0x404", -3},      {113, "0x405", 0x12345678}, {114, "0x7003", 1},
      {115, "0x7004", 65536},  {116, "0x6C03", 2},      {117, "0x6C04", 3},         {118, "0x6C05", 4},
      {119, "0x6C06", 100000},
  };
  for (const LineDeviceCase& c : line_cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Api().SetNumericParameter(&owner_, kLine, c.id, c.value), 0u);
    long read = 0;
    ASSERT_EQ(Api().GetNumericParameter(&owner_, kLine, c.id, &read), 0u);
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(FarEnd(std::string("PARM dtiB1T1 ") + c.number), "OK " + std::to_string(c.value));
  }
  // Call-setup fields reach the far end with the next call; a number text keeps 31
  // characters of 40.
  const std::string sub40 = "1234567890123456789012345678901234567890";
  // Number type 4 set here shows up at the far end as LOC_NUMBER.
  ASSERT_EQ(Api().SetNumericParameter(&owner_, kLine, 235, 4), 0u);
  ASSERT_EQ(Api().SetStringParameter(&owner_, kLine, 245, sub40.c_str()), 0u);
  ASSERT_EQ(Api().SetStringParameter(&owner_, kLine, 246, "5550123"), 0u);
  std::string text;
  ASSERT_EQ(Api().GetStringParameter(&owner_, kLine, 245, &text), 0u);
  EXPECT_EQ(text, sub40.substr(0, 31));
  ASSERT_EQ(FarEnd("OUTCOME " + std::to_string(kLine) + " connected delay=100"), "OK");
  short result = -1, reason = -1;
  ASSERT_EQ(Api().DialWithCPA(&owner_, kLine, "5550199", &result, &reason), 0u);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(StatusWord(kLine, "type"), "LOC_NUMBER");
  EXPECT_EQ(StatusWord(kLine, "calling"), "5550123");
  EXPECT_EQ(StatusWord(kLine, "calledsub"), sub40.substr(0, 31));
  ASSERT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
  EXPECT_TRUE(owner_.errors.empty()) << owner_.errors.front().second;
}

TEST_F(DialogicIsdn, EventsOfALineDeviceNoLineOwnsAreLoggedAndIgnored) {
  StartLog("[Control]\nLogStartup=No\n");
  Assign(owner_, kLine);
  // A line device of the third time slot, with the handler but no line of its own.
  LINEDEV stray = 0;
  ASSERT_EQ(cc_Open(&stray, "dtiB1T3", 0), 0);
  ASSERT_EQ(sr_enbhdlr(static_cast<int>(stray), EV_ANYEVT, dialogic::ISDNEventHandler), 0);
  CRN none = 0;
  // The stray device waits for calls asynchronously, so the far end's RING reaches the shared
  // handler.
  ASSERT_EQ(cc_WaitCall(stray, &none, nullptr, 0, EV_ASYNC), 0);
  ASSERT_EQ(FarEnd("RING dtiB1T3"), "OK");
  // The owned line's call comes after the stray one: by then the stray was handled.
  Offer();
  // The event code is printed in lower-case hex without padding, as %x gives it.
  const std::string expected = "@X ISDN Event=0x" + [] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", CCEV_OFFERED);
    return std::string(hex);
  }() + " dev=" + std::to_string(stray) + " doesn't match any known Channel device.";
  const std::string log = LogText();
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_NE(log.find("ISDN Event ignored!"), std::string::npos);
  // The handler comes off before the stray device is closed, the reverse of the order in which
  // they were set up.
  sr_dishdlr(static_cast<int>(stray), EV_ANYEVT, dialogic::ISDNEventHandler);
  cc_Close(stray);
}

}  // namespace
}  // namespace dialogic_test
