// The call-control, bit-mask, SC bus and wave-device methods of the line control on a
// board line, without a line and on the sound card: what each answers, with which
// text and log lines, and which checks stop a call before the line's back end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "channels/dxapi.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/wave_reservation.h"
#include "linectl_fixture.h"
#include "platform/control/container.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace {

using platform::Variant;

constexpr std::int16_t kSoundCard = 9999;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CallControl : public ::testing::Test {
 protected:
  void SetUp() override {
    linectl_test::FarEnd("RESET");
    // SC bus calls are open to the application only without automatic routing.
    std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << "[Control]\nAutoRoute=No\n";
    qrvlx::RegisterQrvlxControl();
    board_ = Place("Board", 1);
    noLine_ = Place("NoLine", 0);
  }
  void TearDown() override { std::filesystem::remove(platform::WindowsDirectory() / "qrvlx.ini"); }

  platform::Control* Place(const std::string& name, std::int16_t line) { return linectl_test::PlaceLine(form_, name, line); }

  // Calls a method; the error number (0 for success) and its text.
  static int Run(platform::Control* c, const std::string& method, std::vector<Variant> args,
                 std::string* text = nullptr, Variant* result = nullptr) {
    auto r = c->Call(method, std::move(args));
    if (r) {
      if (result != nullptr) *result = *r;
      return 0;
    }
    if (text != nullptr) *text = r.error().description;
    return static_cast<int>(static_cast<std::uint32_t>(r.error().scode) & 0xFFFF);
  }

  linectl_test::Environment env_;
  platform::Container form_{true};
  platform::Control* board_ = nullptr;
  platform::Control* noLine_ = nullptr;
};

TEST_F(CallControl, EachLineKindAnswersWithItsBackEnd) {
  enum class Answer { kNotSupported, kNotAssigned, kNotSimulated };
  struct Method {
    const char* name;
    std::vector<Variant> args;
    const char* firstLine;  // the name of the first log line
    int boardError = 20074;  // a board line's answer: the filler, or the ISDN methods' own
  };
  const Variant number("5551234");
  const Method methods[] = {
      {"Hold", {}, "Hold"},
      {"Unhold", {}, "Unhold"},
      {"SwapHold", {}, "SwapHold"},
      {"SecureCall", {}, "SecureCall"},
      // An analog board line is not ISDN; AcceptCall wants its VOX first, and without
      // automatic routing it has none.
      {"AcceptCall", {}, "AccecptCall", 20131},
      {"RejectCall", {}, "RejectCall", 20063},
      {"Park", {number}, "Park"},
      {"Unpark", {number}, "Unpark"},
      {"BlindTransfer", {number}, "BlindTransfer"},
      {"Transfer", {number}, "Transfer"},
      {"Forward", {number}, "Forward"},
      {"Redirect", {number}, "Redirect"},
      {"AddToConference", {number}, "AddToConference"},
      {"Pickup", {number}, "Pickup"},
  };
  struct Line {
    const char* name;
    std::function<platform::Control*()> control;
    Answer answer;
  };
  const Line lines[] = {
      {"board line", [&] { return board_; }, Answer::kNotSupported},
      {"no line", [&] { return noLine_; }, Answer::kNotAssigned},
      // The sound card's control takes the record of controls without a line, so it
      // comes last.
      {"sound card", [&] { return Place("SoundCard", kSoundCard); }, Answer::kNotSimulated},
  };
  for (const Line& l : lines) {
    platform::Control* control = l.control();
    for (const Method& m : methods) {
      SCOPED_TRACE(std::string(l.name) + " " + m.name);
      linectl_test::LogCapture log;
      std::string text;
      const int error = Run(control, m.name, m.args, &text);
      const auto logged = log.Lines();
      EXPECT_TRUE(Has(logged, std::string("@M Method:") + m.firstLine + "()\n"));
      if (l.answer == Answer::kNotSupported && m.boardError != 20074) {
        EXPECT_EQ(error, m.boardError) << text;
        EXPECT_TRUE(Has(logged, std::string("@M Method:") + m.name + "() Returns " + std::to_string(m.boardError) + "\n"));
      } else if (l.answer == Answer::kNotSimulated) {
        EXPECT_EQ(error, 0) << text;
        EXPECT_TRUE(Has(logged, qrvlx::kNotSimulatedText));
        EXPECT_TRUE(Has(logged, std::string("@M Method:") + m.name + "() Returns 0\n"));
      } else {
        EXPECT_EQ(error, 20074);
        EXPECT_EQ(text, l.answer == Answer::kNotSupported ? qrvlx::kNotSupportedText : qrvlx::kNotAssignedText);
        EXPECT_TRUE(Has(logged, std::string("@M Method:") + m.name + "() Returns 20074\n"));
      }
      EXPECT_EQ(Has(logged, "@M     PhoneNumber:\"5551234\"\n"), !m.args.empty());
    }
  }
}

