// Phrases spoken from prompt files through the line control: what the caller hears
// is exactly the prompts' audio, one run after another, and a digit stops it.
#include <fstream>
#include <numeric>

#include "phrases/ipf_format.h"
#include "platform/kernel/root.h"
#include "voice_fixture.h"

namespace voice_test {
namespace {

// Prompt n of a file holds `size` bytes of a pattern seeded by the file and n, so
// every prompt's audio is recognisable in a capture.
Bytes Prompt(char file, int n, std::size_t size) { return Pattern(size, static_cast<unsigned>(file * 131 + n)); }

void WritePromptFile(const std::filesystem::path& path, char file, int count, std::size_t size) {
  std::vector<std::vector<std::uint8_t>> prompts;
  for (int n = 1; n <= count; ++n) {
    const Bytes p = Prompt(file, n, size);
    prompts.emplace_back(p.begin(), p.end());
  }
  Write(path, qrvlx::BuildIpfImage(8000, prompts));
}

class PhraseLine : public VoiceLine {
 protected:
  static constexpr std::size_t kPromptBytes = 2000;  // half a second at 32 kbit/s

  void SetUp() override {
    WritePromptFile(dir_.path() / "D.ipf", 'D', 80, kPromptBytes);
    WritePromptFile(dir_.path() / "S.ipf", 'S', 90, kPromptBytes);
    std::ofstream ini(platform::WindowsDirectory() / "qrvlx.ini");
    ini << "[Voice]\nMaxHandlesPerChannel=2\n"
        << "IPFD=" << (dir_.path() / "D.ipf").string() << "\n"
        << "IPFS=" << (dir_.path() / "S.ipf").string() << "\n";
    ini.close();
    VoiceLine::SetUp();
  }
  void TearDown() override {
    VoiceLine::TearDown();
    std::filesystem::remove(platform::WindowsDirectory() / "qrvlx.ini");
  }
};

TEST_F(PhraseLine, MoneyIsHeardAsItsPromptsWithoutGaps) {
  Answer();
  const int before = Captures();
  ASSERT_EQ(CallMethod("PlayPhrase", {std::string("mny=2.5")}), 0);
  // Both prompt files fit in one run, so the caller hears one play holding exactly
  // D.50 D.38 S.82 D.71 D.40 back to back.
  ASSERT_EQ(Captures(), before + 1);
  Bytes expected;
  for (const auto& [file, n] : {std::pair{'D', 50}, {'D', 38}, {'S', 82}, {'D', 71}, {'D', 40}}) {
    const Bytes p = Prompt(file, n, kPromptBytes);
    expected.insert(expected.end(), p.begin(), p.end());
  }
  EXPECT_EQ(Capture(before + 1), expected);
}

TEST_F(PhraseLine, ADigitStopsThePhrase) {
  Answer();
  const int before = Captures();
  // "num=123456789" is many prompts long; the caller presses a key after a second.
  ASSERT_EQ(FarEnd("DIGITS 1 5 after=1000"), "OK");
  ASSERT_EQ(CallMethod("PlayPhrase", {std::string("num=123456789")}), 0);
  ASSERT_EQ(Captures(), before + 1);
  const std::size_t heard = Capture(before + 1).size();
  EXPECT_GT(heard, 0u);
  EXPECT_LT(heard, 4 * kPromptBytes);  // stopped about a second in, far short of the phrase
}

}  // namespace
}  // namespace voice_test
