// Start-ups of TTS controls are serialised across processes by the machine-wide
// "Quorvel Init Mutex", and a control in design mode does not keep it.
#include <unistd.h>

#include <fstream>

#include "platform/com/com.h"
#include "platform/kernel/mutex.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"
#include "tests/tts/control_fixture.h"

namespace tts_test {
namespace {

constexpr const char* kInitMutex = "Quorvel Init Mutex";

// A prompter that reports each dialog on one pipe and waits on another before
// answering: it holds a start-up in the middle for as long as the test wants.
class HoldingPrompter final : public platform::ui::Prompter {
 public:
  HoldingPrompter(int report, int resume) : report_(report), resume_(resume) {}
  platform::ui::Answer Show(const platform::ui::Dialog& dialog) override {
    char byte = 'H';
    if (write(report_, &byte, 1) != 1 || read(resume_, &byte, 1) != 1) _exit(3);
    return platform::ui::DefaultAnswer(dialog);
  }

 private:
  int report_;
  int resume_;
};

// Places a TTS control whose start-up stops at its first dialog until told to go on.
QRVLX_CHILD(tts_slow_startup) {
  if (args.size() != 2) return 2;
  if (platform::CoInitialize(nullptr) < 0) return 2;
  platform::ui::ScopedPrompter prompter(std::make_shared<HoldingPrompter>(std::stoi(args[0]), std::stoi(args[1])));
  platform::Container form(true);
  return form.Create(verbsapi::kVerbiskProgID, "TTS1") != nullptr ? 0 : 1;
}

// Exit status 0 when the start-up mutex is free (it could be taken at once), 1 when
// another start-up holds it.
QRVLX_CHILD(tts_probe_init_mutex) {
  auto mutex = platform::CreateMutex(kInitMutex, true);
  if (!mutex) return 2;
  if (!mutex->created() && mutex->Wait(0) == platform::WAIT_TIMEOUT) return 1;
  (void)mutex->Release();
  return 0;
}

int Probe() { return testing_support::WaitChild(testing_support::SpawnChild("tts_probe_init_mutex")); }

TEST_F(ControlTest, StartUpsAreSerialisedAcrossProcesses) {
  // An entry the settings reader does not know: every start-up shows an error box.
  std::filesystem::create_directories(platform::WindowsDirectory());
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << "[Control]\nNoSuchKey=1\n";
  int report[2], resume[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(resume), 0);
  const pid_t starting =
      testing_support::SpawnChild("tts_slow_startup", {std::to_string(report[1]), std::to_string(resume[0])});
  char byte = 0;
  ASSERT_EQ(read(report[0], &byte, 1), 1) << "the child's start-up never reached its dialog";

  // Mid start-up in the child, the mutex is held machine-wide.
  EXPECT_EQ(Probe(), 1);
  ASSERT_EQ(write(resume[1], "G", 1), 1);
  // A start-up here goes through once the child's has finished.
  EXPECT_NE(PlaceTts(), nullptr);
  EXPECT_EQ(testing_support::WaitChild(starting), 0);
  EXPECT_EQ(Probe(), 0);
  for (int fd : {report[0], report[1], resume[0], resume[1]}) close(fd);
  std::filesystem::remove(platform::WindowsDirectory() / "qrvlx.ini");
}

TEST_F(ControlTest, ADesignModeControlDoesNotHoldTheStartUpMutex) {
  platform::Container design(false);
  ASSERT_NE(design.Create(verbsapi::kVerbiskProgID, "TTS1"), nullptr);
  EXPECT_EQ(Probe(), 0);
  // And a run-mode control after it starts as usual.
  EXPECT_NE(PlaceTts("TTS2"), nullptr);
  EXPECT_EQ(Probe(), 0);
}

// A control that never started (design mode) but was given an engine closes it when
// it goes: the engine's later notifications find no control to call.
TEST_F(ControlTest, AControlThatGoesTakesItsEngineWithIt) {
  platform::Control* speaker = PlaceTts("Speaker");
  ASSERT_NE(speaker, nullptr);
  const std::int32_t english = EnglishIndex(speaker);
  {
    platform::Container design(false);
    platform::Control* idle = design.Create(verbsapi::kVerbiskProgID, "TTS1");
    ASSERT_NE(idle, nullptr);
    Call(idle, "AssignWaveDevice", {english, 0});
    Call(idle, "SpeakAsync", {"This speech outlives its control.", 0, false});
  }
  // One synthesis thread serves every engine in turn: once this speech is heard, the
  // notifications of the one before have been dispatched too.
  Call(speaker, "AssignWaveDevice", {english, 0});
  Call(speaker, "Speak", {"And this one comes after it.", 0, false});
  EXPECT_EQ(Events("Complete").size(), 1u);
}

}  // namespace
}  // namespace tts_test
