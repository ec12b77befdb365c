// The far end's command protocol of the simulated boards: the input is a list of
// command lines, optionally followed by a line "#file" and the bytes of the file that
// SPEAK commands play (every SPEAK plays that file, whatever name it gives). After
// each input that changed the far end it is reset, so inputs do not build on each
// other. The file is written only for inputs that speak, and the time scale put back
// only when changed: neither is the far end's parsing.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "runtimes/dialogic/include/qrvlx/farend.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

constexpr std::size_t kMaxCommands = 32;

// Commands that change nothing the next input would see (SCALE is put back apart).
constexpr std::string_view kReadOnly[] = {"LINES", "NOW", "STATUS", "SCALE"};

// True when the command was accepted and may have changed the far end's state.
bool Run(const std::string& command) {
  char reply[256];
  if (qrvlx_farend_command(command.c_str(), reply, sizeof reply) != 0) return false;
  std::string word = command.substr(0, command.find_first_of(" \t"));
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::find(std::begin(kReadOnly), std::end(kReadOnly), word) == std::end(kReadOnly);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string speak = (fuzz::Setup() / "speak.wav").string();
  const auto [commands, file] = fuzz::Split(fuzz::Text(data, size), "\n#file\n");
  bool changed = false;
  fuzz::ForEachFarEndCommand(commands, kMaxCommands, speak, file,
                             [&changed](const std::string& command) { changed = Run(command) || changed; });
  if (changed) Run("RESET");
  if (qrvlx_farend_time_scale() != 1.0) (void)qrvlx_farend_set_time_scale(1.0);
  return 0;
}
