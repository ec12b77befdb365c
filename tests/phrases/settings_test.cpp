// Prompt files declared from the [Voice] IPF keys of qrvlx.ini, through the settings
// reader, with the errors shown as error boxes and written to the shared log.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/log.h"
#include "common/readprof.h"
#include "phrases/prompt_files.h"
#include "platform/kernel/root.h"
#include "platform/ui/prompter.h"
#include "tests/phrases/ipf_fixture.h"
#include "tests/support/test_main.h"

namespace {

using namespace qrvlx;

TEST(PromptFileSettings, VoiceSectionDeclaresThePromptFiles) {
  testing_support::TempRoot root;
  testing_support::TempDir dir;
  const std::string a = phrases_test::WritePromptFile(dir.path(), 'A', 6000, 3).string();
  const std::string u = phrases_test::WritePromptFile(dir.path(), 'U', 11025, 2).string();
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini")
      << "[Voice]\r\nIPFA=" << a << "\r\nIPF_=" << a << "\r\nIPFa=" << a << "; 32K\r\nIPFb=" << a
      << ",33K\r\nIPFU=" << u << "\r\nMaxHandlesPerChannel=8\r\n";

  auto prompter = std::make_shared<platform::ui::ScriptedPrompter>();
  platform::ui::ScopedPrompter scoped(prompter);
  ResetSettings();
  ReadControlSettings();
  LogInit();
  LogEnable();
  OtherSettingsHooks hooks;
  hooks.prompt_file = IpfSettingsHandler;
  ReadOtherSettings(hooks);
  LogFlush(true);
  LogExit();

  EXPECT_EQ(g_Voice.MaxHandlesPerChannel, 8);
  ASSERT_NE(IpfFind('A'), nullptr);
  EXPECT_EQ(IpfFind('A')->path, a);
  EXPECT_EQ(IpfFind('A')->voxType, 0);
  EXPECT_EQ(IpfFind('a')->voxType, 1);
  EXPECT_EQ(IpfFind('b')->voxType, 0);
  EXPECT_EQ(IpfFind('U')->voxType, 0);

  struct Box {
    const char* caption;
    std::string text;
  };
  const Box boxes[] = {
      {"QRVLX.OCX: Error 30059", "qrvlx.ini, IPF: Invalid identifier"},
      {"QRVLX.OCX: Error 30058", "qrvlx.ini: Invalid rate 33K specified for IPF=" + a},
      {"QRVLX.OCX: Error 30064", "IPF " + u + " unknown digrate=11025, 24 KHz assumed"},
  };
  const auto shown = prompter->Shown();
  ASSERT_EQ(shown.size(), std::size(boxes));
  std::ifstream logFile(platform::MachineRoot() / "qrvlx.log", std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(logFile), {}};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(boxes[i].text);
    EXPECT_EQ(shown[i].title, boxes[i].caption);
    EXPECT_EQ(shown[i].Text(), boxes[i].text);
    const std::string line = "@F Error #" + std::string(boxes[i].caption + 17) + " " + boxes[i].text + "\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  IpfReleaseAll();
}

}  // namespace
