// The far end's command protocol of the simulated boards: the input is a list of
// command lines, optionally followed by a line "#file" and the bytes of the file that
// SPEAK commands play (every SPEAK plays that file, whatever name it gives). After
// each input the far end is reset, so inputs do not build on each other.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "runtimes/dialogic/include/farend.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

constexpr std::size_t kMaxCommands = 32;

void Run(const std::string& command) {
  char reply[256];
  (void)qrvlx_farend_command(command.c_str(), reply, sizeof reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string speak = (fuzz::Setup() / "speak.wav").string();
  const auto [commands, file] = fuzz::Split(fuzz::Text(data, size), "\n#file\n");
  fuzz::WriteFile(speak, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

  std::string_view rest = commands;
  for (std::size_t n = 0; n < kMaxCommands && !rest.empty(); ++n) {
    const auto [line, next] = fuzz::Split(rest, "\n");
    std::string command(line);
    if (command.starts_with("SPEAK")) {
      // SPEAK <line> <file>: only the harness's file is played.
      const std::size_t line_end = command.find(' ', 6);
      if (line_end == std::string::npos) continue;
      const std::size_t file_end = command.find(' ', line_end + 1);
      command = command.substr(0, line_end + 1) + speak +
                (file_end == std::string::npos ? "" : command.substr(file_end));
    }
    Run(command);
    rest = next;
  }
  Run("RESET");
  Run("SCALE 1");
  return 0;
}
