// Preparing a demo run: the output folder, a fresh machine root with its settings
// file, and the prompts and tools where qrvlx installed them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "demo.h"

namespace demo {
namespace {

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// A folder the build named: absolute (an installed qrvlx's), or relative to this
// program's folder (the program installed with qrvlx itself).
std::filesystem::path BuiltFolder(const char* folder) {
  return (ProgramDirectory() / folder).lexically_normal();
}

}  // namespace

void Say(const char* who, const std::string& text) {
  std::printf("  %-7s %s\n", who, text.c_str());
  std::fflush(stdout);
}

std::string PrepareRun(const Options& options, Paths& paths) {
  const auto data = BuiltFolder(IVR_DEMO_DATA_DIR);
  const auto tools = BuiltFolder(IVR_DEMO_TOOLS_DIR);
  paths.prompts = data / "ivr-demo";
  paths.vocabulary = data / "prompts" / "32k";
  paths.farendTool = tools / "farend";
  paths.voxconvTool = tools / "voxconv";
  for (const auto& needed : {paths.prompts / "welcome.vox", paths.vocabulary / "D.ipf"}) {
    if (!std::filesystem::exists(needed)) {
      return "missing " + needed.string() + " (it is built with qrvlx; is espeak-ng installed?)";
    }
  }
  for (const auto& tool : {paths.farendTool, paths.voxconvTool}) {
    if (access(tool.c_str(), X_OK) != 0) return "missing the tool " + tool.string();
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
