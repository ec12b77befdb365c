// attendant: answers a call on a line of the simulated board and runs the menu.
//
//   attendant LINE PROMPTS_DIR
//
// PROMPTS_DIR holds menu.vox, noinput.vox, invalid.vox and goodbye.vox. From another
// terminal: farend RING LINE, then farend DIGITS LINE 2 (support) or 9123# (extension
// 123), or nothing at all.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "attendant.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: attendant LINE PROMPTS_DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[2];
  const attendant::Prompts prompts{dir + "/menu.vox", dir + "/noinput.vox", dir + "/invalid.vox", dir + "/goodbye.vox"};
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Attendant");
  bool ringing = false;
  form.OnEvent([&](qrvlx::app::Line&, const std::string& event, std::vector<qrvlx::app::Value>&) {
    if (event == "IncomingCall") ringing = true;
  });
  if (auto assigned = line.SetPhoneLine(static_cast<std::int16_t>(std::atoi(argv[1]))); !assigned) {
    std::fprintf(stderr, "attendant: %s\n", assigned.error().description.c_str());
    return 1;
  }
  std::printf("waiting for a call on line %s\n", argv[1]);
  std::fflush(stdout);
  if (!form.RunUntil([&] { return ringing; }) || !line.OffHook()) return 1;
  const attendant::Choice choice = attendant::Run(line, prompts, {});
  (void)line.OnHook();
  if (!choice.error.empty()) std::printf("%s\n", choice.error.c_str());
  std::printf("after %d menu(s): %s\n", choice.attempts, choice.destination.empty() ? "no choice" : choice.destination.c_str());
  return choice.destination.empty() ? 1 : 0;
}
