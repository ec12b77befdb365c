// The simulator link end to end: a line control in this process, the simulator
// played by a peer process through the platform's window API.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "channels/dxapi.h"
#include "link_fixture.h"
#include "platform/ui/prompter.h"
#include "platform/window/atoms.h"
#include "platform/window/window.h"

namespace simulator_test {

namespace {

namespace fs = std::filesystem;

// Registers the child entry point that StartPeer spawns by the name dialette_peer; its body runs
// RunPeer with the child's arguments.
QRVLX_CHILD(dialette_peer) { return RunPeer(args); }

// Plain substring search, so expected text may be a fragment of a line or include its trailing
// newline.
bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The peer formats the owner with std::to_string, so expected state strings build the handle the
// same way.
std::string Hwnd(platform::HWND h) { return std::to_string(h); }

// The peer starts before the form, so the control finds a running simulator when it is created.
// The values -1 and 0 are the peer's defaults for "never told".
TEST_F(SimulatorLink, DiscoveryAssignmentHookAndReleaseReachTheSimulator) {
  linectl_test::LogCapture log;
  StartPeer();
  StartForm(0);
  EXPECT_TRUE(Logged(log.Lines(), "Quorvl:Dialette running (0x"));
  EXPECT_EQ(Connected(), true);
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=-1;assigned=-1;owner=0");

  ASSERT_TRUE(line_->SetPhoneLine(1).has_value());
  // The owner the peer reports must be the line control's own window, found by its class.
  const platform::HWND window = platform::FindWindow("QrvlxCtrl", nullptr);
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=-1;assigned=1;owner=" + Hwnd(window));
  ASSERT_TRUE(line_->OffHook().has_value());
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=1;assigned=1;owner=" + Hwnd(window));

  Keys("12#");
  EXPECT_EQ(PeerState(), "queue=12#;hook=1;assigned=1;owner=" + Hwnd(window));
  // The atom named the text only while the send lasted.
  EXPECT_EQ(platform::GlobalFindAtom("12#"), 0);
  EXPECT_EQ(Call("ClearDigits", {}), 0);
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=1;assigned=1;owner=" + Hwnd(window));

  // Releasing the line reports assigned=0, while the owner the peer last heard of stays.
  ASSERT_TRUE(line_->SetPhoneLine(0).has_value());
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=1;assigned=0;owner=" + Hwnd(window));
}

TEST_F(SimulatorLink, OnlyLineOneIsSimulated) {
  StartPeer();
  StartForm(0);
  // Line 2 is taken without doing anything; the simulator hears nothing of it.
  ASSERT_TRUE(line_->SetPhoneLine(2).has_value());
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=-1;assigned=-1;owner=0");
  ASSERT_TRUE(line_->SetPhoneLine(3).has_value());
  for (const char* method : {"ClearDigits", "OffHook"}) {
    SCOPED_TRACE(method);
    std::string text;
    EXPECT_EQ(Call(method, {}, &text), 20085);
    EXPECT_EQ(text, "Cannot use PhoneLine 3 when Dialette active");
  }
}

TEST_F(SimulatorLink, StopToneKeyEndsAPlayAndHangUpEndsOneWithTheHangUpError) {
  StartPeer();
  StartForm(1);
  // 100 seconds of 6 kHz ADPCM: far longer than any stopped play gets.
  testing_support::Write(File("long.vox"), testing_support::Noise(300000, 3));
  // A play that reached its end would write this much output; anything shorter shows the play
  // stopped early.
  const std::size_t full = 300000 * 4;

  // Each key goes out before the play starts and is handled by the play's pump,
  // after the stop tones are armed.
  platform::SendMessage(peerWindow_, kPeerCommand, 3, '5');
  EXPECT_EQ(Call("PlayVox", {File("long.vox").string(), std::int16_t{0}, std::string("5#")}), 0);
  // This is the first kPeerDone of the test, noted when the key went out before PlayVox began.
  EXPECT_TRUE(RunUntil([&] { return done_ == 1; }));
  EXPECT_LT(testing_support::DataChunk(testing_support::Read(LastOut())).size(), full);
  // The stop key is left in the digit queue.
  EXPECT_EQ(NrDigits(), 1);
  const qrvlx::DxApi& wave = qrvlx::GetDxApiTable(qrvlx::kWaveApiName);
  EXPECT_EQ(wave.PlayStoppedByDigit(nullptr, 1), 1);
  EXPECT_EQ(wave.PlayReachedEnd(nullptr, 1), 0);

  // A far-end hang-up during a play ends it; with OnHangupErr the play raises 20102
  // and the control fires CallerHangUp.
  EXPECT_EQ(Call("ClearDigits", {}), 0);  // else the queued 5 would stop it at once
  ASSERT_TRUE(line_->Set("OnHangupErr", true).has_value());
  // As with the key, the hang-up is sent before the play and handled by the play's pump.
  platform::SendMessage(peerWindow_, kPeerCommand, 5, 0);
  std::string text;
  EXPECT_EQ(Call("PlayVox", {File("long.vox").string(), std::int16_t{0}}, &text), 20102);
  EXPECT_EQ(text, "Caller hung up.");
  EXPECT_LT(testing_support::DataChunk(testing_support::Read(LastOut())).size(), full);
  // The event is dispatched later than PlayVox returns, so the test pumps for it.
  EXPECT_TRUE(RunUntil([&] { return events_.Count("Line1:CallerHangUp") == 1; }));
}

TEST_F(SimulatorLink, TheQueueHoldsSixtyFourKeys) {
  StartPeer();
  StartForm(1);
  // Sixty-four keys fill the queue exactly, and no prompt appears.
  Keys(std::string(64, '7'));
  EXPECT_TRUE(env_.prompter->Shown().empty());
  // The sixty-fifth key is refused with one prompt, and the count stays at 64.
  Keys("8");
  const auto shown = env_.prompter->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text(), "Dialette: Input digit queue full");
  EXPECT_EQ(NrDigits(), 64);
  // The peer's text starts with the six characters "queue=", followed by the 64 queued sevens.
  EXPECT_EQ(PeerState().substr(0, 6 + 64), "queue=" + std::string(64, '7'));
}

TEST_F(SimulatorLink, GetDigitsEndsOnCountTerminatorAndSilence) {
  StartPeer();
  StartForm(1);
  Keys("12#9");
  // Four keys are already queued, so a count of four returns all of them, "#" included.
  auto digits = line_->Call("GetDigits", {std::int16_t{4}, std::int16_t{0}, std::int16_t{0}, std::string("#")});
  ASSERT_TRUE(digits.has_value()) << digits.error().description;
  EXPECT_EQ(std::get<std::string>(*digits), "12#9");

  Keys("12#");
  digits = line_->Call("GetDigits", {std::int16_t{4}, std::int16_t{0}, std::int16_t{0}, std::string("#")});
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(std::get<std::string>(*digits), "12#");
  // "queue=<empty>" is 13 characters; the terminated read left no keys behind.
  EXPECT_EQ(PeerState().substr(0, 13), "queue=<empty>");

  // Two keys, then two silent seconds of the line clock end the wait for three.
  Keys("45");
  digits = line_->Call("GetDigits", {std::int16_t{3}, std::int16_t{0}, std::int16_t{2}});
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(std::get<std::string>(*digits), "45");
  // Nothing at all: the maximum time ends it with nothing.
  digits = line_->Call("GetDigits", {std::int16_t{3}, std::int16_t{1}});
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(std::get<std::string>(*digits), "");
}

TEST_F(SimulatorLink, CallProgressComesFromTheDialog) {
  linectl_test::LogCapture log;
  StartPeer();
  StartForm(1);
  platform::ui::Answer noAnswer;
  noAnswer.radios = {5, 5};
  // The scripted answer is given to the dialog that DialWithCPA raises. Its two choices appear in
  // the log and come back as the result and as the reason.
  env_.prompter->Push(noAnswer);
  auto result = line_->Call("DialWithCPA", {std::string("5551234")});
  ASSERT_TRUE(result.has_value()) << result.error().description;
  EXPECT_EQ(std::get<std::int16_t>(*result), 5);
  auto reason = line_->Call("GetCPAReason", {});
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(std::get<std::int16_t>(*reason), 5);
  ASSERT_EQ(env_.prompter->Shown().size(), 1u);
  EXPECT_EQ(env_.prompter->Shown()[0].title, "Dialette Call Progress Analysis");
  EXPECT_TRUE(Logged(log.Lines(), "Quorvl:SimCPA(5551234)\n"));
  EXPECT_TRUE(Logged(log.Lines(), "Quorvl:SimCPA(5551234, 5, 5) = 5\n"));
}

TEST_F(SimulatorLink, RingAndBitsFireTheirEvents) {
  linectl_test::LogCapture log;
  StartPeer();
  StartForm(1);
  // The mask is passed through unchanged; the log and GetRBits below show the same value.
  auto bits = line_->Call("SetBitTransitionEvents", {std::int32_t{0x1100}, std::int32_t{0}});
  ASSERT_TRUE(bits.has_value()) << bits.error().description;
  // Code 4 makes the peer post a ring. Both events arrive asynchronously, hence the pump.
  Command(4);
  EXPECT_TRUE(RunUntil([&] {
    return events_.Count("Line1:IncomingCall") == 1 && events_.Count("Line1:BitTransition") == 1;
  }));
  EXPECT_TRUE(Logged(log.Lines(), "Quorvl:CheckBits(0x0 => 0x1100)\n"));
  EXPECT_TRUE(Logged(log.Lines(), "        EventBits(0x1100, 0x0)\n"));
  auto received = line_->Call("GetRBits", {});
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(std::get<std::int32_t>(*received), 0x1100);
}

TEST_F(SimulatorLink, RecordWaveRecordsWhatTheSimulatorSpeaks) {
  StartPeer();
  StartForm(1);
  const Bytes spoken = testing_support::Noise(16000, 9);  // two seconds at 8 kHz
  fs::create_directories(In());
  // The file audio driver reads this folder's stream as what the far end speaks.
  testing_support::Write(In() / "1.wav", testing_support::Wave(spoken, 8000));
  EXPECT_EQ(Call("RecordWave", {File("rec.wav").string(), std::int16_t{2}, std::int16_t{0}, std::int16_t{5}}), 0);
  // The recording's data equals the spoken bytes exactly, with none lost or added.
  EXPECT_EQ(testing_support::DataChunk(testing_support::Read(File("rec.wav"))), spoken);
}

TEST_F(SimulatorLink, ASimulatorStartedLaterConnectsAndItsClosingGivesTheLineBack) {
  linectl_test::LogCapture log;
  // The form comes first, so the control finds no simulator and logs that.
  StartForm(0);
  EXPECT_TRUE(Logged(log.Lines(), "Quorvl:Dialette not found.\n"));
  EXPECT_EQ(Connected(), false);
  // With "announce" the peer posts code 10 with its window to the control; the connection happens
  // only when the control handles it.
  StartPeer({"announce"});
  EXPECT_TRUE(RunUntil([&] { return Connected(); }));
  EXPECT_TRUE(Logged(log.Lines(), "InitDialette(hWnd = "));
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=-1;assigned=-1;owner=0");

  ASSERT_TRUE(line_->SetPhoneLine(1).has_value());
  // A new capture, so only lines logged from here on are checked.
  linectl_test::LogCapture closing;  // from here on only
  // Code 2 closes the link: the control reports it is not connected and logs a switch of its audio
  // table.
  Command(2);
  EXPECT_EQ(Connected(), false);
  EXPECT_TRUE(Logged(closing.Lines(), "Quorvl:SetDxApi(Win32)\n"));
}

TEST_F(SimulatorLink, BadCommandsAreLoggedAndIgnored) {
  linectl_test::LogCapture log;
  StartPeer();
  StartForm(1);
  const platform::HWND window = platform::FindWindow("QrvlxCtrl", nullptr);
  const struct {
    const char* name;
    int code;
    long value;
    const char* logged;
  } cases[] = {
      {"NUL key", 3, 0, "@X Quorvl:Dialette key 0x0 is not a digit character, ignored.\n"},
      {"key out of range", 3, 0x1234, "@X Quorvl:Dialette key 0x1234 is not a digit character, ignored.\n"},
      {"unknown code", 77, 1, "@X Quorvl:Dialette command 77 unknown, ignored.\n"},
      {"announcing a line control", 10, static_cast<long>(window), "which is not a running simulator; ignored.\n"},
      {"announcing nothing", 10, 12345, "@X Quorvl:Dialette announced window 0x3039, which is not a running simulator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Command(c.code, c.value);
    EXPECT_TRUE(Logged(log.Lines(), c.logged));
  }
  // After every bad command the queue is empty, the link is still up, and the assignment from
  // StartForm(1) is kept.
  EXPECT_EQ(NrDigits(), 0);
  EXPECT_EQ(Connected(), true);
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=-1;assigned=1;owner=" + Hwnd(window));
}

TEST_F(SimulatorLink, AStoppedOrKilledSimulatorCostsNothingAndANewOneReconnects) {
  StartPeer();
  StartForm(1);
  // SIGSTOP freezes the peer; every call below must still return without waiting for it.
  ASSERT_EQ(kill(peer_, SIGSTOP), 0);
  // Each of these sends to the stopped simulator; none may wait for it.
  EXPECT_EQ(Call("ClearDigits", {}), 0);
  ASSERT_TRUE(line_->OffHook().has_value());
  ASSERT_EQ(kill(peer_, SIGCONT), 0);
  KillPeer();
  EXPECT_EQ(Call("ClearDigits", {}), 0);
  ASSERT_TRUE(line_->OnHook().has_value());
  // Killing the simulator does not by itself end the control's connection.
  EXPECT_EQ(Connected(), true);

  StartPeer({"announce"});
  // A fresh peer starts from the defaults. Each poll sends a new state request.
  EXPECT_TRUE(RunUntil([&] { return PeerState() == "queue=<empty>;hook=-1;assigned=-1;owner=0"; }));
  ASSERT_TRUE(line_->OffHook().has_value());
  // The new peer hears the hook change but was never told of the assignment.
  EXPECT_EQ(PeerState(), "queue=<empty>;hook=1;assigned=-1;owner=0");
}

// A second application: assigns line 1 and reports the outcome to the test's
// window; with "hold" it keeps the line until it is killed.
constexpr platform::UINT kSecondResult = platform::WM_USER + 20;
// A child process with its own form and line. It reports the error number (0 on success) and
// whether the text matched; success counts as a match.
QRVLX_CHILD(second_application) {
  qrvlx::app::Form form(true);
  qrvlx::app::Line* line = form.AddLine("Other");
  (void)line->Set("ErrorPopup", false);
  const auto assigned = line->SetPhoneLine(1);
  const int number = assigned ? 0 : assigned.error().number;
  const bool text = assigned || assigned.error().description == "Another Quorvel already has Dialette assigned.";
  platform::PostMessage(platform::FindWindow("SecondResult", nullptr), kSecondResult,
                        static_cast<platform::WPARAM>(number), text ? 1 : 0);
  // With "hold" the child keeps the line by sleeping until it is killed.
  if (!args.empty() && args[0] == "hold") {
    for (;;) pause();
  }
  return 0;
}

TEST_F(SimulatorLink, OneApplicationHoldsTheLineAndADeadOneFreesIt) {
  StartPeer();
  StartForm(0);
  int result = -1;
  bool textOk = false;
  const platform::HWND receiver = platform::CreateWindow(
      "SecondResult", "", [&](platform::HWND, platform::UINT message, platform::WPARAM w, platform::LPARAM l) {
        if (message == kSecondResult) {
          result = static_cast<int>(w);
          textOk = l != 0;
        }
        return platform::LRESULT{0};
      });
  (void)receiver;
  // The other application holds the line first, then dies holding it.
  const pid_t holder = testing_support::SpawnChild("second_application", {"hold"});
  const bool held = RunUntil([&] { return result != -1; });
  // The holder is killed if it never reported, so it does not outlive a failed test.
  if (!held) kill(holder, SIGKILL);
  ASSERT_TRUE(held);
  EXPECT_EQ(result, 0);
  int assigned = 0;
  EXPECT_EQ(qrvlx::GetDxApiTable(qrvlx::kWaveApiName).IsLineAssigned(nullptr, 1, &assigned), 0);
  EXPECT_EQ(assigned, 1);
  auto mine = line_->SetPhoneLine(1);
  ASSERT_FALSE(mine.has_value());
  EXPECT_EQ(mine.error().number, 20072);
  EXPECT_EQ(mine.error().description, "Another Quorvel already has Dialette assigned.");
  // Once the holder is dead and reaped, the line is free again.
  kill(holder, SIGKILL);
  testing_support::WaitChild(holder);
  mine = line_->SetPhoneLine(1);
  ASSERT_TRUE(mine.has_value()) << mine.error().description;

  // Now this one holds it: the next application is refused.
  result = -1;
  const pid_t second = testing_support::SpawnChild("second_application");
  ASSERT_TRUE(RunUntil([&] { return result != -1; }));
  EXPECT_EQ(result, 20072);
  EXPECT_TRUE(textOk);
  testing_support::WaitChild(second);
  platform::DestroyWindow(receiver);
}

}  // namespace

}  // namespace simulator_test
