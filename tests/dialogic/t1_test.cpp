// T1/E1 lines on the simulated boards: ring and hang-up by signalling bits, the hook by
// transmitted bits, the bit operations against what the far end sees, and the wink.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "channels/dxapi.h"
#include "channels/file_layer.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/signal_bits.h"
#include "dialogic_fixture.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace dialogic_test {
namespace {

constexpr int kT1Lines = 10;
constexpr int kFirstT1Line = 5;  // lines 5..14: dtiB1T1..T10 with dxxxB2C1..C10
constexpr int kIsdnLine = 15;    // line 15: dtiB2T1 on an ISDN board

class DialogicT1 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ini must exist before StartLines reads the board layout: Voice1 has 4 analog channels,
    // Voice2 has 10 non-analog ones, DTI1 has 10 T1 time slots and DTI2 has 2 ISDN slots.
    ini_ = platform::WindowsDirectory() / "dialogic.ini";
    std::filesystem::create_directories(ini_.parent_path());
    std::ofstream(ini_) << "[Voice1]\nChannels=4\nAnalog=1\n[Voice2]\nChannels=10\nAnalog=0\n"
                           "[DTI1]\nTimeSlots=10\nMode=T1\n[DTI2]\nTimeSlots=2\nMode=ISDN\n";
    StartLines();
    ASSERT_EQ(FarEnd("SCALE 200"), "OK 200");
    ASSERT_TRUE(MapTrunkLines(kFirstT1Line, kFirstT1Line + kT1Lines - 1, "dtiB1", config::DEV_DTI));
    // The ISDN line's own entry; its voice channel is the resource board's, as above.
    config::DeviceEntry isdn;
    isdn.Type = config::DEV_ISDN;
    isdn.FirstLine = isdn.LastLine = kIsdnLine;
    isdn.FirstChannel = 5;
    isdn.Bus = config::BUS_SC;
    config::SetDeviceName(isdn, "dtiB2");
    ASSERT_TRUE(config::TheDeviceMap().Add(isdn));
  }
  void TearDown() override {
    // Unassigns each T1 line, whether or not a test assigned it, before the far end is reset and
    // the lines are stopped.
    for (int line = kFirstT1Line; line < kFirstT1Line + kT1Lines; ++line) qrvlx::Chan(line)->DxApi.UnAssign(&owner_, line);
    std::filesystem::remove(ini_);
    FarEnd("RESET");
    StopLines();
  }
  // Tests call through the table registered under kWin32ApiName, not through a channel's own DxApi
  // member.
  static const qrvlx::DxApi& Win32() { return qrvlx::GetDxApiTable(qrvlx::kWin32ApiName); }
  // The value of one key of the far end's STATUS reply.
  static std::string StatusOf(const std::string& line, const std::string& key) {
    // Splits the reply on whitespace and returns what follows "key=" in the first word that starts
    // with it, or "" if no word matches; for example, the word "tx=1010" with key "tx" gives
    // "1010".
    std::istringstream words(FarEnd("STATUS " + line));
    for (std::string word; words >> word;)
      if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return "";
  }
  static std::string CaptureLog(const std::string& line) {
    // The log lives in the directory the far end reports as "dir"; if the file cannot be opened,
    // the stream yields nothing and the result is an empty string.
    std::ifstream in(std::filesystem::path(StatusOf(line, "dir")) / "capture.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path ini_;
  Owner owner_;
};

TEST_F(DialogicT1, RingAndHangUpByBits) {
  // If the assign fails, the message shows the last error text recorded on the owner.
  ASSERT_EQ(AssignLine(owner_, 5), 0u) << (owner_.errors.empty() ? "" : owner_.errors.back().second);
  const qrvlx::ScChan& ch = *qrvlx::Chan(5);
  // A T1 time slot gets DTI and voice devices but leaves LSIDevice at 0.
  EXPECT_NE(ch.DTIDevice, 0);
  EXPECT_NE(ch.VoiceDevice, 0);
  EXPECT_EQ(ch.LSIDevice, 0);

  // A far-end ring must post IncomingCall as the owner's first event.
  ASSERT_EQ(FarEnd("RING 5"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 1));
  EXPECT_EQ(owner_.events[0], "IncomingCall");

  const qrvlx::DxApi& api = ch.DxApi;
  // Setting the hook to 1 takes the line off hook, and GetHookState reads the same value back.
  ASSERT_EQ(api.SetHookState(&owner_, 5, 1), 0u);
  int off = 0;
  ASSERT_EQ(api.GetHookState(&owner_, 5, &off), 0u);
  EXPECT_EQ(off, 1);
  // Rings before answer only concern analog lines.
  EXPECT_EQ(api.SetRingsBeforeAnswer(&owner_, 5, 4), 0u);

  // A hang-up while off hook posts CallerHangUp and sets the channel's HangupDetected flag.
  ASSERT_EQ(FarEnd("HANGUP 5"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.events[1], "CallerHangUp");
  EXPECT_EQ(ch.HangupDetected.Load(), 1);

  ASSERT_EQ(api.SetHookState(&owner_, 5, 0), 0u);
  ASSERT_EQ(api.GetHookState(&owner_, 5, &off), 0u);
  EXPECT_EQ(off, 0);
  // No call in this test records an error, SetRingsBeforeAnswer included.
  EXPECT_TRUE(owner_.errors.empty());
}

// What received bit changes post, by the line's patterns and hook. Each case runs on a
// line of its own; a far-end wink after the changes shows that nothing else was posted.
TEST_F(DialogicT1, SignallingEventsFollowThePatterns) {
  struct Masks {
    // Bit masks with one hex digit per signalling bit: A is 0x1000, B 0x0100, C 0x0010 and D
    // 0x0001.
    long on, off;
  };
  struct Case {
    const char* name;
    // An empty optional leaves that pattern at the line's default.
    std::optional<Masks> transitions, ring, hangup;
    int hook;
    std::vector<const char*> bits;  // received ABCD, in turn
    std::vector<const char*> events;
  };
  // Case "A on and B off in one event" shows how transitions combine: bits 0100 then 1000 turn A
  // on (0x1000 = 4096) and B off (0x0100 = 256), which gives "BitTransition 4096 256".
  const Case cases[] = {
      {"default ring pattern on hook", {}, {}, {}, 0, {"1100"}, {"IncomingCall"}},
      {"default hang-up pattern off hook", {}, {}, {}, 1, {"1100", "0000"}, {"CallerHangUp"}},
      {"off hook a seizure is no ring", {}, {}, {}, 1, {"1100"}, {}},
      {"on hook A and B off is no hang-up", {}, {}, {}, 0, {"1100", "0000"}, {"IncomingCall"}},
      {"transitions of A going on only", Masks{0x1000, 0}, {}, {}, 0, {"1000", "0000", "0100"},
       {"BitTransition 4096 0"}},
      {"A on and B off in one event", Masks{0x1000, 0}, {}, {}, 0, {"0100", "1000"}, {"BitTransition 4096 256"}},
      {"off transitions", Masks{0, 0x0001}, {}, {}, 0, {"0001", "0000"}, {"BitTransition 0 1"}},
      {"empty hang-up pattern: every change in a call", {}, {}, Masks{0, 0}, 1, {"0001"}, {"CallerHangUp"}},
      {"own ring pattern", {}, Masks{0x0001, 0x1000}, {}, 0, {"1000", "0001"}, {"IncomingCall"}},
  };
  int line = kFirstT1Line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh Owner, so its expected events start at index 0.
    Owner owner;
    ASSERT_EQ(AssignLine(owner, line), 0u);
    const qrvlx::DxApi& api = qrvlx::Chan(line)->DxApi;
    if (c.transitions) {
      ASSERT_EQ(api.SetBitTransitionEvents(&owner, line, c.transitions->on, c.transitions->off), 0u);
    }
    if (c.ring) {
      ASSERT_EQ(api.SetRingBits(&owner, line, c.ring->on, c.ring->off), 0u);
    }
    if (c.hangup) {
      ASSERT_EQ(api.SetHangupBits(&owner, line, c.hangup->on, c.hangup->off), 0u);
    }
    // The hook is set after the patterns and before any bits arrive, because the hook decides
    // whether a change counts as a ring or a hang-up.
    ASSERT_EQ(api.SetHookState(&owner, line, c.hook), 0u);
    const std::string slot = std::to_string(line);
    for (std::size_t i = 0; i < c.bits.size(); ++i)
      ASSERT_EQ(FarEnd("BITS " + slot + " " + c.bits[i] + " after=" + std::to_string(100 * i)), "OK");
    // The wink is scheduled after the last bits change, so it must be the last event posted.
    ASSERT_EQ(FarEnd("WINK " + slot + " after=" + std::to_string(100 * c.bits.size())), "OK");
    ASSERT_TRUE(WaitForEvents(owner, c.events.size() + 1));
    // Only the first events.size() events are compared; the cast is needed for iterator
    // arithmetic.
    const std::vector<std::string> seen(owner.events.begin(), owner.events.begin() + static_cast<long>(c.events.size()));
    EXPECT_EQ(seen, std::vector<std::string>(c.events.begin(), c.events.end()));
    // The wink must sit directly after the expected events; any extra event posted by a bits
    // change would take its place.
    EXPECT_EQ(owner.events[c.events.size()], "IncomingWink");
    EXPECT_TRUE(owner.errors.empty());
    ASSERT_EQ(UnAssignLine(owner, line), 0u);
    ++line;
  }
}

TEST_F(DialogicT1, CallerHangingUpStopsAPlay) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u);
  ASSERT_EQ(FarEnd("RING 5"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 1));
  ASSERT_EQ(Win32().SetHookState(&owner_, 5, 1), 0u);
  testing_support::TempDir dir;
  const auto path = dir.path() / "long.vox";
  // Writes 60000 bytes of one repeated value, a file long enough to be still playing when the
  // hang-up arrives.
  std::ofstream(path, std::ios::binary) << std::string(60000, '\x35');
  const long fd = qrvlx::LineFileOpen(5, path.c_str(), qrvlx::kFileRead | qrvlx::kFileShareRead);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  ASSERT_EQ(FarEnd("HANGUP 5 after=1000"), "OK");
  // PlayFile returns 0 even when the hang-up cuts the play short; the outcome has to be read from
  // TermEvent, PlayReachedEnd and IsHangupErrorPending.
  ASSERT_EQ(Win32().PlayFile(&owner_, 5, static_cast<int>(fd), 0, 0, "", 1), 0u);
  EXPECT_EQ(qrvlx::Chan(5)->TermEvent.Load(), qrvlx::kTermPlay);
  EXPECT_EQ(Win32().PlayReachedEnd(&owner_, 5), 0);
  EXPECT_EQ(Win32().IsHangupErrorPending(&owner_, 5), 1);
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  // The hang-up is also posted as an event, after the IncomingCall from the ring.
  EXPECT_EQ(owner_.events[1], "CallerHangUp");
}