TEST_F(CallControl, ResultLinesAndConnectionLine) {
  // Park, Transfer and AddToConference log what they hand back even when it failed.
  for (const auto& [method, line] : {std::pair{"Park", "@M    ParkLocation:\"\"\n"},
                                     std::pair{"Transfer", "@M     DialResult :0\n"},
                                     std::pair{"AddToConference", "@M     DialResult :0\n"}}) {
    SCOPED_TRACE(method);
    linectl_test::LogCapture log;
    EXPECT_EQ(Run(board_, method, {Variant("7")}), 20074);
    EXPECT_TRUE(Has(log.Lines(), line));
  }
  // ConnectCallers keeps its argument in ConnectionLine before the line's back end
  // answers (line 7 has no interface on the bus), so DisconnectCallers finds it.
  linectl_test::LogCapture log;
  EXPECT_EQ(Run(board_, "ConnectCallers", {Variant(std::int16_t{7})}), 20103);
  EXPECT_EQ(*board_->GetProperty("ConnectionLine")->ToShort(), 7);
  EXPECT_TRUE(Has(log.Lines(), "@M  ConnectionLine:7\n"));
}

TEST_F(CallControl, InvalidBitMasksAreRaisedBeforeTheOperation) {
  struct Case {
    const char* method;
    std::vector<Variant> masks;
    int error;
    const char* text;
    std::vector<const char*> logged;
  };
  const auto m = [](std::int32_t v) { return Variant(v); };
  const Case cases[] = {
      {"EnableBits", {m(0x2000)}, 20118, "0x00002000 is not a valid Bit Mask.", {"@M     BitMask    :0x00002000\n"}},
      {"DisableBits", {m(0x1110 | 0x2)}, 20118, "0x00001112 is not a valid Bit Mask.", {}},
      {"SetBits", {m(-1)}, 20118, "0xffffffff is not a valid Bit Mask.", {}},
      {"SetOnHookBits", {m(0x10000)}, 20118, "0x00010000 is not a valid Bit Mask.", {}},
      {"SetOffHookBits", {m(0x8)}, 20118, "0x00000008 is not a valid Bit Mask.", {}},
      {"SetHangupBits", {m(0x2000), m(0)}, 20118, "0x00002000 is not a valid Bit On Mask.",
       {"@M     BitMask On :0x00002000\n", "@M     BitMask Off:0x00000000\n"}},
      {"SetRingBits", {m(0x1000), m(0x0200)}, 20118, "0x00000200 is not a valid Bit Off Mask.", {}},
      {"SetBitTransitionEvents", {m(0x3), m(0x3)}, 20118, "0x00000003 is not a valid Bit On Mask.", {}},
      // Valid masks reach the line's back end: an analog line has no signalling bits.
      {"EnableBits", {m(0x1111)}, 20127,
       "EnableBits:The board installed / configured on line 1 does not support bit operations",
       {"@M     BitMask    :0x00001111\n"}},
      {"SetHangupBits", {m(0x1000), m(0x0001)}, 20127,
       "SetHangUpBits:The board installed / configured on line 1 does not support bit operations", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.masks[0].Describe());
    linectl_test::LogCapture log;
    std::string text;
    EXPECT_EQ(Run(board_, c.method, c.masks, &text), c.error);
    EXPECT_EQ(text, c.text);
    const auto logged = log.Lines();
    for (const char* l : c.logged) {
      EXPECT_TRUE(Has(logged, l)) << l;
    }
    // A refused mask never reaches the operation, whose refusal would be logged too.
    if (c.error == 20118) {
      EXPECT_FALSE(Has(logged, "@F Error #20074 "));
      EXPECT_FALSE(Has(logged, std::string("@M Method:") + c.method + "() Returns\n"));
    } else {
      EXPECT_TRUE(Has(logged, std::string("@M Method:") + c.method + "() Returns\n"));
    }
  }
}

