// The dependency dumps of a verbose start-up: the runtime's libraries under the file
// names the binding loads, then the control's own module, each with its file time and
// path and followed by an empty line.
// std::regex trips a false GCC 12 warning inside <functional>.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>

#include "common/binding/runtime_files.h"
#include "common/depdump.h"
#include "linectl_fixture.h"
#include "platform/kernel/sysinfo.h"

namespace {

// The line of the dump that names `path`, with the empty line after its dump, or "".
std::string ModuleLine(const std::string& log, const std::string& path) {
  const std::string tail = "(" + path + ")\n\n";
  const std::size_t at = log.find(tail);
  if (at == std::string::npos) return {};
  const std::size_t begin = log.rfind('\n', at);
  return log.substr(begin == std::string::npos ? 0 : begin + 1, at + tail.size() - 1 - (begin + 1));
}

TEST(LineControlStartup, VerboseStartDumpsTheRuntimeLibrariesAndTheModule) {
  std::ofstream(platform::GetWindowsDirectory().value() + "/qrvlx.ini") << "[Control]\nLogStartup=Yes\n";
  linectl_test::Environment env;
  linectl_test::LogCapture capture;
  {
    qrvlx::app::Form form(true);
    ASSERT_NE(form.AddLine("Line1"), nullptr);
  }
  std::string log;
  for (const std::string& text : capture.Lines()) log += text;

  const std::string stamp = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d  )";
  const std::pair<const char*, const char*> libraries[] = {{"libSRLmt.DLL", "libsrlmt.so"},
                                                             {"libDXXmt.DLL", "libdxxmt.so"},
                                                             {"libDTImt.DLL", "libdtimt.so"},
                                                             {"libFaxmt.DLL", "libfaxmt.so"},
                                                             {"mnti.DLL", "libmnti.so"}};
  for (const auto& [name, file] : libraries) {
    SCOPED_TRACE(name);
    const std::string path = DialAPIRuntimePath(name).string();
    const std::string line = ModuleLine(log, path);
    EXPECT_TRUE(std::regex_match(line, std::regex(std::string(file) + " +" + stamp + R"(\(.*\)\n)"))) << line;
  }
  EXPECT_FALSE(ModuleLine(log, OwnModulePath()).empty());
  EXPECT_EQ(log.find("File not found"), std::string::npos);
  // Neither version strings nor link times.
  EXPECT_EQ(log.find("  InternalName "), std::string::npos);
}

}  // namespace
