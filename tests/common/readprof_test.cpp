// Settings from qrvlx.ini: value types, checks and their error boxes, defaults
// kept for a missing file, section or value, exact-case keys, and the dump.
#include "common/readprof.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/log.h"
#include "common/strsave.h"
#include "platform/ui/prompter.h"
#include "tests/common/log_fixture.h"

using namespace log_test;

namespace {

// One error box as the tests compare it: the number read from the dialog title and the dialog
// text.
struct Box {
  int number;
  std::string text;
};

class Settings : public testing::Test {
 protected:
  // Settings start from their defaults, and every dialog goes to prompter_, where Boxes can read
  // it back.
  void SetUp() override {
    ResetSettings();
    platform::ui::SetPrompter(prompter_);
  }
  // Undoes SetUp in reverse order, then calls StrFreeAll.
  void TearDown() override {
    platform::ui::SetPrompter(nullptr);
    ResetSettings();
    StrFreeAll();
  }
  // Writes qrvlx.ini into platform::WindowsDirectory(), where the settings readers under test find
  // it.
  void Ini(const std::string& text) { WriteFile(platform::WindowsDirectory() / "qrvlx.ini", text); }
  // Turns each recorded dialog into a Box, and every title must match "QRVLX.OCX: Error %d" or the
  // test fails. The prompter is cleared afterwards, so each call returns only the boxes shown
  // since the previous call.
  std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& dialog : prompter_->Shown()) {
      int number = 0;
      EXPECT_EQ(std::sscanf(dialog.title.c_str(), "QRVLX.OCX: Error %d", &number), 1) << dialog.title;
      boxes.push_back({number, dialog.Text()});
    }
    prompter_->Clear();
    return boxes;
  }
  testing_support::TempRoot root_;
  std::shared_ptr<platform::ui::ScriptedPrompter> prompter_ =
      std::make_shared<platform::ui::ScriptedPrompter>();
};

// Key and value pairs that the prompt_file hook received; VoiceChecksInOrder clears it before each
// case.
std::vector<std::pair<std::string, std::string>> prompt_files;
void PromptFile(const char* key, const char* value) { prompt_files.emplace_back(key, value); }

}  // namespace

// Each case writes one [Control] line and checks the global after ReadControlSettings. Values
// match in any case (no, NO, Yes), but keys match only in exact case, so errorpopup=no is refused
// with box 30019 and ErrorPopup keeps its default 1. Blanks around LogDir are trimmed, and an
// empty HomeDir keeps the default.
TEST_F(Settings, ControlValuesAndErrors) {
  struct Case {
    std::string line;
    bool (*check)();
    std::vector<Box> boxes;
  } cases[] = {
      {"ErrorPopup=no", [] { return g_Control.ErrorPopup == 0; }, {}},
      {"ErrorPopup=NO", [] { return g_Control.ErrorPopup == 0; }, {}},
      {"LogForce=Yes", [] { return g_Control.LogForce == 1; }, {}},
      {"errorpopup=no", [] { return g_Control.ErrorPopup == 1; },
       {{30019, "qrvlx.ini, [Control]: Don't understand entry errorpopup=no"}}},
      {"ErrorPopup=maybe", [] { return g_Control.ErrorPopup == 1; },
       {{30019, "qrvlx.ini, [Control]: Don't understand entry ErrorPopup=maybe"}}},
      {"MaxLogFileSize=2500000", [] { return g_Control.MaxLogFileSize == 2500000; }, {}},
      {"LogDir=  /var/log/qrvlx  ", [] { return std::strcmp(g_Control.LogDir, "/var/log/qrvlx") == 0; }, {}},
      {"HomeDir=", [] { return std::strcmp(g_Control.HomeDir, "C:\\QRVLX") == 0; }, {}},
      {"Colour=blue", [] { return true; },
       {{30019, "qrvlx.ini, [Control]: Don't understand entry Colour=blue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Reset for each case, because a value accepted in one case would otherwise still be set in
    // the next.
    ResetSettings();
    Ini("[Control]\r\n" + c.line + "\r\n[Voice]\r\nSVStep=3\r\n");
    ReadControlSettings();
    EXPECT_TRUE(c.check());
    EXPECT_EQ(g_Voice.SVStep, 4);  // another section is not read
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].number, c.boxes[i].number);
      EXPECT_EQ(boxes[i].text, c.boxes[i].text);
    }
  }
}

