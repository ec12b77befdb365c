// Opening a TAPI line: the media modes it accepts when it refuses its own full set, and
// the wave devices its lineGetID classes give each direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/root.h"
#include "tapi_line_fixture.h"

namespace {

// Line 1 refuses to open with its capabilities' media modes (0x1C) and accepts only
// 0x0C; line 2 answers only "wave" but in three bytes; line 3 answers only "wave".
constexpr const char* kDevices =
    "[Line1]\nName=Sim line 1\nAddress=2001\nMediaModes=0x1C\nOpenMediaModes=0x0C\n"
    "[Line2]\nName=Sim line 2\nAddress=2002\nWaveClasses=wave\nIdSize=3\n"
    "[Line3]\nName=Sim line 3\nAddress=2003\nWaveClasses=wave\n";

class TapiOpenLine : public tapi_test::TapiLineTest {
 protected:
  void TearDown() override {
    TapiLineTest::TearDown();
    std::filesystem::remove(platform::WindowsDirectory() / "qrvlx.ini");
  }

  // Assigns one more control to the TAPI line `offset` after the first.
  void AssignAnother(const char* name, int offset) {
    qrvlx::app::Line* other = form_.AddLine(name);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Set("ErrorPopup", false).has_value());
    const auto assigned = other->SetPhoneLine(static_cast<std::int16_t>(first_ + offset));
    ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
  }

  // Whether a log line starts with `prefix`, holds `inner` after it and ends the line.
  bool Logged(const std::string& prefix, const std::string& inner) {
    const std::vector<std::string> lines = log_.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.starts_with(prefix) && l.find(inner, prefix.size()) != std::string::npos && l.ends_with("\n");
    });
  }
};

TEST_F(TapiOpenLine, ModesWaveClassesAndIdSizesChooseWhatTheLineUses) {
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << "[Control]\nLogStartup=Yes\n";
  Start(kDevices);
  AssignAnother("Line2", 1);
  AssignAnother("Line3", 2);

  struct Case {
    const char* prefix;
    const char* inner;
  };
  const Case cases[] = {
      // The full set is refused; each single mode is tried and the line opens with the
      // union of those it accepted.
      {"*ERROR* lineOpen(", ",OWNER+MONITOR,0x1c,NULL)="},
      {"*ERROR* lineOpen(", "INVALMEDIAMODE"},
      {"lineOpen(", ",OWNER+MONITOR,0xc,NULL)=OK"},
      {"Line device 0 uses WAVE input device ", ""},
      {"Line device 0 uses WAVE output device ", ""},
      // An id of three bytes is no id.
      {"*ERROR* lineGetID(wave), string size=3\n", ""},
      {"Line device 1: no WAVE input support\n", ""},
      {"Line device 1: no WAVE output support\n", ""},
      // "wave" alone serves both ways.
      {"Line device 2: no WAVE/in support, using 'WAVE' device ", ""},
      {"Line device 2: no WAVE/out support, using 'WAVE' device ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + "..." + c.inner);
    EXPECT_TRUE(Logged(c.prefix, c.inner));
  }
}

}  // namespace
