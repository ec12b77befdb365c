// Preparing a demo run: the output folder, a fresh machine root with its settings
// file, and the prompts built next to the program.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "examples/ivr-demo/demo.h"

namespace demo {
namespace {

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

void Say(const char* who, const std::string& text) {
  std::printf("  %-7s %s\n", who, text.c_str());
  std::fflush(stdout);
}

std::string PrepareRun(const Options& options, Paths& paths) {
  const auto share = ProgramDirectory().parent_path() / "share";
  paths.prompts = share / "ivr-demo";
  paths.vocabulary = share / "prompts" / "32k";
  paths.farendTool = ProgramDirectory() / "farend";
  for (const auto& needed : {paths.prompts / "welcome.vox", paths.vocabulary / "D.ipf"}) {
    if (!std::filesystem::exists(needed)) {
      return "missing " + needed.string() + " (it is built with the demo; is espeak-ng installed?)";
    }
  }

  std::error_code ec;
  paths.out = std::filesystem::absolute(options.out);
  std::filesystem::remove_all(paths.out, ec);
  paths.root = paths.out / "root";
  std::filesystem::create_directories(paths.root / "windows", ec);
  if (ec) return "cannot create " + paths.root.string() + ": " + ec.message();

  // The settings of the demo's machine: the log goes to the output folder, phrases
  // speak from the standard vocabulary at 32 kbit/s.
  std::ofstream ini(paths.root / "windows" / "qrvlx.ini");
  ini << "[Control]\n"
      << "LogDir=" << paths.out.string() << "\n"
      << "ErrorPopup=No\n"
      << "ShowDeviceDialog=no\n"
      << "[Voice]\n"
      << "IPFD=" << (paths.vocabulary / "D.ipf").string() << "\n"
      << "IPFS=" << (paths.vocabulary / "S.ipf").string() << "\n";
  if (!ini) return "cannot write the settings file in " + paths.root.string();

  setenv("QRVLX_ROOT", paths.root.c_str(), 1);
  setenv("QRVLX_TIME_SCALE", std::to_string(options.timeScale).c_str(), 1);
  return {};
}

}  // namespace demo