// Each case reads one [Voice] line. A refused value keeps the default: SVStep outside 1 .. 10
// stays 4, a nine-character PlayCtlDigits keeps the default string, and MaxHandlesPerChannel=33
// stays 1. RWSecs accepts a negative number, WaveMapper understands only yes or no, and an empty
// PausePath gives "-". IPFA reaches the prompt_file hook, while IPF alone and IPFAB are refused.
TEST_F(Settings, VoiceChecksInOrder) {
  struct Case {
    std::string line;
    bool (*check)();
    std::vector<Box> boxes;
  } cases[] = {
      {"SVStep=10", [] { return g_Voice.SVStep == 10; }, {}},
      {"SVStep=0", [] { return g_Voice.SVStep == 4; },
       {{30021, "qrvlx.ini, [Voice]: SVStep=0, must be in range 1 .. 10"}}},
      {"SVStep=11", [] { return g_Voice.SVStep == 4; },
       {{30021, "qrvlx.ini, [Voice]: SVStep=11, must be in range 1 .. 10"}}},
      {"PlayCtlDigits=123456789", [] { return std::strcmp(g_Voice.PlayCtlDigits, "y310286455") == 0; },
       {{30020, "qrvlx.ini, [Voice]: PlayCtlDigits=123456789, must be 10 characters in string\n"}}},
      {"PlayCtlDigits=0123456789", [] { return std::strcmp(g_Voice.PlayCtlDigits, "0123456789") == 0; }, {}},
      {"MaxHandlesPerChannel=33", [] { return g_Voice.MaxHandlesPerChannel == 1; },
       {{30022, ".ini, [Voice]: MaxHandlesPerChannel=33, must be 1 .. 32"}}},
      {"MaxHandlesPerChannel=8", [] { return g_Voice.MaxHandlesPerChannel == 8; }, {}},
      {"RWSecs=-1", [] { return g_Voice.RWSecs == -1; }, {}},
      {"WaveMapper=No", [] { return g_Voice.WaveMapper == 0; }, {}},
      {"WaveMapper=off", [] { return g_Voice.WaveMapper == 1; },
       {{30019, "qrvlx.ini, [Voice]: Don't understand entry WaveMapper=off"}}},
      {"PausePath=", [] { return std::strcmp(g_Voice.PausePath, "-") == 0; }, {}},
      {"ZZTPath=/srv/zzt.vox", [] { return std::strcmp(g_Voice.ZZTPath, "/srv/zzt.vox") == 0; }, {}},
      {"IPFA=/srv/a.ipf", [] { return prompt_files.size() == 1 && prompt_files[0].first == "IPFA"; }, {}},
      {"IPF=/srv/x.ipf", [] { return prompt_files.empty(); },
       {{30019, "qrvlx.ini, [Voice]: Don't understand entry IPF=/srv/x.ipf"}}},
      {"IPFAB=/srv/x.ipf", [] { return prompt_files.empty(); },
       {{30019, "qrvlx.ini, [Voice]: Don't understand entry IPFAB=/srv/x.ipf"}}},
  };
  // Only prompt_file is set; the other hooks keep what a default-constructed OtherSettingsHooks
  // holds.
  OtherSettingsHooks hooks;
  hooks.prompt_file = PromptFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetSettings();
    prompt_files.clear();
    Ini("[Voice]\r\n" + c.line + "\r\n");
    ReadOtherSettings(hooks);
    EXPECT_TRUE(c.check());
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].number, c.boxes[i].number);
      EXPECT_EQ(boxes[i].text, c.boxes[i].text);
    }
  }
}

// One file checks three things. A key in [Signaling] in the wrong case is refused, so OnHookBits
// keeps "0000". RingBits=x is stored as written. The tone hook runs before the device-map hook,
// and the device-map hook already sees the [Signaling] and [ISDN] values.
TEST_F(Settings, SignalingIsdnAndReadingOrder) {
  // Static, so the hook lambdas can append to it while capturing nothing; it is cleared because a
  // static keeps its contents across runs.
  static std::vector<std::string> order;
  order.clear();
  Ini("[Signaling]\r\nOffHookBits=1111\r\nRingBits=x\r\nonhookbits=0\r\n"
      "[ISDN]\r\nAutoAccept=yes\r\n");
  OtherSettingsHooks hooks;
  hooks.read_tones = [] { order.push_back("tones"); };
  hooks.read_device_map = [] {
    order.push_back(std::string("devices ") + g_Signaling.OffHookBits + (g_IsdnAutoAccept ? " auto" : ""));
  };
  ReadOtherSettings(hooks);
  EXPECT_STREQ(g_Signaling.OffHookBits, "1111");
  EXPECT_STREQ(g_Signaling.RingBits, "x");
  EXPECT_STREQ(g_Signaling.OnHookBits, "0000");
  EXPECT_TRUE(g_IsdnAutoAccept);
  EXPECT_EQ(order, (std::vector<std::string>{"tones", "devices 1111 auto"}));
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].number, 30019);
  EXPECT_EQ(boxes[0].text, "qrvlx.ini, [Signaling]: Don't understand entry onhookbits=0");
}

