// dialette on a terminal, typed at through tmux: the screen shows the line as the
// application leaves it, the keys reach the application, and the screen fits the
// terminal it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/root.h"
#include "platform/window/window.h"
#include "tests/tools/dialette/dialette_process.h"
#include "tests/tools/dialette/hand_made_control.h"
#include "tests/tools/dialette/tmux_session.h"

namespace {

using dialette_test::HandMadeControl;
using dialette_test::TmuxSession;

bool Has(const std::string& screen, const std::string& part) { return screen.find(part) != std::string::npos; }

std::string DialetteCommand() {
  return "QRVLX_ROOT='" + platform::MachineRoot().string() + "' '" + dialette_test::DialetteProgram() +
         "' --audio null";
}

TEST(DialetteTerminal, KeysTypedReachTheLineAndTheScreenFollows) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  HandMadeControl control;
  TmuxSession tmux(DialetteCommand(), 40, 10);
  ASSERT_TRUE(tmux.ok());
  std::string screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "too small"); });
  EXPECT_TRUE(Has(screen, "Terminal too small: 40x10, needs 64x16")) << screen;

  tmux.Resize(100, 30);
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "off hook"); });
  EXPECT_TRUE(Has(screen, "Line 1:       assigned")) << screen;
  EXPECT_TRUE(Has(screen, "Hook:         off hook")) << screen;

  tmux.SendKeys("12#");
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "Digit queue:  12#"); });
  EXPECT_TRUE(Has(screen, "Digit queue:  12#")) << screen;
  EXPECT_EQ(control.queue, "12#");

  tmux.SendKeys("H");
  screen = tmux.WaitForScreen([](const std::string& s) { return Has(s, "Line 1:       released"); });
  EXPECT_EQ(control.hang_ups, 1);
  EXPECT_TRUE(Has(screen, "Hook:         on hook")) << screen;

  tmux.SendKeys("Q");
  platform::PumpMessagesUntil([&] { return control.closed; }, std::chrono::seconds(30));
  EXPECT_TRUE(control.closed);
}

}  // namespace
