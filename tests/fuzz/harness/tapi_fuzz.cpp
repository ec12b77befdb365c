// The simulated TAPI provider's outside inputs: its device file tapi.ini and the far
// end's command protocol ("tapi.farend"). The input is the file's text, optionally
// followed by a line "#commands" and command lines (at most 32 are run), optionally
// followed by a line "#file" and the bytes of the file that SPEAK commands play
// (every SPEAK plays that file, whatever name it gives).
//
// Each input is one application's session, so inputs do not build on each other: the
// first application's start (lineInitialize) reads the file and loads the devices,
// every device's capabilities are asked for (its texts go back in the variable part),
// the first device is opened as its owner would open it, the commands run, the
// messages they caused are delivered, and lineShutdown unloads everything. What the
// far end was told (outcomes, failures) is cleared first and the time scale put back.
#include <tapi.h>
#include <tapi_farend.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/window/window.h"
#include "runtimes/tapi/src/provider.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

constexpr std::size_t kMaxCommands = 32;
constexpr std::uint32_t kDevicesAsked = 4;
constexpr std::uint32_t kApiVersion = 0x00020002;

void IgnoreMessage(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {}

// Every message waiting for this thread's windows, delivered.
void DeliverMessages() {
  platform::MSG message{};
  while (platform::PeekMessage(&message, 0, 0, 0, platform::PM_REMOVE)) (void)platform::DispatchMessage(&message);
}

// The capabilities of a device into a buffer with room for some of its texts.
void AskCapabilities(HLINEAPP app, std::uint32_t device) {
  alignas(LINEDEVCAPS) std::array<std::uint8_t, sizeof(LINEDEVCAPS) + 64> buffer{};
  auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer.data());
  caps->dwTotalSize = static_cast<std::uint32_t>(buffer.size());
  (void)lineGetDevCaps(app, device, kApiVersion, 0, caps);
}

// What the far end keeps beyond the application's session, back as it was.
void ForgetFarEndSettings() {
  tapisim::Provider& provider = tapisim::Provider::Get();
  {
    std::lock_guard hold(provider.mutex);
    provider.outcomes.clear();
    provider.failures.clear();
  }
  char reply[64];
  (void)qrvlx_tapi_farend_command("SCALE 1", reply, sizeof reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path devices = [] {
    const std::filesystem::path windows = fuzz::Setup() / "windows";
    std::filesystem::create_directories(windows);
    return windows / "tapi.ini";
  }();
  static const std::string speak = (fuzz::Setup() / "speak.wav").string();
  const auto [settings, script] = fuzz::Split(fuzz::Text(data, size), "\n#commands\n");
  const auto [commands, file] = fuzz::Split(script, "\n#file\n");
  fuzz::WriteFile(devices, reinterpret_cast<const std::uint8_t*>(settings.data()), settings.size());

  HLINEAPP app = 0;
  std::uint32_t count = 0;
  if (lineInitialize(&app, nullptr, IgnoreMessage, "fuzz", &count) != 0) return 0;
  for (std::uint32_t device = 0; device < std::min(count, kDevicesAsked); ++device) AskCapabilities(app, device);
  HLINE line = 0;
  if (count > 0) {
    (void)lineOpen(app, 0, &line, kApiVersion, 0, 0, LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE,
                   nullptr);
  }

  fuzz::ForEachFarEndCommand(commands, kMaxCommands, speak, file, [](const std::string& command) {
    char reply[256];
    (void)qrvlx_tapi_farend_command(command.c_str(), reply, sizeof reply);
  });
  DeliverMessages();

  // A failure asked for lineShutdown must not keep the session for the next input.
  if (!commands.empty()) ForgetFarEndSettings();
  (void)lineShutdown(app);
  DeliverMessages();
  return 0;
}
