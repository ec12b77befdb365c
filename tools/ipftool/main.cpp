// ipftool: builds, lists and extracts indexed prompt files.
//
//   ipftool build OUT.ipf --type T [--gain DB | --normalize DB] [--dither] INPUT...
//                                             one prompt per input, in order
//   ipftool list FILE.ipf                     header and directory
//   ipftool extract FILE.ipf N OUT [--type T] prompt N as VOX, or WAVE when OUT ends in .wav
//
// An input is a WAVE file (PCM of 8 to 32 bits, float, A-law or mu-law, any channels,
// 4000 to 192000 Hz: mixed to mono and resampled to the type's rate), a headerless VOX
// file already in the chosen type, or "@silence:MS" for MS milliseconds of silence. T
// is the VOX type 0-3 (24, 32, 48 or 64 kbit/s); the header rate says 6000 or 8000, so
// files of the 8-bit types 2 and 3 are declared with a ";48K" or ";64K" override in
// qrvlx.ini. --gain DB or --normalize DB (peak level) and --dither apply to every WAVE
// input, as voxconv encode applies them. Outputs appear only when complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/vox_format.h"
#include "audio/wave_file.h"
#include "audio/wave_format.h"
#include "audio/wave_to_vox.h"
#include "phrases/ipf_format.h"
#include "phrases/vox_pcm.h"
#include "tools/common/output_file.h"

namespace {

using namespace qrvlx;

constexpr long kMaxSilenceMs = 60000;

int Usage() {
  std::fputs(
      "usage: ipftool build OUT.ipf --type T [--gain DB | --normalize DB] [--dither] INPUT...\n"
      "       ipftool list FILE.ipf\n"
      "       ipftool extract FILE.ipf N OUT.vox|OUT.wav [--type T]\n"
      "T is the VOX type: 0 (24 kbit/s), 1 (32 kbit/s), 2 (48 kbit/s) or 3 (64 kbit/s).\n"
      "An INPUT is a WAVE file, a VOX file of type T, or @silence:MS.\n",
      stderr);
  return 2;
}

// A whole input file, or nullopt after printing why it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) {
  auto fail = [&](int error) {
    std::fprintf(stderr, "ipftool: cannot read %s: %s\n", path.c_str(), std::strerror(error));
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  std::vector<std::uint8_t> bytes;
  if (S_ISREG(st.st_mode)) bytes.reserve(std::size_t(st.st_size));
  std::uint8_t block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), block, block + n);
  }
}

// True when the file starts as a RIFF WAVE form. WAVE inputs are streamed; only what
// is read whole (VOX data) is loaded.
bool StartsAsWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  return in.read(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// Writes a whole output through a temporary sibling; false after printing why.
bool WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
  tools::OutputFile output;
  std::string error;
  if (output.Create(path, error) && output.Write(bytes, error) && output.Commit(error)) return true;
  std::fprintf(stderr, "ipftool: %s\n", error.c_str());
  return false;
}

std::optional<int> ParseType(const char* text) {
  if (text && std::strlen(text) == 1 && text[0] >= '0' && text[0] <= '3') return text[0] - '0';
  return std::nullopt;
}

// A WAVE file as VOX data of a type, or an error text.
std::optional<std::vector<std::uint8_t>> WaveVox(const std::string& path, int type,
                                                 const audio::VoxEncodeOptions& options, std::string& error) {
  auto source = audio::WaveSource::Open(std::filesystem::path(path));
  if (!source) {
    error = source.error();
    return std::nullopt;
  }
  if (source->truncated()) {
    std::fprintf(stderr, "ipftool: warning: %s is truncated: its data chunk says %u bytes, the file holds %u\n",
                 path.c_str(), source->format().dataSize, source->format().dataPresent);
  }
  std::vector<std::uint8_t> vox;
  const auto made = audio::WaveToVox(*source, type, false, options, [&](std::span<const std::uint8_t> bytes) {
    vox.insert(vox.end(), bytes.begin(), bytes.end());
    return true;
  });
  if (!made) {
    error = made.error();
    return std::nullopt;
  }
  return vox;
}

// A decimal number in [low, high], or nothing.
std::optional<double> Number(const char* text, double low, double high) {
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(number) || number < low || number > high) return std::nullopt;
  return number;
}

int Build(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string out = argv[2];
  std::optional<int> type;
  audio::VoxEncodeOptions options;
  bool gainGiven = false;
  std::vector<std::string> inputs;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
      type = ParseType(argv[++i]);
      if (!type) return Usage();
    } else if (std::strcmp(argv[i], "--gain") == 0 && i + 1 < argc) {
      const auto gain = Number(argv[++i], -96, 96);
      if (!gain) return Usage();
      options.gainDb = *gain;
      gainGiven = true;
    } else if (std::strcmp(argv[i], "--normalize") == 0 && i + 1 < argc) {
      options.normalizePeakDb = Number(argv[++i], -96, 0);
      if (!options.normalizePeakDb) return Usage();
    } else if (std::strcmp(argv[i], "--dither") == 0) {
      options.dither = true;
    } else {
      inputs.emplace_back(argv[i]);
    }
  }
  if (!type || inputs.empty() || (gainGiven && options.normalizePeakDb)) return Usage();
  if (inputs.size() > kIpfMaxPrompts) {
    std::fprintf(stderr, "ipftool: %zu prompts, at most %u fit in one file\n", inputs.size(), kIpfMaxPrompts);
    return 1;
  }
  const int rate = int(VoxTypeRate(*type));
  std::vector<std::vector<std::uint8_t>> prompts;
  for (const std::string& input : inputs) {
    if (input.starts_with("@silence:")) {
      const std::string digits = input.substr(9);
      char* end = nullptr;
      errno = 0;
      const long ms = std::strtol(digits.c_str(), &end, 10);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || errno != 0 ||
          ms > kMaxSilenceMs) {
        std::fprintf(stderr, "ipftool: %s: silence must be 0 to %ld ms\n", input.c_str(), kMaxSilenceMs);
        return 1;
      }
      const std::vector<std::uint8_t> silence(std::size_t(ms * rate / 1000), 128);
      prompts.push_back(EncodeVox(*type, silence));
      continue;
    }
    if (StartsAsWave(input)) {
      std::string error;
      auto vox = WaveVox(input, *type, options, error);
      if (!vox) {
        std::fprintf(stderr, "ipftool: %s: %s\n", input.c_str(), error.c_str());
        return 1;
      }
      prompts.push_back(std::move(*vox));
    } else {
      auto bytes = ReadAll(input);
      if (!bytes) return 1;
      prompts.push_back(std::move(*bytes));
    }
  }
  return WriteAll(out, BuildIpfImage(std::uint32_t(rate), prompts)) ? 0 : 1;
}