// Each step's transmitted bits, as GetTBits reads them and the far end sees them; the
// received bits likewise.
TEST_F(DialogicT1, BitsAgreeWithTheFarEnd) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u);
  const qrvlx::DxApi& api = Win32();
  struct Step {
    const char* name;
    // The bit operations are called as free functions in the dialogic namespace; the read-back
    // goes through the Win32 table.
    qrvlx::Status (*operation)(qrvlx::LineOwner*, int, long);
    long mask;
    long tbits;
    const char* tx;
  };
  // The steps build on each other. SetBits replaces the bits, EnableBits ORs in its mask and
  // DisableBits clears its mask: 0x1010, then 0x1010 | 0x0001 = 0x1011, then 0x1011 with 0x1000
  // cleared = 0x0011.
  const Step steps[] = {
      {"SetBits", dialogic::SetBits, 0x1010, 0x1010, "1010"},
      {"EnableBits", dialogic::EnableBits, 0x0001, 0x1011, "1011"},
      {"DisableBits", dialogic::DisableBits, 0x1000, 0x0011, "0011"},
      {"SetBits none", dialogic::SetBits, 0x0000, 0x0000, "0000"},
      {"SetBits all", dialogic::SetBits, 0x1111, 0x1111, "1111"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.operation(&owner_, 5, s.mask), 0u);
    EXPECT_EQ(api.GetTBits(&owner_, 5), s.tbits);
    EXPECT_EQ(StatusOf("dtiB1T1", "tx"), s.tx);
  }
  // Every change of the received bits is announced: the bits have arrived once it is.
  ASSERT_EQ(api.SetBitTransitionEvents(&owner_, 5, 0x1111, 0x1111), 0u);
  for (const char* rx : {"0110", "1001", "0000"}) {
    SCOPED_TRACE(rx);
    // Waits for one more event than before this change, not a fixed count, since earlier changes
    // already posted events.
    const std::size_t seen = owner_.events.size();
    ASSERT_EQ(FarEnd(std::string("BITS dtiB1T1 ") + rx), "OK");
    ASSERT_TRUE(WaitForEvents(owner_, seen + 1));
    // Parsing the ABCD string as hex gives the mask layout directly: "0110" becomes 0x0110.
    const long expected = std::stol(rx, nullptr, 16);
    EXPECT_EQ(api.GetRBits(&owner_, 5), expected);
    EXPECT_EQ(StatusOf("dtiB1T1", "rx"), rx);
  }
  EXPECT_TRUE(owner_.errors.empty());
}

