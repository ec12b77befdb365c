// farend: drives the far end of the simulated Dialogic lines of a running application
// through its control socket, so a person can ring a line and press keys.
//
//   farend RING 1 ani=5551234 name="J Smith"    one command, its reply on stdout
//   farend                                      commands from standard input, one a line
//   farend --tapi ...                           the same for the simulated TAPI lines
//
// The commands are those of runtimes/dialogic/include/qrvlx/farend.h (LINES, RING, DIGITS,
// SPEAK, OUTCOME, ANSWER, HANGUP, TONE, BITS, WINK, STATUS, SCALE, NOW, RESET); with --tapi
// those of runtimes/tapi/include/tapi_farend.h (LINES, RING, DIGITS, SPEAK, OUTCOME, HANGUP,
// OFFER, FAIL, STATUS, SCALE, NOW). The machine root (QRVLX_ROOT) chooses which
// application's far end is reached.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/kernel/local_socket.h"
#include "platform/kernel/root.h"

namespace {

int Connect(bool tapi) { return platform::ConnectLocalService(tapi ? "tapi.farend" : "dialogic.farend"); }

// Sends one command and prints its reply; false when the connection is gone.
bool Exchange(int fd, const std::string& command, bool& ok) {
  std::string line = command;
  line.push_back('\n');
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  std::string reply;
  char c;
  while (true) {
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') break;
    reply += c;
  }
  std::cout << reply << std::endl;
  ok = reply.rfind("OK", 0) == 0;
  return true;
}

std::string Quote(const char* arg) {
  std::string s = arg;
  if (s.find_first_of(" \t") == std::string::npos) return s;
  // Quote the value (or the whole word) so that the far end reads it as one.
  auto eq = s.find('=');
  std::size_t at = eq != std::string::npos ? eq + 1 : 0;
  std::string quoted;
  quoted.append(s, 0, at);
  quoted.push_back('"');
  quoted.append(s, at, std::string::npos);
  quoted.push_back('"');
  return quoted;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tapi = argc > 1 && std::strcmp(argv[1], "--tapi") == 0;
  if (tapi) {
    --argc;
    ++argv;
  }
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << "usage: farend [--tapi] [COMMAND [ARGS...]]\n"
                 "  without a command, reads commands from standard input, one a line\n"
                 "  commands: LINES, RING <line> [rings=n] [ani=..] [dnis=..] [name=..], DIGITS <line> <digits>,\n"
                 "            SPEAK <line> <file>, OUTCOME <line> <result> [standing], ANSWER <line>,\n"
                 "            HANGUP <line>, TONE <line> f1=.. [f2=..] [on=..] [off=..] [count=..],\n"
                 "            BITS <line> <ABCD>, WINK <line>, STATUS <line>, SCALE [factor], NOW, RESET\n"
                 "  every command takes after=<ms> to happen later\n"
                 "  --tapi: the simulated TAPI lines: LINES, RING <line> [ani=..] [dnis=..] [name=..] [rings=n],\n"
                 "            DIGITS <line> <digits>, SPEAK <line> <file>, OUTCOME <number> <connected|busy|noanswer|silent>\n"
                 "            [delay=ms], HANGUP <line> [party=..], OFFER <group> <address> [ani=..],\n"
                 "            FAIL <function> <error|never|none> [reply], STATUS <line>, SCALE [factor], NOW\n";
    return 0;
  }
  int fd = Connect(tapi);
  if (fd < 0) {
    std::cerr << "farend: no application with simulated " << (tapi ? "TAPI" : "Dialogic") << " lines runs under "
              << platform::MachineRoot().string() << "\n";
    return 2;
  }
  bool ok = true;
  if (argc > 1) {
    std::string command;
    for (int i = 1; i < argc; ++i) {
      if (i > 1) command.push_back(' ');
      command.append(Quote(argv[i]));
    }
    if (!Exchange(fd, command, ok)) ok = false;
  } else {
    std::string line;
    bool all = true;
    while (std::getline(std::cin, line)) {
      if (line.empty() || line[0] == '#') continue;
      bool one = true;
      if (!Exchange(fd, line, one)) {
        std::cerr << "farend: the application closed the connection\n";
        all = false;
        break;
      }
      all = all && one;
    }
    ok = all;
  }
  close(fd);
  return ok ? 0 : 1;
}