TEST_F(CallControl, ScBusArgumentsAreCheckedBeforeTheRouting) {
  struct Case {
    const char* method;
    std::vector<Variant> args;
    int error;
    const char* text;  // the error's text
    long result;       // the method's result
  };
  const auto n = [](std::int32_t v) { return Variant(v); };
  // The simulated analog channels transmit in channel order, voice then front end:
  // VOX 2 on slot 2, line 1's front end on slot 1.
  const Case cases[] = {
      {"SC_GetTransmitTrunk", {n(0)}, 20126, "Zero is not a valid trunk for SC_GetTransmitTrunk (Trunk=0).", -1},
      {"SC_ListenTrunk", {n(5), n(0)}, 20126, "Zero is not a valid trunk for SC_ListenTrunk (Slot=5, Trunk=0).", -1},
      {"SC_UnlistenTrunk", {n(0)}, 20126, "Zero is not a valid trunk for SC_UnlistenTrunk (Trunk=0).", -1},
      {"SC_AssignVox", {n(0)}, 20132, "Attempt to Assign a VOX 0 <= 0\n", -1},
      {"SC_AssignVox", {}, 20132, "Attempt to Assign a VOX 0 <= 0\n", -1},
      {"SC_AssignVox", {n(-3)}, 20132, "Attempt to Assign a VOX -3 <= 0\n", -1},
      {"SC_AssignVox", {n(5)}, 20132, "Attempt to Assign VOX 5 when only 4 channels exist.", -1},
      // A slot no device transmits on is refused by the board.
      {"SC_ListenTrunk", {n(999), n(2)}, 20126, "SC_ListenTrunk (Slot=999, Trunk=2) has reported an error.", -1},
      {"SC_ListenVox", {n(-7), n(3)}, 20126, "SC_ListenVox (Slot=-7, Vox=3) has reported an error.", -1},
      // Valid arguments (a left-out trunk is the control's line) reach the routing.
      {"SC_GetTransmitTrunk", {}, 0, "", 1},
      {"SC_GetTransmitVox", {n(2)}, 0, "", 2},
      {"SC_ListenTrunk", {n(5), n(2)}, 0, "", 0},
      {"SC_ListenVox", {n(5)}, 0, "", 0},
      {"SC_UnlistenVox", {}, 0, "", 0},
      {"SC_UnlistenTrunk", {}, 0, "", 0},
      {"SC_AssignVox", {n(4)}, 0, "", 4},
      {"SC_UnassignVox", {}, 0, "", 0},
      {"SC_UnassignVox", {}, 0, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + (c.args.empty() ? "()" : c.args.back().Describe()));
    linectl_test::LogCapture log;
    std::string text;
    Variant result;
    EXPECT_EQ(Run(board_, c.method, c.args, &text, &result), c.error);
    EXPECT_EQ(text, c.text);
    if (c.error == 0) {
      EXPECT_EQ(result.ToLong().value_or(-99), c.result);
    }
    // The last line is logged with the error result too.
    EXPECT_TRUE(Has(log.Lines(), std::string("@M Method:") + c.method + "() Returns " + std::to_string(c.result) + "\n"));
  }
}

