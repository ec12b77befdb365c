// voxconv: converts between headerless VOX files and WAVE files, and tells what a WAVE
// file holds and what a telephony board makes of it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/wave_source.h"
#include "commands.h"

namespace {

constexpr const char* kUsage =
    "usage: voxconv decode --type T [--law alaw|mulaw] [--bits 8|16] [--rate R] IN.vox OUT.wav\n"
    "       voxconv encode --type T [--law alaw|mulaw] [--gain DB | --normalize DB] [--dither]\n"
    "                      IN.wav OUT.vox\n"
    "       voxconv info FILE.wav\n"
    "       voxconv join OUT.wav IN.wav...\n"
    "\n"
    "Types: 0 ADPCM 6000 Hz, 1 ADPCM 8000 Hz, 2 8-bit A-law/mu-law 6000 Hz,\n"
    "3 8-bit A-law/mu-law 8000 Hz. --law applies to types 2 and 3 (default mulaw).\n"
    "decode writes a mono PCM WAVE of 8 (default) or 16 bits at the type's rate or at R\n"
    "(4000 to 192000 Hz). encode takes PCM of 8, 16, 24 or 32 bits, 32-bit float, A-law\n"
    "or mu-law WAVE files, plain or extensible, of any channel count (mixed to mono) and\n"
    "a rate of 4000 to 192000 Hz (resampled to the type's rate); --gain changes the level\n"
    "by DB decibels, --normalize brings the peak to DB decibels of full scale (DB <= 0),\n"
    "--dither adds triangular dither before rounding to 8 bits. Mu-law is encoded the\n"
    "way the sound card records it: polarity-inverted, which sounds the same.\n"
    "join decodes WAVE files a board plays (ADPCM, A-law, mu-law, 8-bit PCM at 6000 or\n"
    "8000 Hz) and joins them in order into one 8-bit PCM WAVE at 8000 Hz.\n";

// Usage errors exit with 2, which keeps them apart from a command's failure status of 1. The
// message is optional.
int Usage(const char* message) {
  if (message) std::fprintf(stderr, "voxconv: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

// A decimal number in [low, high], or nothing.
std::optional<double> Number(std::string_view text, double low, double high) {
  // strtod needs a NUL-terminated string, so the view is copied. Empty text, trailing characters,
  // infinity and NaN are rejected. Example: "8000x" stops at 'x' and is refused, while "1e4" is
  // accepted as 10000.
  const std::string value(text);
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || !std::isfinite(number) || number < low || number > high) return std::nullopt;
  return number;
}

}  // namespace

// The command is the first argument. info and join take plain arguments only; decode and encode
// take options and files in any order.
int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // With no arguments, usage goes to standard error with status 2. --help and -h print it to
  // standard output with status 0.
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
    // The first argument after join is the output. "join OUT" with no inputs passes this check and
    // leads to an output with no samples.
    if (args.size() < 2) return Usage("join takes an output file and the input files");
    return voxconv::Join(std::string(args[1]), {args.begin() + 2, args.end()});
  }
  const bool decode = command == "decode";
  if (!decode && command != "encode") return Usage("unknown command");

  // -1 marks --type as not given.
  int type = -1;
  voxconv::Law law = voxconv::Law::kMulaw;
  voxconv::DecodeOptions decodeOptions;
  audio::VoxEncodeOptions encodeOptions;
  bool gainGiven = false;
  std::vector<std::string> files;
  // An option that needs a value matches only when another argument follows it. Otherwise it
  // reaches the "--" branch and is refused as incomplete. The same happens to a decode-only option
  // given to encode, and the reverse.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < args.size();
    // The value must be a single digit from 0 to 3. If --type is given twice, the last value wins.
    if (arg == "--type" && hasValue) {
      const std::string value(args[++i]);
      if (value.size() != 1 || value[0] < '0' || value[0] > '3') return Usage("--type must be 0, 1, 2 or 3");
      type = value[0] - '0';
    } else if (arg == "--law" && hasValue) {
      const std::string_view value = args[++i];
      if (value == "alaw") {
        law = voxconv::Law::kAlaw;
      } else if (value == "mulaw") {
        law = voxconv::Law::kMulaw;
      } else {
        return Usage("--law must be alaw or mulaw");
      }
    } else if (arg == "--bits" && hasValue && decode) {
      const std::string_view value = args[++i];
      if (value != "8" && value != "16") return Usage("--bits must be 8 or 16");
      decodeOptions.bits = value == "8" ? 8 : 16;
    } else if (arg == "--rate" && hasValue && decode) {
      const auto rate = Number(args[++i], audio::kMinSourceRate, audio::kMaxSourceRate);
      // The rate must be a whole number as well as in range: "8000.5" is refused, and "8e3" is
      // accepted as 8000.
      if (!rate || *rate != std::floor(*rate)) return Usage("--rate must be a whole number of 4000 to 192000 Hz");
      decodeOptions.rate = static_cast<uint32_t>(*rate);
    } else if (arg == "--gain" && hasValue && !decode) {
      const auto gain = Number(args[++i], -96, 96);
      if (!gain) return Usage("--gain must be a number of decibels from -96 to 96");
      encodeOptions.gainDb = *gain;
      gainGiven = true;
    } else if (arg == "--normalize" && hasValue && !decode) {
      // The peak level must be from -96 to 0 dB, so normalizing can only target full scale or
      // below.
      const auto level = Number(args[++i], -96, 0);
      if (!level) return Usage("--normalize must be a peak level of -96 to 0 dB");
      encodeOptions.normalizePeakDb = *level;
    } else if (arg == "--dither" && !decode) {
      encodeOptions.dither = true;
    } else if (arg.starts_with("--")) {
      return Usage("unknown or incomplete option");
    } else {
      files.emplace_back(arg);
    }
  }
  if (type < 0) return Usage("--type is required");
  // gainGiven records --gain even when its value is 0.
  if (gainGiven && encodeOptions.normalizePeakDb) return Usage("give --gain or --normalize, not both");
  // The first plain argument is the input and the second is the output.
  if (files.size() != 2) return Usage("give one input and one output file");
  return decode ? voxconv::Decode(type, law, decodeOptions, files[0], files[1])
                : voxconv::Encode(type, law, encodeOptions, files[0], files[1]);
}
