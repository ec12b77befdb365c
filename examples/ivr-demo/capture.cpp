// Joining what the caller heard: the simulated far end keeps each play towards the
// line as one WAVE file in the format played; voxconv decodes them in order into one
// 8-bit PCM file a person can listen to.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "demo.h"

namespace demo {

int JoinCapture(const Paths& paths, const std::filesystem::path& target) {
  const auto folder = paths.root / "farend" / "line1";
  std::vector<std::filesystem::path> plays;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().ends_with("-play.wav")) plays.push_back(entry.path());
  }
  std::sort(plays.begin(), plays.end());  // NNNN- prefixes keep the order of the call

  std::vector<std::string> command{paths.voxconvTool.string(), "join", target.string()};
  for (const auto& play : plays) command.push_back(play.string());
  if (!WaitProgram(StartProgram(command))) {
    std::fprintf(stderr, "ivr-demo: joining what the caller heard into %s failed\n", target.c_str());
    return -1;
  }
  return static_cast<int>(plays.size());
}

}  // namespace demo