TEST_F(CallControl, RecordCallersTakesItsTimeSlotsAsAnIntegerArray) {
  const std::string file = (std::filesystem::path(::testing::TempDir()) / "both.vox").string();
  const Variant stop("#");
  struct Case {
    const char* name;
    Variant slots;
    std::vector<std::string> logged;
    int error;
  };
  const Case cases[] = {
      {"two slots", Variant(std::vector<std::int32_t>{5, 6}),
       {"@M     TimeSlot       : 5\n", "@M     TimeSlot       : 6\n"}, 20131},
      {"one number", Variant(std::int32_t{9}), {"@M     TimeSlot       : 9\n"}, 20131},
      {"text", Variant("5,6"), {}, 20022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linectl_test::LogCapture log;
    std::string text;
    // Without automatic routing the line has no voice channel: the board refuses the
    // recording after the arguments are logged.
    EXPECT_EQ(Run(board_, "RecordCallers",
                  {c.slots, Variant(file), Variant(std::int16_t{1}), Variant(std::int16_t{0}), Variant(std::int16_t{2}),
                   stop, Variant(std::int16_t{0})},
                  &text),
              c.error)
        << text;
    const auto logged = log.Lines();
    for (const std::string& l : c.logged) {
      EXPECT_TRUE(Has(logged, l)) << l;
    }
    if (c.error == 20131) {
      EXPECT_TRUE(Has(logged, "@M     PhoneLineFrom  :1\n"));
      EXPECT_TRUE(Has(logged, "@M     StopTones      :#\n"));
      EXPECT_TRUE(Has(logged, "@M     StopToneSelect :2\n"));
    }
  }
}

// Reserves wave device 3 the way a control of another process does, reports through
// `ready` and holds it until `release` closes.
QRVLX_CHILD(reserve_wave_device) {
  const int ready = std::stoi(args.at(0));
  const int release = std::stoi(args.at(1));
  qrvlx::WaveReservation device;
  const char status = device.Take(3) == qrvlx::WaveReservation::Outcome::kTaken ? 'R' : 'F';
  if (write(ready, &status, 1) != 1) return 3;
  char byte = 0;
  (void)read(release, &byte, 1);  // returns at end of file
  return status == 'R' ? 0 : 1;
}

TEST_F(CallControl, AWaveDeviceReservedByAnotherProcessIsRefused) {
  // Only the child's ends survive its exec, so closing ours is its end of file.
  int ready[2], release[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(ready[1], F_SETFD, 0), 0);
  ASSERT_EQ(fcntl(release[0], F_SETFD, 0), 0);
  const pid_t child =
      testing_support::SpawnChild("reserve_wave_device", {std::to_string(ready[1]), std::to_string(release[0])});
  close(ready[1]);
  close(release[0]);
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  ASSERT_EQ(status, 'R');

  linectl_test::LogCapture log;
  std::string text;
  EXPECT_EQ(Run(board_, "ReserveWaveDevice", {Variant(std::int16_t{3})}, &text), 20072);
  EXPECT_EQ(text, "Another Quorvel already has WaveID 3 (Quorvel Wave Mutex ID=3) assigned.");
  const auto logged = log.Lines();
  EXPECT_TRUE(Has(logged, "@M Method:ReserveWaveDevice(3)\n"));
  EXPECT_TRUE(Has(logged, "@M Method:ReserveWaveDevice() Returns\n"));
  // Another id is free.
  EXPECT_EQ(Run(board_, "ReserveWaveDevice", {Variant(std::int16_t{4})}), 0);

  close(release[1]);
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  close(ready[0]);
  // Given back when its holder went: ours now, and held against a second control.
  EXPECT_EQ(Run(board_, "ReserveWaveDevice", {Variant(std::int16_t{3})}), 0);
  EXPECT_EQ(Run(noLine_, "ReserveWaveDevice", {Variant(std::int16_t{3})}), 20072);
  // Releasing gives the id back and ends what the sound card plays or records.
  EXPECT_EQ(Run(board_, "ReleaseWaveDevice", {}), 0);
  EXPECT_EQ(Run(noLine_, "ReserveWaveDevice", {Variant(std::int16_t{3})}), 0);
}

}  // namespace
