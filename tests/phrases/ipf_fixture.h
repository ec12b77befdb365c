// Small prompt files for the phrase tests: prompt k of a file holds the text
// "<id>.<k>", so a region read back names the prompt it came from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "phrases/ipf_format.h"

namespace phrases_test {

inline std::vector<std::vector<std::uint8_t>> NamedPrompts(char id, int count) {
  std::vector<std::vector<std::uint8_t>> prompts;
  for (int k = 1; k <= count; ++k) {
    const std::string text = std::string(1, id) + "." + std::to_string(k);
    prompts.emplace_back(text.begin(), text.end());
  }
  return prompts;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::filesystem::path WritePromptFile(const std::filesystem::path& dir, char id, std::uint32_t rate,
                                             int count) {
  const auto path = dir / (std::string(1, id) + ".ipf");
  WriteBytes(path, qrvlx::BuildIpfImage(rate, NamedPrompts(id, count)));
  return path;
}

}  // namespace phrases_test
