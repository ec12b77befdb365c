// Reading [Tones] from qrvlx.ini: entries dropped with their error boxes, the rest
// kept.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "config/tone_list.h"
#include "config/tone_section.h"
#include "platform/kernel/root.h"
#include "platform/ui/prompter.h"
#include "tests/support/test_main.h"

namespace config {
namespace {

TEST(ToneSection, BadEntriesAreDroppedWithAnErrorBox) {
  testing_support::TempRoot root;
  auto prompter = std::make_shared<platform::ui::ScriptedPrompter>();
  platform::ui::ScopedPrompter scoped(prompter);
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini")
      << "[Tones]\n"
         "Disconnect3=f=425, on=250, off=250, repeat=3\n"
         "disconnect3=f=480\n"
         "Disconnect4=f=480\n"
         "Disconnect4=f=480\n"
         "Ring=f=440+20+5\n"
         "Digit5=f=1000\n"
         "DigitZ=f=900\n"
         "DigitZ=f=950\n"
         "Busy=f=480+30, f=620+30, on=500, off=500, repeat=2\n";
  FreeTones();
  ReadTones();

  const std::vector<platform::ui::Dialog> shown = prompter->Shown();
  struct Box {
    const char* title;
    const char* text;
  };
  // Tone keys compare without regard to case (disconnect3), and a key that stands
  // twice in the file reaches the handler twice (Disconnect4, DigitZ).
  const Box boxes[] = {
      {"QRVLX.OCX: Error 30044", "[Tone] Disconnect3 defined twice"},
      {"QRVLX.OCX: Error 30044", "[Tone] Disconnect4 defined twice"},
      {"QRVLX.OCX: Error 30042", "Invalid tone def Ring=f=440+20+5..., Code=2"},
      {"QRVLX.OCX: Error 30042", "Invalid tone def Digit5=f=1000..., Code=13"},
      {"QRVLX.OCX: Error 20006", "[Tone] DigitZ defined twice"},
  };
  ASSERT_EQ(shown.size(), std::size(boxes));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].title, boxes[i].title);
    EXPECT_EQ(shown[i].Text(), boxes[i].text);
  }
  const std::vector<Tone>& tones = TheToneList().Tones();
  ASSERT_EQ(tones.size(), 4u);
  EXPECT_EQ(tones[0].Id, 253);
  EXPECT_EQ(tones[1].Digit, 'Z');
  EXPECT_EQ(tones[1].F1, 900);  // the first DigitZ is kept
  EXPECT_EQ(tones[2].Id, 194);
  EXPECT_EQ(tones[3].Id, 193);
  EXPECT_EQ(tones[3].Repeat, 3);  // the first Disconnect3 is kept
  FreeTones();
  EXPECT_TRUE(TheToneList().Tones().empty());
}

}  // namespace
}  // namespace config
