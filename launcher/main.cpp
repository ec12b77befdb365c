// The CD's start program: ends at once when the product named on its command line
// is installed, otherwise starts the setup program beside it. It shows nothing.
#include <string>

#include "launcher/launcher.h"

int main(int argc, char** argv) {
  // The raw command line, as the program would have received it whole.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return launcher::Launch(command_line);
}
