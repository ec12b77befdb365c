// The simulator's command line.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace dialette {

struct Options {
  bool headless = false;
  std::optional<std::filesystem::path> script_file;  // --script FILE
  std::optional<std::string> script_text;            // -c 'cmd; cmd'
  std::string audio = "alsa";                        // --audio alsa[:pcm] | file:DIR | null
  std::optional<std::filesystem::path> line_audio;   // --line-audio DIR (default <root>/wave)
  bool help = false;
};

[[nodiscard]] std::expected<Options, std::string> ParseOptions(int argc, char** argv);
extern const char* const kUsage;

}  // namespace dialette