// Key names that fill the 4096-byte list up to its last byte, with more keys after
// them: the list ends inside the buffer, the keys that fit are read, the rest are not.
TEST_F(Settings, KeyNamesThatFillTheListBuffer) {
  // The 4094 key characters, the NUL after them and the final NUL of the list make exactly 4096
  // bytes. SVStep and OffHookBits therefore fall outside the list and keep their defaults 4 and
  // "1100".
  const std::string longKey(4094, 'K');
  for (const char* section : {"Voice", "Signaling"}) {
    SCOPED_TRACE(section);
    Ini(std::string("[") + section + "]\n" + longKey + "=1\nSVStep=7\nOffHookBits=1\n");
    ReadOtherSettings();
    EXPECT_EQ(g_Voice.SVStep, 4);
    EXPECT_STREQ(g_Signaling.OffHookBits, "1100");
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].number, 30019);
    EXPECT_TRUE(boxes[0].text.starts_with(std::string("qrvlx.ini, [") + section + "]: Don't understand entry KKKK"))
        << boxes[0].text;
  }
}

// The first two reads run with no qrvlx.ini at all. The file written next has only [Other] and a
// [control] spelled in lower case, and neither is taken for [Control], so every default stays and
// no box is shown.
TEST_F(Settings, MissingFileOrSectionKeepsDefaults) {
  ReadControlSettings();
  ReadOtherSettings();
  Ini("[Other]\r\nErrorPopup=no\r\n[control]\r\nErrorPopup=no\r\n");
  ReadControlSettings();
  ReadOtherSettings();
  EXPECT_EQ(g_Control.ErrorPopup, 1);
  EXPECT_EQ(g_Control.MaxLogFileSize, 100000);
  EXPECT_EQ(g_Control.LogDir, nullptr);
  EXPECT_EQ(g_Voice.SVStep, 4);
  EXPECT_FALSE(g_IsdnAutoAccept);
  EXPECT_TRUE(Boxes().empty());
}

namespace {
std::string captured;
void Capture(const char* text) { captured += text; }
}  // namespace

// The dump lists every setting in a fixed order, writes flags as Yes or No and puts a blank line
// before [Voice]. RWSecs=-2 comes out as 65534, which is -2 taken as an unsigned 16-bit number.
TEST_F(Settings, DumpFormat) {
  Ini("[Control]\r\nLogDir=/tmp/logs\r\nLogStartup=Yes\r\n[Voice]\r\nRWSecs=-2\r\n");
  ReadControlSettings();
  ReadOtherSettings();
  captured.clear();
  // The previous sink is kept so that debug output after the dump goes where it went before.
  DebugOutputSink previous = SetDebugOutputSink(Capture);
  DumpControlSettings();
  DumpVoiceSettings();
  SetDebugOutputSink(previous);
  EXPECT_EQ(captured,
            "[Control]\n"
            "Dialogic=Yes\nErrorPopup=Yes\nHomeDir=C:\\QRVLX\nLogBuffer=Yes\nLogDir=/tmp/logs\n"
            "LogFileAppend=Yes\nLogForce=No\nLogStartup=Yes\nMaxLogFileSize=100000\n"
            "Win95ScBus=No\nAutoRoute=Yes\nShowDeviceDialog=Yes\n"
            "\n[Voice]\n"
            "FFSecs=10\nMaxHandlesPerChannel=1\nOneSecError=Yes\nPausePath=-\nPauseSecs=60\n"
            "PlayCtlDigits=y310286455\nRingsBeforeAnswer=1\nRWSecs=65534\nSVStep=4\nWinkTime=15\n"
            "ZZTPath=-\naLawVoxOnWave=No\nWaveMapper=Yes\n");
}
