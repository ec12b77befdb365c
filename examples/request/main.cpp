// request: two line controls of one program, on lines 1 and 2 of the simulated
// board: the reception on line 1 asks the agent on line 2 whether it is free.
//
//   request
#include <cstdio>

#include "request.h"

int main() {
  qrvlx::app::Form form;
  request::Desk desk(form);
  qrvlx::app::Line& reception = *form.AddLine("Reception");
  qrvlx::app::Line& agent = *form.AddLine("Agent");
  if (!reception.SetPhoneLine(1) || !agent.SetPhoneLine(2)) {
    std::fputs("request: lines 1 and 2 cannot be assigned\n", stderr);
    return 1;
  }
  desk.Serve(agent, "status", [](const std::string& question) {
    return question == "free?" ? "yes, put the caller through" : "I do not understand " + question;
  });
  const auto answer = desk.Ask(reception, 2, "free?", "status", std::chrono::seconds(10));
  std::printf("reception asked line 2 \"free?\": %s\n", answer ? answer->c_str() : "no answer");
  return answer ? 0 : 1;
}
