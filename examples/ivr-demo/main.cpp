// ivr-demo: a small bank IVR on the simulated board.
//
//   ivr-demo [--interactive] [--out DIR] [--scale N]
//
// A caller rings line 1; the application answers, greets, says the balance and the
// date, asks for a PIN, reads it back, records a message, says goodbye and hangs up.
// By default a scripted caller (a second process) plays the far end; with
// --interactive the program tells you which farend commands to type in another
// terminal. The transcript goes to standard output; the log, the recorded message and
// everything the caller heard stay in the output folder named on the last line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo.h"
#include "ivr.h"

namespace {

constexpr const char* kUsage = "usage: ivr-demo [--interactive] [--out DIR] [--scale N]\n";

bool ParseOptions(int argc, char** argv, demo::Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--interactive") {
      options.interactive = true;
      options.timeScale = 1;
    } else if (arg == "--out" && i + 1 < argc) {
      options.out = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      char* end = nullptr;
      options.timeScale = std::strtod(argv[++i], &end);
      if (*end != '\0' || options.timeScale <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// What a person at the terminal is asked to do at each cue.
struct Person {
  demo::Paths paths;
  std::string Farend() const { return "QRVLX_ROOT=" + paths.root.string() + " " + paths.farendTool.string(); }
};

void TellPerson(void* context, const char* cue) {
  const auto& person = *static_cast<Person*>(context);
  const std::string cueText = cue;
  if (cueText == "ready") {
    std::printf("\n  >>> Ring line 1 from another terminal:\n      %s RING 1 ani=5551234 name=\"Pat Caller\"\n\n",
                person.Farend().c_str());
  } else if (cueText == "pin") {
    std::printf("\n  >>> Press your PIN and #:\n      %s DIGITS 1 4321#\n\n", person.Farend().c_str());
  } else if (cueText == "message") {
    std::printf("\n  >>> Speak a message (a WAVE file) or stay silent:\n      %s SPEAK 1 %s\n\n",
                person.Farend().c_str(), (person.paths.prompts / "callermsg.wav").c_str());
  }
  std::fflush(stdout);
}

void CueCaller(void* context, const char* cue) { static_cast<demo::ScriptedCaller*>(context)->Cue(cue); }

}  // namespace

int main(int argc, char** argv) {
  demo::Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  demo::Paths paths;
  if (const std::string error = demo::PrepareRun(options, paths); !error.empty()) {
    std::fprintf(stderr, "ivr-demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("ivr-demo: the Quorvel demo bank on the simulated board, line 1 (time scale %g)\n\n",
              options.timeScale);

  int status = 0;
  if (options.interactive) {
    Person person{paths};
    status = demo::RunIvr(options, paths, TellPerson, &person);
  } else {
    demo::ScriptedCaller caller(paths);
    status = demo::RunIvr(options, paths, CueCaller, &caller);
    if (!caller.Finish()) {
      demo::Say("caller", "did not get through the whole script");
      status = 1;
    }
  }

  const auto heard = paths.out / "caller-heard.wav";
  const int plays = demo::JoinCapture(paths, heard);
  std::printf("\n");
  if (plays >= 0) std::printf("  caller heard:     %s (%d plays)\n", heard.c_str(), plays);
  std::printf("  recorded message: %s\n", (paths.out / "message.wav").c_str());
  std::printf("  log:              %s\n", (paths.out / "qrvlx.log").c_str());
  std::printf("%s: %s\n", status == 0 ? "Done" : "Failed", paths.out.c_str());
  return status == 0 && plays >= 0 ? 0 : 1;
}
