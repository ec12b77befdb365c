// Asynchronous mode: a play returns at once, the program goes on, and
// AsyncWaitForCompletion collects the end of the play.
#include <qrvlx/qrvlx.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::string prompt = argc > 1 ? argv[1] : "welcome.vox";
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Line1");
  bool ringing = false;
  form.OnEvent([&](qrvlx::app::Line&, const std::string& event, std::vector<qrvlx::app::Value>&) {
    if (event == "IncomingCall") ringing = true;
  });
  (void)line.Set("ErrorPopup", false);
  (void)line.SetPhoneLine(1);
  if (std::system("farend RING 1 after=500") != 0) return 1;
  if (!form.RunUntil([&] { return ringing; }, std::chrono::seconds(60)) || !line.OffHook()) return 1;

  (void)line.Set("AsyncMode", true);           // OffHook and OnHook refuse to run from now on
  if (!line.PlayVox(prompt)) return 1;         // returns as soon as the play has started
  std::puts("playing, and the program is free meanwhile");
  auto done = line.AsyncWaitForCompletion();   // blocks (serving events) until the play ends
  std::printf("play finished: %s\n", done ? "ok" : done.error().description.c_str());
  (void)line.Set("AsyncMode", false);
  return done && line.OnHook() ? 0 : 1;
}
