// dialette with real line controls: the application is this test's form, the
// simulator its own process (headless, or on a terminal through tmux).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>
#include "platform/kernel/root.h"
#include "tests/linectl/linectl_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"
#include "tests/tools/dialette/dialette_process.h"
#include "tests/tools/dialette/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using dialette_test::DialetteProcess;
using dialette_test::TmuxSession;
using linectl_test::WaitFor;
using qrvlx::app::Value;
using testing_support::Bytes;

constexpr auto kLimit = std::chrono::seconds(60);

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A form with one line control, the sound card on the file driver in the root's
// wave folder (where dialette looks by default).
class Application {
 public:
  Application()
      : audio_("QRVLX_AUDIO", "file:" + (platform::MachineRoot() / "wave").string()) {
    events_.Attach(form_);
    line_ = form_.AddLine("Line1");
    EXPECT_NE(line_, nullptr);
    EXPECT_TRUE(line_->Set("ErrorPopup", false).has_value());
  }

  qrvlx::app::Form& form() { return form_; }
  qrvlx::app::Line& line() { return *line_; }
  std::size_t Count(const std::string& event) const { return events_.Count("Line1:" + event); }

  bool Connected() {
    auto v = line_->Get("DialetteConnected");
    return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
  }
  bool Until(const std::function<bool()>& done) { return WaitFor(form_, done, kLimit); }
  // Connected, then line 1 taken.
  void TakeLine() {
    ASSERT_TRUE(Until([&] { return Connected(); }));
    auto assigned = line_->SetPhoneLine(1);
    ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
  }
  std::int32_t NrDigits() {
    auto v = line_->Get("NrDigits");
    if (!v) return -1;
    if (auto* s = std::get_if<std::int16_t>(&*v)) return *s;
    if (auto* l = std::get_if<std::int32_t>(&*v)) return *l;
    return -1;
  }

 private:
  linectl_test::Environment environment_;
  testing_support::ScopedEnv audio_;
  qrvlx::app::Form form_;
  linectl_test::EventLog events_;
  qrvlx::app::Line* line_ = nullptr;
};

// A simulator started after the application connects it; its ring, keys and hang-up
// reach the control, the control's hook and queue reach its event list, and its
// leaving gives line 1 back.
TEST(DialetteEndToEnd, LinkLife) {
  testing_support::TempDir scratch;
  Application app;
  EXPECT_FALSE(app.Connected());
  DialetteProcess dialette({"--headless", "--audio", "null", "-c",
                            "wait assigned 60000; ring; wait offhook 60000; keys 5; wait digits=5 60000; "
                            "wait digits= 60000; hangup; wait onhook 60000; quit"},
                           scratch.path());
  app.TakeLine();
  ASSERT_TRUE(app.Until([&] { return app.Count("IncomingCall") == 1; }));
  ASSERT_TRUE(app.line().OffHook().has_value());
  ASSERT_TRUE(app.Until([&] { return app.NrDigits() == 1; }));
  ASSERT_TRUE(app.line().Call("ClearDigits").has_value());
  // The hang-up reaches the application on its next poll of the link; it hangs up
  // too, and only then does the simulator leave.
  ASSERT_TRUE(app.Until([&] { return app.Count("CallerHangUp") == 1; }));
  // The first call after a caller's hang-up reports it (20102); it is reported once.
  if (auto on_hook = app.line().OnHook(); !on_hook) {
    EXPECT_EQ(on_hook.error().number, 20102);
    ASSERT_TRUE(app.line().OnHook().has_value());
  }
  ASSERT_TRUE(app.Until([&] { return dialette.Ended().has_value(); }));
  EXPECT_EQ(dialette.Ended(), 0) << dialette.Errors();
  // The simulator's goodbye gives line 1 back to the board.
  EXPECT_TRUE(app.Until([&] { return !app.Connected(); }));

  const std::string out = dialette.Output();
  for (const char* line :
       {"assigned to", "ring", "off hook", "key 5", "digits 5", "digits <empty>", "hang up", "on hook"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Has(out, line)) << out;
  }
  // ClearDigits after the key: the queue was emptied after it held the 5.
  EXPECT_TRUE(Has(out.substr(out.find("digits 5")), "digits <empty>")) << out;
}

// What the control plays on line 1 reaches the simulator's own device, byte for byte.
TEST(DialetteEndToEnd, PlayedStreamsAreHeard) {
  testing_support::TempDir scratch;
  const fs::path own = scratch.path() / "own";
  Application app;
  DialetteProcess dialette({"--headless", "--audio", "file:" + own.string(), "-c",
                            "wait assigned 60000; wait playing 60000; wait idle 60000; quit"},
                           scratch.path());
  app.TakeLine();
  Bytes data(4000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(128 + (i * 7) % 64);
  const fs::path prompt = scratch.path() / "prompt.wav";
  testing_support::Write(prompt, testing_support::Wave(data, 8000));
  ASSERT_TRUE(app.line().OffHook().has_value());
  auto played = app.line().PlayWave(prompt.string());
  ASSERT_TRUE(played.has_value()) << played.error().description;
  ASSERT_TRUE(app.Until([&] { return dialette.Ended().has_value(); }));
  EXPECT_EQ(dialette.Ended(), 0) << dialette.Errors();

  // The stream the control played, as the application's device wrote it.
  const fs::path line_out = platform::MachineRoot() / "wave" / "out";
  std::vector<fs::path> streams;
  for (const auto& e : fs::directory_iterator(line_out)) streams.push_back(e.path());
  std::sort(streams.begin(), streams.end());
  ASSERT_FALSE(streams.empty());
  const Bytes played_stream = testing_support::DataChunk(testing_support::Read(streams.back()));
  EXPECT_FALSE(played_stream.empty());
  EXPECT_EQ(testing_support::DataChunk(testing_support::Read(own / "out" / "0001.wav")), played_stream);
}

// dialette on a terminal: the application holds line 1 off hook; keys typed at the
// simulator show in its queue, and H reaches the application as a hang-up.
TEST(DialetteEndToEnd, TypedAtATerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  Application app;
  TmuxSession tmux("QRVLX_ROOT='" + platform::MachineRoot().string() + "' '" + dialette_test::DialetteProgram() +
                       "' --audio null",
                   100, 30);
  ASSERT_TRUE(tmux.ok());
  app.TakeLine();
  ASSERT_TRUE(app.line().OffHook().has_value());
  std::string screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "off hook"); });
  EXPECT_TRUE(Has(screen, "Line 1:       assigned")) << screen;
  tmux.SendKeys("12#");
  ASSERT_TRUE(app.Until([&] { return app.NrDigits() == 3; }));
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "Digit queue:  12#"); });
  EXPECT_TRUE(Has(screen, "Digit queue:  12#")) << screen;
  EXPECT_TRUE(Has(screen, "Hook:         off hook")) << screen;
  tmux.SendKeys("H");
  EXPECT_TRUE(app.Until([&] { return app.Count("CallerHangUp") == 1; }));
  tmux.SendKeys("Q");
  EXPECT_TRUE(app.Until([&] { return !app.Connected(); }));
}

}  // namespace
