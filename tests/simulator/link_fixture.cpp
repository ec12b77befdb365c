// The simulator-link test fixture.
#include "link_fixture.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>

#include "channels/voice_clock.h"
#include "platform/window/atoms.h"
#include "platform/window/window.h"

namespace simulator_test {

namespace fs = std::filesystem;

namespace {

// The line clock a thousand times faster than real time, as the audio driver runs:
// GetDigits' seconds pass in milliseconds.
long long FastLineClock() {
  // Returns the steady clock's reading as microseconds since its epoch; a reader that takes each
  // unit as a millisecond sees the line's time run a thousand times faster.
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The test window's handler is the fixture's only input from the peer. kPeerReady gives the peer's
// window, which StartPeer waits for. kPeerDone counts every command the peer passed on, and
// separately counts those whose post succeeded.
void SimulatorLink::SetUp() {
  testWindow_ = platform::CreateWindow(kTestWindowClass, "",
                                       [this](platform::HWND, platform::UINT message, platform::WPARAM wparam,
                                              platform::LPARAM lparam) -> platform::LRESULT {
                                         if (message == kPeerReady) peerWindow_ = static_cast<platform::HWND>(lparam);
                                         if (message == kPeerDone) {
                                           // Command waits on this count, so it must rise once per
                                           // note. handled_ counts only the notes whose wparam
                                           // says the peer's post reached its target.
                                           ++done_;
                                           if (wparam != 0) ++handled_;
                                         }
                                         return 0;
                                       });
  // A failed ASSERT in SetUp returns at once, so the fast clock is then never installed.
  ASSERT_NE(testWindow_, 0u);
  // The voice clock is set for the whole process; TearDown puts back the default by passing
  // nullptr.
  qrvlx::SetVoiceClock(&FastLineClock);
}

void SimulatorLink::TearDown() {
  // The form is destroyed while the peer and the fast clock are still in place. The test window
  // goes last, after the peer that posts to it is gone.
  form_.reset();
  KillPeer();
  qrvlx::SetVoiceClock(nullptr);
  platform::DestroyWindow(testWindow_);
}

void SimulatorLink::StartPeer(const std::vector<std::string>& args) {
  // Cleared first, so the wait below ends only on this peer's kPeerReady and not on a window left
  // from an earlier peer.
  peerWindow_ = 0;
  peer_ = testing_support::SpawnChild("dialette_peer", args);
  // kPeerReady is a posted message, so it is seen only while this thread pumps. The 20-second
  // guard turns a peer that never starts into a failure instead of a hang.
  ASSERT_EQ(platform::PumpMessagesUntil([&] { return peerWindow_ != 0; }, std::chrono::seconds(20)),
            platform::PumpResult::kDone);
}

void SimulatorLink::KillPeer() {
  // Zero means no peer is running. This lets TearDown call KillPeer again after a test has already
  // killed it.
  if (peer_ <= 0) return;
  kill(peer_, SIGKILL);
  // Reaping the child after SIGKILL keeps it from lingering as a zombie; both fields are then
  // reset for a later StartPeer.
  testing_support::WaitChild(peer_);
  peer_ = 0;
  peerWindow_ = 0;
}

void SimulatorLink::StartForm(std::int16_t line) {
  form_.emplace(true);
  line_ = form_->AddLine("Line1");
  ASSERT_NE(line_, nullptr);
  ASSERT_TRUE(line_->Set("ErrorPopup", false).has_value());
  events_.Attach(*form_);
  if (line != 0) {
    auto assigned = line_->SetPhoneLine(line);
    ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
  }
}

void SimulatorLink::Command(int code, long value) {
  // The target is taken before sending. The peer posts kPeerDone inside the handler that
  // SendMessage waits for, but the handler here counts it only while pumping. Example: done_ is 3,
  // so the wait ends when it reaches 4.
  const int expected = done_ + 1;
  platform::SendMessage(peerWindow_, kPeerCommand, static_cast<platform::WPARAM>(code), value);
  // The peer's post reached this thread's queue before its note to the test window,
  // so the command has been handled once the note is.
  ASSERT_TRUE(RunUntil([&] { return done_ >= expected; }));
}

void SimulatorLink::Keys(const std::string& keys) {
  // Each key is its own code-3 command and waits for its own note, so "12#" takes three round
  // trips, in order.
  for (char k : keys) Command(3, k);
}

std::string SimulatorLink::PeerState() {
  // The peer answers with a global atom that names its state text. Deleting it after reading frees
  // the atom; an atom naming nothing yields an empty string.
  const auto atom = static_cast<platform::ATOM>(platform::SendMessage(peerWindow_, kPeerState, 0, 0));
  std::string text = platform::GlobalGetAtomName(atom).value_or("");
  platform::GlobalDeleteAtom(atom);
  return text;
}

int SimulatorLink::Call(const std::string& method, std::vector<Value> args, std::string* text) {
  // Success maps to 0. On failure the error number is returned, and its text is copied only when a
  // place for it is given.
  auto r = line_->Call(method, std::move(args));
  if (r) return 0;
  if (text != nullptr) *text = r.error().description;
  return r.error().number;
}

bool SimulatorLink::Connected() {
  auto v = line_->Get("DialetteConnected");
  // A failed read counts as not connected; std::get throws if the property holds something other
  // than a bool.
  return v.has_value() && std::get<bool>(*v);
}

int SimulatorLink::NrDigits() {
  auto v = line_->Get("NrDigits");
  // -1 stands for a failed read, which no digit count can equal.
  return v.has_value() ? std::get<std::int16_t>(*v) : -1;
}

bool SimulatorLink::RunUntil(const std::function<bool()>& done) {
  // Once a form exists, its own RunUntil does the pumping; before StartForm the plain platform
  // pump is used. Both give up after 20 seconds.
  if (form_) return form_->RunUntil(done, std::chrono::seconds(20));
  return platform::PumpMessagesUntil(done, std::chrono::seconds(20)) == platform::PumpResult::kDone;
}

namespace {
// The wave folder sits under the machine root named by QRVLX_ROOT.
fs::path WaveFolder() { return fs::path(std::getenv("QRVLX_ROOT")) / "wave"; }
}  // namespace

fs::path SimulatorLink::LastOut() const {
  fs::path newest;
  std::error_code ec;
  // The error_code form means a missing out folder yields no entries, so LastOut returns an empty
  // path.
  for (const auto& entry : fs::directory_iterator(WaveFolder() / "out", ec)) {
    // The newest stream is the one with the greatest file name by path comparison, not by
    // modification time.
    if (newest.empty() || entry.path().filename() > newest.filename()) newest = entry.path();
  }
  return newest;
}

fs::path SimulatorLink::In() const { return WaveFolder() / "in"; }


}  // namespace simulator_test