struct Loaded {
  std::vector<std::uint8_t> bytes;
  IpfHeader header;
  std::vector<IpfDirEntry> directory;
};

std::optional<Loaded> Load(const std::string& path) {
  auto bytes = ReadAll(path);
  if (!bytes) return std::nullopt;
  if (bytes->size() < kIpfHeaderBytes) {
    std::fprintf(stderr, "ipftool: %s: too short for a prompt file\n", path.c_str());
    return std::nullopt;
  }
  Loaded l;
  l.header = DecodeIpfHeader(std::span<const std::uint8_t, kIpfHeaderBytes>(bytes->data(), kIpfHeaderBytes));
  if (std::uint64_t(l.header.entryCount) * kIpfEntryBytes > bytes->size() - kIpfHeaderBytes) {
    std::fprintf(stderr, "ipftool: %s: directory of %u entries passes the end of the file\n", path.c_str(),
                 l.header.entryCount);
    return std::nullopt;
  }
  for (std::uint32_t k = 0; k < l.header.entryCount; ++k)
    l.directory.push_back(DecodeIpfDirEntry(std::span<const std::uint8_t, kIpfEntryBytes>(
        bytes->data() + kIpfHeaderBytes + k * kIpfEntryBytes, kIpfEntryBytes)));
  l.bytes = std::move(*bytes);
  return l;
}

int List(int argc, char** argv) {
  if (argc != 3) return Usage();
  auto l = Load(argv[2]);
  if (!l) return 1;
  const IpfHeader& h = l->header;
  std::printf("%s: %u prompts, %u directory entries, rate %u Hz, %u data bytes, file %zu bytes\n", argv[2],
              h.promptCount, h.entryCount, h.digRate, h.dataBytes, l->bytes.size());
  for (std::size_t k = 0; k < l->directory.size(); ++k) {
    const IpfDirEntry& e = l->directory[k];
    const bool inside = std::uint64_t(e.offset) + e.length <= l->bytes.size();
    std::printf("%5zu offset %u length %u%s\n", k + 1, e.offset, e.length, inside ? "" : " (past the end of the file)");
  }
  return 0;
}

int Extract(int argc, char** argv) {
  if (argc != 5 && argc != 7) return Usage();
  auto l = Load(argv[2]);
  if (!l) return 1;
  char* end = nullptr;
  const unsigned long n = std::strtoul(argv[3], &end, 10);
  if (*end || n == 0 || n > l->header.promptCount || n > l->directory.size()) {
    std::fprintf(stderr, "ipftool: %s: no prompt %s (prompts 1 to %u)\n", argv[2], argv[3],
                 std::min<std::uint32_t>(l->header.promptCount, std::uint32_t(l->directory.size())));
    return 1;
  }
  int type = l->header.digRate == 8000 ? kVox32K : kVox24K;
  if (argc == 7) {
    auto t = std::strcmp(argv[5], "--type") == 0 ? ParseType(argv[6]) : std::nullopt;
    if (!t) return Usage();
    type = *t;
  }
  const IpfDirEntry& e = l->directory[n - 1];
  if (std::uint64_t(e.offset) + e.length > l->bytes.size()) {
    std::fprintf(stderr, "ipftool: %s: prompt %lu passes the end of the file\n", argv[2], n);
    return 1;
  }
  const std::span<const std::uint8_t> data(l->bytes.data() + e.offset, e.length);
  const std::string out = argv[4];
  if (!out.ends_with(".wav") && !out.ends_with(".WAV")) return WriteAll(out, data) ? 0 : 1;
  audio::AdpcmState state;
  std::vector<std::uint8_t> samples;
  DecodeVox(type, data, state, samples);
  tools::OutputFile output;
  std::string error;
  if (!output.Create(out, error)) {
    std::fprintf(stderr, "ipftool: %s\n", error.c_str());
    return 1;
  }
  auto writer = audio::WaveWriter::Create(output.fd(), audio::kWaveTagPcm, VoxTypeRate(type));
  errno = 0;
  if (!writer || writer->Append(samples) != 0 || !output.Commit(error)) {
    if (error.empty()) error = "cannot write " + out + ": " + std::strerror(errno ? errno : ENOSPC);
    std::fprintf(stderr, "ipftool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "build") return Build(argc, argv);
  if (command == "list") return List(argc, argv);
  if (command == "extract") return Extract(argc, argv);
  return Usage();
}
