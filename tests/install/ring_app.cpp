// An application built from nothing but an installed qrvlx (pkg-config): it opens
// line 1, has the far end ring it, answers, plays a prompt and hangs up.
//
//   ring_app FARENDTOOL PROMPT.vox
#include <qrvlx/qrvlx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: ring_app FARENDTOOL PROMPT.vox\n", stderr);
    return 2;
  }
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Line1");
  bool ringing = false;
  form.OnEvent([&](qrvlx::app::Line&, const std::string& event, std::vector<qrvlx::app::Value>&) {
    if (event == "IncomingCall") ringing = true;
  });
  if (!line.Set("PhoneLine", std::int16_t{1})) return 1;
  const std::string ring = std::string("'") + argv[1] + "' RING 1";
  if (std::system(ring.c_str()) != 0) return 1;
  if (!form.RunUntil([&] { return ringing; }, std::chrono::minutes(1))) return 1;
  const bool played = line.Call("OffHook") && line.Call("PlayVox", {std::string(argv[2])}) && line.Call("OnHook");
  std::puts(played ? "answered and played" : "failed");
  return played ? 0 : 1;
}