// Every bit operation names itself on a line that has no signalling bits.
TEST_F(DialogicT1, BitOperationsOnAnAnalogLine) {
  const qrvlx::DxApi& api = Win32();
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers; the setters'
    // results are turned into long through the explicit "-> long".
    long (*call)(const qrvlx::DxApi&, qrvlx::LineOwner*);
  };
  const Case cases[] = {
      {"SetBitTransitionEvents", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.SetBitTransitionEvents(o, 1, 0x1000, 0); }},
      {"EnableBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.EnableBits(o, 1, 0x1000); }},
      {"DisableBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.DisableBits(o, 1, 0x1000); }},
      {"SetBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.SetBits(o, 1, 0x1000); }},
      {"GetTBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) { return a.GetTBits(o, 1); }},
      {"GetRBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) { return a.GetRBits(o, 1); }},
      {"SetHangUpBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.SetHangupBits(o, 1, 0, 0x1100); }},
      {"SetRingBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.SetRingBits(o, 1, 0x1100, 0); }},
      {"SetOnHookBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.SetOnHookBits(o, 1, 0); }},
      {"SetOffHookBits", [](const qrvlx::DxApi& a, qrvlx::LineOwner* o) -> long { return a.SetOffHookBits(o, 1, 0x1100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    const long result = c.call(api, &owner);
    // A case counts as a reader when its name starts with "Get".
    const bool reader = std::string(c.name).rfind("Get", 0) == 0;
    // Readers return 0 and setters return 20127, but every call records the same single error,
    // whose text begins with the case's name.
    EXPECT_EQ(result, reader ? 0 : 20127);
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].first, 20127u);
    EXPECT_EQ(owner.errors[0].second,
              std::string(c.name) + ":The board installed / configured on line 1 does not support bit operations");
  }
}

TEST_F(DialogicT1, WinkOnATimeSlotReturnsAtOnce) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u);
  ASSERT_EQ(Win32().Wink(&owner_, 5), 0u);
  // The wink on a time slot returns at once, and the far end logs it on dtiB1T1.
  EXPECT_NE(CaptureLog("dtiB1T1").find(" wink"), std::string::npos);

  // An ISDN line winks on its time slot too.
  qrvlx::ScChan& isdn = *qrvlx::Chan(kIsdnLine);
  qrvlx::SetDxApi(qrvlx::kWin32ApiName, kIsdnLine);
  isdn.DTIDevice = dt_open("dtiB2T1", 0);
  ASSERT_GT(isdn.DTIDevice, 0);
  EXPECT_EQ(Win32().Wink(&owner_, kIsdnLine), 0u);
  EXPECT_NE(CaptureLog("dtiB2T1").find(" wink"), std::string::npos);
  dt_close(isdn.DTIDevice);

  // A slot that is not open: the mode cannot be set.
  isdn.DTIDevice = 0x7FFF;
  EXPECT_EQ(Win32().Wink(&owner_, kIsdnLine), 20021u);
  ASSERT_FALSE(owner_.errors.empty());
  // Only the prefix is checked, because the text after "=" depends on the runtime's error.
  EXPECT_EQ(owner_.errors.back().second.rfind("Dialogic API error dt_setsidmod(32767, DTM_SIGINS)=", 0), 0u)
      << owner_.errors.back().second;
  // Clears the made-up handle off the channel once the case is done.
  isdn.DTIDevice = 0;
}

TEST_F(DialogicT1, WinkOnAnAnalogLine) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  ASSERT_EQ(Win32().Wink(&owner_, 1), 0u);
  // On an analog line the wink runs on the voice channel and ends with a kTermWink termination.
  EXPECT_EQ(qrvlx::Chan(1)->TermEvent.Load(), qrvlx::kTermWink);
  EXPECT_NE(CaptureLog("1").find(" wink"), std::string::npos);

  // A channel busy with another operation refuses the wink.
  const int vox = qrvlx::Chan(1)->VoiceDevice;
  // An asynchronous wink started directly on the voice device keeps the channel busy, so the API's
  // own wink fails with 20021.
  ASSERT_EQ(dx_wink(vox, EV_ASYNC), 0);
  EXPECT_EQ(Win32().Wink(&owner_, 1), 20021u);
  ASSERT_FALSE(owner_.errors.empty());
  // The text has the call, the runtime error 9, the device's error message and the hint for error
  // 9.
  EXPECT_EQ(owner_.errors.back().second,
            "Dialogic API error dx_wink(" + std::to_string(vox) + ")=9 '" + ATDV_ERRMSGP(vox) +
                "' Voice channel is already busy performing another function (play,record, get-digits etc.).");
  // The pending wink is stopped synchronously before the line is unassigned.
  dx_stopch(vox, EV_SYNC);
  ASSERT_EQ(UnAssignLine(owner_, 1), 0u);
}

}  // namespace
}  // namespace dialogic_test
