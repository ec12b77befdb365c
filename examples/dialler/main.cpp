// dialler: calls a number on a line of the simulated board until the far end
// answers, retrying busy and no answer, and plays a message to whoever answers.
//
//   dialler LINE NUMBER MESSAGE.vox [--attempts N] [--pause SECONDS]
//
// What the far end does is up to it: from another terminal, farend OUTCOME LINE busy
// (or noanswer, connected, ...) chooses what the next dial finds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialler.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: dialler LINE NUMBER MESSAGE.vox [--attempts N] [--pause SECONDS]\n", stderr);
    return 2;
  }
  dialler::Policy policy;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--attempts") policy.maxAttempts = std::atoi(argv[i + 1]);
    if (option == "--pause") policy.retryPause = std::chrono::seconds(std::atoi(argv[i + 1]));
  }
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Dialler");
  if (auto assigned = line.SetPhoneLine(static_cast<std::int16_t>(std::atoi(argv[1]))); !assigned) {
    std::fprintf(stderr, "dialler: %s\n", assigned.error().description.c_str());
    return 1;
  }
  const dialler::Report report = dialler::Call(form, line, argv[2], argv[3], policy, [&](int attempt) {
    std::printf("attempt %d: dialling %s\n", attempt, argv[2]);
    std::fflush(stdout);
  });
  for (std::size_t i = 0; i < report.results.size(); ++i) std::printf("attempt %zu: result %d\n", i + 1, report.results[i]);
  if (!report.error.empty()) std::printf("%s\n", report.error.c_str());
  std::printf("%s\n", report.answered ? "answered: message played" : "not reached");
  return report.answered ? 0 : 1;
}
