// voicemail: answers a call on a line of the simulated board and takes a message.
//
//   voicemail LINE PROMPTS_DIR MESSAGE.wav
//
// PROMPTS_DIR holds greeting.vox, menu.vox, saved.vox and goodbye.vox. From another
// terminal: farend RING LINE, then farend SPEAK LINE some.wav and farend DIGITS LINE #
// to end the message, and DIGITS LINE 1 to save it (2 records again).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "voicemail.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: voicemail LINE PROMPTS_DIR MESSAGE.wav\n", stderr);
    return 2;
  }
  const std::string dir = argv[2];
  const voicemail::Prompts prompts{dir + "/greeting.vox", dir + "/menu.vox", dir + "/saved.vox", dir + "/goodbye.vox"};
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Voicemail");
  bool ringing = false;
  form.OnEvent([&](qrvlx::app::Line&, const std::string& event, std::vector<qrvlx::app::Value>&) {
    if (event == "IncomingCall") ringing = true;
  });
  if (auto assigned = line.SetPhoneLine(static_cast<std::int16_t>(std::atoi(argv[1]))); !assigned) {
    std::fprintf(stderr, "voicemail: %s\n", assigned.error().description.c_str());
    return 1;
  }
  std::printf("waiting for a call on line %s\n", argv[1]);
  std::fflush(stdout);
  if (!form.RunUntil([&] { return ringing; }) || !line.OffHook()) return 1;
  const auto outcome = voicemail::TakeMessage(line, prompts, {}, argv[3]);
  (void)line.OnHook();
  if (!outcome.error.empty()) std::printf("%s\n", outcome.error.c_str());
  std::printf("%d recording(s); %s\n", outcome.recordings, outcome.saved ? "message saved" : "no message kept");
  return outcome.saved ? 0 : 1;
}
