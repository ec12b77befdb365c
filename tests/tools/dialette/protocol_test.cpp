// dialette against line-control windows that speak the link's messages: the test
// plays the application's side by hand, so each message the simulator sends and
// takes is seen.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/window/atoms.h"
#include "platform/window/window.h"
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"
#include "tests/tools/dialette/dialette_process.h"
#include "tests/tools/dialette/hand_made_control.h"
#include "tools/dialette/model.h"

namespace {

using namespace platform;
using dialette_test::DialetteProcess;
using dialette_test::HandMadeControl;
namespace fs = std::filesystem;

// Substring test used on dialette's output.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DialetteProtocol, LineLifeAgainstAHandMadeControl) {
  testing_support::TempDir scratch;
  // Built before dialette starts, so its window is there for the simulator to announce itself to.
  HandMadeControl control;
  DialetteProcess dialette({"--headless", "--audio", "null", "-c",
                            "wait assigned; wait offhook; keys 12#; wait digits=12#; ring; hangup; wait released; "
                            "wait onhook; quit"},
                           scratch.path());
  // PumpUntilEnded runs this thread's messages while dialette runs, so the control's window
  // answers the simulator's synchronous sends; it returns dialette's exit status.
  ASSERT_EQ(dialette.PumpUntilEnded(), 0) << dialette.Errors();
  // A posted code 2 may come after the process ended: take what is queued.
  PumpMessagesUntil([&] { return control.closed; }, std::chrono::seconds(10));
  // The three keys pressed by the script came back as one queue.
  EXPECT_EQ(control.queue, "12#");
  EXPECT_EQ(control.rings, 1);
  EXPECT_TRUE(control.closed);
  // The window taken from the announce belongs to the dialette process started above.
  EXPECT_EQ(WindowProcessId(control.simulator), static_cast<std::uint32_t>(dialette.pid()));
  const std::string out = dialette.Output();
  const std::string window = dialette::WindowText(control.window);
  // Each line is searched anywhere in the output, so order is not checked; "digits ?" comes from
  // the nameless atom the control reports.
  const std::vector<std::string> expected{
      "connected: process " + std::to_string(getpid()), "digits <empty>", "owner " + window, "assigned to " + window,
      "digits ?", "off hook", "key #", "digits 12#", "ring", "hang up", "on hook", "released"};
  for (const std::string& line : expected) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Contains(out, line)) << out;
  }
}

// A line control in a process of its own that takes the line and then waits to be
// killed.
QRVLX_CHILD(owner_to_kill) {
  UINT dlm = RegisterWindowMessage("DLM_COMMAND");
  // Found by class name: the parent test creates this window before spawning the child.
  HWND parent = FindWindow("DialetteTestParent", nullptr);
  HWND own = 0;
  own = CreateWindow("QrvlxCtrl", "", [&](HWND, UINT message, WPARAM code, LPARAM value) -> LRESULT {
    if (message == dlm && code == dialette::kSimulatorHere) {
      const auto simulator = static_cast<HWND>(value);
      SendMessage(simulator, dlm, dialette::kLineAssignedTo, static_cast<LPARAM>(own));
      SendMessage(simulator, dlm, dialette::kAssignment, 1);
      // Posted after both sends return, so the parent learns the line is taken without waiting on
      // the child.
      PostMessage(parent, WM_USER, 0, 0);
    }
    return 0;
  });
  // The child runs its loop until it is killed.
  return RunMessageLoop();
}

TEST(DialetteProtocol, AKilledOwnerLeavesTheLineReleased) {
  testing_support::TempDir scratch;
  bool assigned = false;
  HWND parent = CreateWindow("DialetteTestParent", "", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER) assigned = true;
    return 0;
  });
  const pid_t owner = testing_support::SpawnChild("owner_to_kill");
  // The release can come only from the owner dying, so the script ends once dialette notices it.
  DialetteProcess dialette({"--headless", "--audio", "null", "-c", "wait assigned; wait released"}, scratch.path());
  ASSERT_EQ(PumpMessagesUntil([&] { return assigned; }, std::chrono::seconds(60)), PumpResult::kDone);
  // SIGKILL gives the child no chance to send anything, so dialette must find the owner gone on
  // its own.
  kill(owner, SIGKILL);
  // Reaped before pumping, so the owner's window is surely gone.
  testing_support::WaitChild(owner);
  EXPECT_EQ(dialette.PumpUntilEnded(), 0) << dialette.Errors();
  EXPECT_TRUE(Contains(dialette.Output(), "is gone)")) << dialette.Output();
  DestroyWindow(parent);
}

