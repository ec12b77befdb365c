// The simulator's command line.
#include "tools/dialette/options.h"

#include <string_view>

namespace dialette {

const char* const kUsage =
    "usage: dialette [--headless] [--script FILE | -c 'COMMAND; ...'] [--audio alsa[:PCM]|file:DIR|null]\n"
    "                [--line-audio DIR]\n"
    "Simulates telephone line 1 for the line controls of the machine root.\n"
    "  --headless      no screen: the event list goes to standard output\n"
    "  --script FILE   run the commands of FILE; -c runs the commands given\n"
    "                  (ring, keys TEXT, hangup, speak FILE, sleep MS,\n"
    "                   wait assigned|released|offhook|onhook|digits=TEXT|playing|idle [MS], quit)\n"
    "  --audio         where the simulator plays what the application plays (default alsa)\n"
    "  --line-audio    the application's file audio folder (default <root>/wave)\n"
    "Exit status: 0, 1 when a wait failed, 2 on a script or command-line error.\n";

// Walks the arguments once; for a repeated option the last value wins, and an unknown word ends
// parsing with an error. The checks that relate options to each other run after the loop, so the
// order of options on the line does not matter.
std::expected<Options, std::string> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop never reads
    // that value as an option. A value that begins with -- is still taken as a value.
    auto value = [&]() -> std::expected<std::string, std::string> {
      if (i + 1 >= argc) return std::unexpected(std::string(arg) + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--script" || arg == "-c" || arg == "--audio" || arg == "--line-audio") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      if (arg == "--script") options.script_file = *v;
      if (arg == "-c") options.script_text = *v;
      if (arg == "--audio") options.audio = *v;
      if (arg == "--line-audio") options.line_audio = *v;
    } else {
      return std::unexpected("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // Both options fill in a script, so giving both is refused rather than letting one silently win.
  if (options.script_file && options.script_text) return std::unexpected("give --script or -c, not both");
  const std::string_view audio = options.audio;
  // Only the form is checked here, not whether the device or folder exists. For example,
  // "file:out" passes, while "file:" alone fails the size check, since "file:" is five characters.
  const bool audio_ok = audio == "null" || audio == "alsa" || audio.starts_with("alsa:") ||
                        (audio.starts_with("file:") && audio.size() > 5);
  if (!audio_ok) return std::unexpected("--audio takes alsa[:PCM], file:DIR or null, not \"" + options.audio + "\"");
  return options;
}

}  // namespace dialette
