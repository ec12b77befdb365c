// Pieces of the demo phone application shared between its files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// Where the demo finds its prompts and writes its results.
struct Paths {
  std::filesystem::path out;         // output folder: log, capture, recorded message
  std::filesystem::path root;        // machine root of the demo run (inside out)
  std::filesystem::path prompts;     // the demo's own prompts (*.vox, *.wav)
  std::filesystem::path vocabulary;  // the standard prompt files D.ipf and S.ipf
  std::filesystem::path farendTool;  // the far-end driver: the scripted caller's and a person's
  std::filesystem::path voxconvTool; // joins what the caller heard into one file
};

struct Options {
  bool interactive = false;
  double timeScale = 10;  // simulated seconds per real second
  std::filesystem::path out = "ivr-demo-output";
};

// Finds the prompts and the tools where qrvlx installed them, empties the output
// folder, writes the settings file of a fresh machine root and points this process at
// it. Returns an error text, or an empty string.
std::string PrepareRun(const Options& options, Paths& paths);

// One line of the transcript: who did what, and what came of it.
void Say(const char* who, const std::string& text);

// Starts a program (argv[0] is its path) with `in` and `out` as its standard input
// and output (-1: this process's own); returns its process id, or -1.
pid_t StartProgram(const std::vector<std::string>& argv, int in = -1, int out = -1);
// Waits for a started program; true when it exited with status 0.
bool WaitProgram(pid_t pid);

// The scripted caller: a child process that listens for cues from the application
// and acts on the far end of line 1 through the farend tool.
class ScriptedCaller {
 public:
  explicit ScriptedCaller(const Paths& paths);
  ~ScriptedCaller();
  ScriptedCaller(const ScriptedCaller&) = delete;
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  // Tells the caller what the application has just done ("ready", "pin", "message",
  // "done"); the caller answers as a person on the line would.
  void Cue(const std::string& cue);
  // Waits for the caller to finish; true when it did everything it meant to.
  bool Finish();

 private:
  pid_t pid_ = -1;
  int cueFd_ = -1;
};

// Joins everything the caller heard on line 1 into one 8-bit PCM WAVE file with the
// voxconv tool; returns the number of plays joined, or -1 with a message.
int JoinCapture(const Paths& paths, const std::filesystem::path& target);

}  // namespace demo
