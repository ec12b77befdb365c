// dialette: simulates telephone line 1 for the line controls of the machine root,
// on a full-screen terminal or, with --headless, from a script.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/kernel/root.h"
#include "platform/window/descriptor_watch.h"
#include "platform/window/window.h"
#include "tools/dialette/keyboard.h"
#include "tools/dialette/options.h"
#include "tools/dialette/screen.h"
#include "tools/dialette/script.h"
#include "tools/dialette/script_runner.h"
#include "tools/dialette/simulator.h"

namespace {

using namespace dialette;

constexpr int kScriptError = 2;
constexpr platform::UINT_PTR kTickTimer = 1;
constexpr platform::UINT kTickMs = 50;
// How long a headless simulator that quits lets its own device finish playing.
constexpr std::chrono::seconds kFinishPlayingLimit{30};
constexpr platform::UINT kKeysWaiting = platform::WM_APP + 1;
constexpr platform::UINT kSignalled = platform::WM_APP + 2;

// A descriptor closed when it goes.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<std::string> ScriptText(const Options& options) {
  if (options.script_text) return options.script_text;
  if (!options.script_file) return std::nullopt;
  std::ifstream in(*options.script_file);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void DoKey(const KeyAction& action, Simulator& simulator) {
  switch (action.kind) {
    case KeyAction::kPress: simulator.Press(action.key); break;
    case KeyAction::kRing: simulator.Ring(); break;
    case KeyAction::kHangUp: simulator.HangUp(); break;
    case KeyAction::kMicrophone: simulator.SwitchMicrophone(); break;
    case KeyAction::kSpeak:
      if (auto spoken = simulator.Speak(action.file); !spoken) simulator.Note(spoken.error());
      break;
    case KeyAction::kQuit: platform::PostQuitMessage(0); break;
    case KeyAction::kNone:
    case KeyAction::kRedraw: break;
  }
}

int Run(const Options& options) {
  // Before any thread starts: the signals that end the simulator, and the terminal's
  // change of size, arrive as messages.
  sigset_t taken;
  sigemptyset(&taken);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&taken, s);
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  FdCloser signals{::signalfd(-1, &taken, SFD_CLOEXEC | SFD_NONBLOCK)};

  std::optional<std::vector<Command>> commands;
  if (options.script_file || options.script_text) {
    auto text = ScriptText(options);
    if (!text) {
      std::fprintf(stderr, "dialette: cannot read %s\n", options.script_file->c_str());
      return kScriptError;
    }
    auto parsed = ParseScript(*text);
    if (!parsed) {
      std::fprintf(stderr, "dialette: script %s\n", Describe(parsed.error()).c_str());
      return kScriptError;
    }
    commands = std::move(*parsed);
  }
  const std::filesystem::path line_audio = options.line_audio.value_or(platform::MachineRoot() / "wave");
  if (options.audio.starts_with("file:") &&
      std::filesystem::weakly_canonical(options.audio.substr(5)) == std::filesystem::weakly_canonical(line_audio)) {
    std::fprintf(stderr, "dialette: --audio %s is the application's own folder: it would hear itself\n",
                 options.audio.c_str());
    return kScriptError;
  }
  // The simulator's own device: chosen before the first wave call reads it.
  setenv("QRVLX_AUDIO", options.audio.c_str(), 1);

  EventList events;
  std::unique_ptr<Screen> screen;
  Keyboard keyboard;
  bool dirty = true;
  std::optional<ScriptRunner> runner;
  int exit_code = 0;
  std::string failure;
  bool stepping = false;
  // The script looks at the line after every event, so a state that passes at once
  // (a stream opened and closed within one look at the folder, an owner that
  // assigned the line and died) is still seen by the wait for it.
  auto advance = [&] {
    if (!runner || stepping) return;
    stepping = true;
    const auto outcome = runner->Step();
    stepping = false;
    if (outcome == ScriptRunner::Outcome::kRunning) return;
    exit_code = ScriptRunner::ExitCode(outcome);
    failure = runner->message();
    runner.reset();
    platform::PostQuitMessage(exit_code);
  };
  events.SetSink([&](const Event& event) {
    dirty = true;
    if (!screen) {
      std::printf("%s\n", Format(event).c_str());
      std::fflush(stdout);
    }
    advance();
  });

  std::optional<Simulator> simulator;
  std::optional<platform::DescriptorWatch> key_watch;
  std::optional<platform::DescriptorWatch> signal_watch;
  auto other = [&](platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
    if (message == platform::WM_TIMER) {
      simulator->Tick();
      // The seconds played and heard go on without an event.
      const LineState& state = simulator->model().state();
      if (state.playing || state.microphone) dirty = true;
    } else if (message == kKeysWaiting && screen) {
      while (auto ch = screen->NextKey()) DoKey(keyboard.Feed(*ch), *simulator);
      dirty = true;
      key_watch->Rearm();
    } else if (message == kSignalled) {
      signalfd_siginfo info;
      while (::read(signals.fd, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo != SIGWINCH) {
          platform::PostQuitMessage(0);
        } else if (screen) {
          screen->Resized();
          dirty = true;
        }
      }
      signal_watch->Rearm();
    }
    return 0;
  };
  simulator.emplace(events, line_audio, other);
  if (!simulator->ok()) {
    std::fprintf(stderr, "dialette: cannot make the \"DLTHIDDEN\" window\n");
    return kScriptError;
  }
  if (!options.headless) {
    screen = std::make_unique<Screen>();
    key_watch.emplace(STDIN_FILENO, simulator->window(), kKeysWaiting, 0, 0);
  }
  if (signals.fd >= 0) signal_watch.emplace(signals.fd, simulator->window(), kSignalled, 0, 0);
  platform::SetTimer(simulator->window(), kTickTimer, kTickMs);
  simulator->Tick();

  if (commands) runner.emplace(std::move(*commands), *simulator, simulator->model());
  const ScreenInfo info{options.audio, line_audio.string()};
  platform::MSG msg;
  while (platform::GetMessage(&msg, 0, 0, 0) > 0) {
    platform::DispatchMessage(&msg);
    advance();
    if (screen && dirty) {
      screen->Draw(simulator->model().state(), events, keyboard, info);
      dirty = false;
    }
  }
  if (!screen) simulator->FinishPlaying(kFinishPlayingLimit);
  simulator->Close();
  key_watch.reset();
  signal_watch.reset();
  screen.reset();
  if (!failure.empty()) std::fprintf(stderr, "dialette: %s\n", failure.c_str());
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "dialette: %s\n%s", options.error().c_str(), kUsage);
    return kScriptError;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Run(*options);
}