// A line control whose process is then stopped (Ctrl-Z): it takes no message.
QRVLX_CHILD(control_to_stop) {
  HWND parent = FindWindow("DialetteTestParent", nullptr);
  HWND own = CreateWindow("QrvlxCtrl", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  // The child's own window goes to the parent in LPARAM, and its window answers nothing.
  PostMessage(parent, WM_USER, 0, static_cast<LPARAM>(own));
  return RunMessageLoop();
}

TEST(DialetteProtocol, AStoppedApplicationDoesNotStopTheSimulator) {
  testing_support::TempDir scratch;
  HWND stopped_window = 0;
  HWND parent = CreateWindow("DialetteTestParent", "", [&](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
    if (message == WM_USER) stopped_window = static_cast<HWND>(lparam);
    return 0;
  });
  const pid_t child = testing_support::SpawnChild("control_to_stop");
  ASSERT_EQ(PumpMessagesUntil([&] { return stopped_window != 0; }, std::chrono::seconds(60)), PumpResult::kDone);
  // Stopped only after the parent has its window, so the window exists but its process takes no
  // message.
  kill(child, SIGSTOP);
  // The ring to the stopped window is lost and the 100 ms wait fails, so dialette exits with
  // status 1 rather than hanging.
  DialetteProcess dialette({"--headless", "--audio", "null", "-c", "ring; wait assigned 100"}, scratch.path());
  EXPECT_EQ(dialette.PumpUntilEnded(), 1) << dialette.Errors();
  const std::string out = dialette.Output();
  EXPECT_TRUE(Contains(out, "connected: process " + std::to_string(child))) << out;
  EXPECT_TRUE(Contains(out, "command 4 lost: window " + dialette::WindowText(stopped_window) + " is stopped")) << out;
  kill(child, SIGKILL);
  // SIGKILL ends even a stopped process; SIGCONT after it does no harm, and the child never runs
  // again before it is reaped.
  kill(child, SIGCONT);
  testing_support::WaitChild(child);
  DestroyWindow(parent);
}

TEST(DialetteProtocol, FailedWaitsAndBadScripts) {
  testing_support::TempDir scratch;
  testing_support::Write(scratch.path() / "bad.txt", {'r', 'i', 'n', 'g', '\n', '\n', 'k', 'e', 'y', 's', ' ', 'x', '\n'});
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  // A wait that runs out exits 1; bad scripts, failed speech and unreadable script files exit 2.
  const Case cases[] = {
      {{"-c", "wait assigned 50"}, 1, "dialette: line 1: wait assigned 50: not reached in 50 ms\n"},
      {{"--script", (scratch.path() / "bad.txt").string()}, 2,
       "dialette: script line 3: \"x\" holds a character that is no key\n"},
      {{"-c", "ring; speak " + (scratch.path() / "bad.txt").string()}, 2,
       "dialette: line 1: speak " + (scratch.path() / "bad.txt").string() + ": " +
           (scratch.path() / "bad.txt").string() + " is not a WAVE file\n"},
      {{"--script", (scratch.path() / "missing.txt").string()}, 2,
       "dialette: cannot read " + (scratch.path() / "missing.txt").string() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Every case runs headless with null audio, with its own arguments after.
    std::vector<std::string> args{"--headless", "--audio", "null"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    DialetteProcess dialette(args, scratch.path());
    EXPECT_EQ(dialette.PumpUntilEnded(), c.status);
    // The whole error output is compared, with its "dialette: " prefix and final newline.
    EXPECT_EQ(dialette.Errors(), c.error);
  }
}

// The application's file audio folder, written by hand: dialette hears each stream
// on its own device and speaks WAVE files into the folder's input queue.
TEST(DialetteProtocol, StreamsHeardAndSpeechQueued) {
  testing_support::TempDir scratch;
  // line is the application's audio folder; own is dialette's own device folder.
  const fs::path line_audio = scratch.path() / "line";
  const fs::path own = scratch.path() / "own";
  fs::create_directories(line_audio / "out");
  const testing_support::Bytes stream(8000, 0x42);
  const testing_support::Bytes speech = testing_support::Wave(testing_support::Bytes(1600, 0x17), 8000);
  testing_support::Write(scratch.path() / "speech.wav", speech);

  HandMadeControl control;
  DialetteProcess dialette({"--headless", "--audio", "file:" + own.string(), "--line-audio", line_audio.string(),
                            "-c", "wait playing; wait idle; speak " + (scratch.path() / "speech.wav").string()},
                           scratch.path());
  // dialette follows the folder from when it announced itself.
  ASSERT_EQ(PumpMessagesUntil([&] { return control.simulator != 0; }, std::chrono::seconds(60)), PumpResult::kDone);
  // The stream file is complete before its log entries appear, so at the close dialette reads all
  // 8000 bytes.
  testing_support::Write(line_audio / "out" / "0001.wav", testing_support::Wave(stream, 8000));
  std::ofstream(line_audio / "wave.log", std::ios::app) << "0 open out/0001.wav PCM 8000 Hz 8 bit mono\n"
                                                        << "0 close out/0001.wav bytes=8000\n";
  // The script waits for the stream to open and close, then speaks the file into the folder.
  ASSERT_EQ(dialette.PumpUntilEnded(), 0) << dialette.Errors();
  // Only the data chunks are compared, the bytes heard against the bytes written.
  EXPECT_EQ(testing_support::DataChunk(testing_support::Read(own / "out" / "0001.wav")), stream);
  std::vector<fs::path> queued;
  for (const auto& e : fs::directory_iterator(line_audio / "in")) queued.push_back(e.path());
  // The one spoken file lands in the folder's in subfolder unchanged.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(testing_support::Read(queued[0]), speech);
}

}  // namespace
