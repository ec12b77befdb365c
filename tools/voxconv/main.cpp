// voxconv: converts between headerless VOX files and 8-bit PCM WAVE files, and tells
// what a telephony board makes of a WAVE file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace {

constexpr const char* kUsage =
    "usage: voxconv decode --type T [--law alaw|mulaw] IN.vox OUT.wav\n"
    "       voxconv encode --type T [--law alaw|mulaw] IN.wav OUT.vox\n"
    "       voxconv info FILE.wav\n"
    "       voxconv join OUT.wav IN.wav...\n"
    "\n"
    "Types: 0 ADPCM 6000 Hz, 1 ADPCM 8000 Hz, 2 8-bit A-law/mu-law 6000 Hz,\n"
    "3 8-bit A-law/mu-law 8000 Hz. --law applies to types 2 and 3 (default mulaw).\n"
    "decode writes an 8-bit unsigned PCM WAVE at the type's rate; encode takes an\n"
    "8-bit unsigned mono PCM WAVE at the type's rate. Mu-law is encoded the way the\n"
    "sound card records it: polarity-inverted, which sounds the same.\n"
    "join decodes WAVE files a board plays (ADPCM, A-law, mu-law, 8-bit PCM at 6000 or\n"
    "8000 Hz) and joins them in order into one 8-bit PCM WAVE at 8000 Hz.\n";

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "voxconv: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return Usage(nullptr);
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string_view command = args[0];
  if (command == "info") {
    if (args.size() != 2) return Usage("info takes one file");
    return voxconv::Info(std::string(args[1]));
  }
  if (command == "join") {
    if (args.size() < 2) return Usage("join takes an output file and the input files");
    return voxconv::Join(std::string(args[1]), {args.begin() + 2, args.end()});
  }
  if (command != "decode" && command != "encode") return Usage("unknown command");

  int type = -1;
  voxconv::Law law = voxconv::Law::kMulaw;
  std::vector<std::string> files;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--type" && i + 1 < args.size()) {
      const std::string value(args[++i]);
      if (value.size() != 1 || value[0] < '0' || value[0] > '3') return Usage("--type must be 0, 1, 2 or 3");
      type = value[0] - '0';
    } else if (args[i] == "--law" && i + 1 < args.size()) {
      const std::string_view value = args[++i];
      if (value == "alaw") {
        law = voxconv::Law::kAlaw;
      } else if (value == "mulaw") {
        law = voxconv::Law::kMulaw;
      } else {
        return Usage("--law must be alaw or mulaw");
      }
    } else if (args[i].starts_with("--")) {
      return Usage("unknown or incomplete option");
    } else {
      files.emplace_back(args[i]);
    }
  }
  if (type < 0) return Usage("--type is required");
  if (files.size() != 2) return Usage("give one input and one output file");
  return command == "decode" ? voxconv::Decode(type, law, files[0], files[1])
                             : voxconv::Encode(type, law, files[0], files[1]);
}
