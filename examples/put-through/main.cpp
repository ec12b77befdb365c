// put-through: answers a caller on one line of the simulated board and puts the caller
// through to a number dialled on a second line.
//
//   put-through IN_LINE OUT_LINE NUMBER SORRY.vox
//
// From another terminal: farend OUTCOME OUT_LINE connected, then farend RING IN_LINE;
// farend HANGUP on either line ends the call.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "put_through.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: put-through IN_LINE OUT_LINE NUMBER SORRY.vox\n", stderr);
    return 2;
  }
  qrvlx::app::Form form;
  qrvlx::app::Line& in = *form.AddLine("Inbound");
  qrvlx::app::Line& out = *form.AddLine("Outbound");
  bool ringing = false;
  form.OnEvent([&](qrvlx::app::Line& line, const std::string& event, std::vector<qrvlx::app::Value>&) {
    if (&line == &in && event == "IncomingCall") ringing = true;
  });
  for (auto [line, number] : {std::pair{&in, argv[1]}, std::pair{&out, argv[2]}}) {
    if (auto assigned = line->SetPhoneLine(static_cast<std::int16_t>(std::atoi(number))); !assigned) {
      std::fprintf(stderr, "put-through: %s\n", assigned.error().description.c_str());
      return 1;
    }
  }
  std::printf("waiting for a call on line %s\n", argv[1]);
  std::fflush(stdout);
  if (!form.RunUntil([&] { return ringing; }) || !in.OffHook()) return 1;
  const put_through::Outcome outcome = put_through::PutThrough(form, in, out, argv[3], argv[4]);
  if (!outcome.error.empty()) std::printf("%s\n", outcome.error.c_str());
  std::printf("dial result %d; %s\n", outcome.dialResult,
              outcome.connected ? ("connected until " + outcome.hungUp + " hung up").c_str() : "not connected");
  return outcome.connected ? 0 : 1;
}
