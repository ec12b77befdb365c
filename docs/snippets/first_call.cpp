// Answer a call on line 1, play a prompt, hang up.
#include <qrvlx/qrvlx.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::string prompt = argc > 1 ? argv[1] : "welcome.vox";
  qrvlx::app::Form form;                       // run mode: the controls start at once
  qrvlx::app::Line& line = *form.AddLine("Line1");
  bool ringing = false;
  form.OnEvent([&](qrvlx::app::Line& l, const std::string& event, std::vector<qrvlx::app::Value>&) {
    std::printf("%s: %s\n", l.Name().c_str(), event.c_str());
    if (event == "IncomingCall") ringing = true;
  });
  if (auto r = line.SetPhoneLine(1); !r) {
    std::printf("cannot take line 1: %s\n", r.error().description.c_str());
    return 1;
  }
  // The simulated caller rings in half a second (another terminal could do the same).
  if (std::system("farend RING 1 ani=5551234 after=500") != 0) return 1;
  if (!form.RunUntil([&] { return ringing; }, std::chrono::seconds(60))) return 1;

  std::printf("call from %s\n", line.ANI().value_or("?").c_str());
  const bool ok = line.OffHook() && line.PlayVox(prompt) && line.OnHook();
  return ok ? 0 : 1;
}
