// Indexed prompt files: the input is the file, held in memory. It is declared as a
// prompt file (with and without a rate override), dumped, and its first prompts are
// played as a phrase the way the phrase renderer plays them, reading every region the
// player hands out.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "phrases/phrase_player.h"
#include "phrases/prompt_files.h"
#include "phrases/vox_pcm.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

// Prompts played per input: enough to reach past a short directory.
constexpr unsigned kPromptsPlayed = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Setup();
  fuzz::MemoryFile& file = fuzz::MemoryFile::Get();
  if (!file.Write(data, size)) return 0;
  const std::string& path = file.path();

  qrvlx::PromptFileRegistry registry({[](std::uint16_t, const std::string&) {}, {}, {}});
  if (registry.Declare('A', path) != 0) return 0;
  (void)registry.Declare('B', path + ";64K");
  (void)registry.Dump();

  const qrvlx::IpfEntry* entry = registry.Find('A');
  std::string phrase;
  for (unsigned k = 0; k <= std::min(entry->header.promptCount, kPromptsPlayed); ++k) {
    phrase += "A." + std::to_string(k) + ";B." + std::to_string(k) + ";";
  }
  qrvlx::PhraseLine line;
  line.prompts = &registry;
  line.PlayFileList = [](std::span<const qrvlx::FileRegion> regions, int voxType, int, const std::string&) {
    audio::AdpcmState state;
    std::vector<std::uint8_t> samples;
    for (const qrvlx::FileRegion& r : regions) {
      if (r.offset == -1) break;
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(r.length));
      const ssize_t got = ::pread(r.handle, bytes.data(), bytes.size(), r.offset);
      bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
      qrvlx::DecodeVox(voxType, bytes, state, samples);
    }
    return std::uint16_t{0};
  };
  (void)qrvlx::PlayPhrase(line, phrase, 1, "", 0);
  registry.ReleaseAll();
  return 0;
}
