// Whole-process timing: `voxconv encode` of a 10-minute 48 kHz 16-bit stereo WAVE (a
// recording as an audio editor saves it) to type 1, against sox making the same 8 kHz
// mono VOX file (`sox IN.wav -r 8000 -c 1 -t vox OUT.vox`), alternating in one run.
// Prints the median wall and CPU time of each, the ratio and the load average.
// Usage: bench_voxconv_any [runs] (default 5).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/audio/process_timing.h"

namespace {

namespace fs = std::filesystem;

// Appends value little-endian, low byte first, in `bytes` bytes; for example, 16 with 4 bytes
// appends 0x10, 0, 0, 0.
void Put(std::vector<char>& b, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>(value >> (8 * i)));
}

// Ten minutes of a voice-like signal, slightly different on the two channels.
void WriteRecording(const fs::path& path) {
  constexpr uint32_t kRate = 48000, kSeconds = 600, kFrameBytes = 4;
  // 48000 × 600 × 4 = 115,200,000 bytes, which still fits in uint32_t.
  constexpr uint32_t kDataBytes = kRate * kSeconds * kFrameBytes;
  std::vector<char> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data chunk header, which is the 36, plus the samples.
  Put(header, 36 + kDataBytes, 4);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The fmt chunk: size 16, format 1 (PCM), 2 channels, the rate, 192000 bytes per second, 4-byte
  // frames and 16 bits per sample.
  Put(header, 16, 4);
  Put(header, 1, 2);
  Put(header, 2, 2);
  Put(header, kRate, 4);
  Put(header, kRate * kFrameBytes, 4);
  Put(header, kFrameBytes, 2);
  Put(header, 16, 2);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  Put(header, kDataBytes, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::mt19937 rng(3);
  std::vector<char> second;
  // Writes one second at a time, so the buffer holds 192,000 bytes rather than the whole file.
  for (uint32_t s = 0; s < kSeconds; ++s) {
    second.clear();
    for (uint32_t i = 0; i < kRate; ++i) {
      // t is the time in seconds, so the sines below run at 180, 720 and 2900 Hz under an envelope
      // that swings between 0 and 1.
      const double t = (static_cast<double>(s) * kRate + i) / kRate;
      const double envelope = 0.5 + 0.5 * std::sin(t * 5.3);
      const double voice = envelope * (0.3 * std::sin(t * 2 * M_PI * 180) + 0.15 * std::sin(t * 2 * M_PI * 720) +
                                       0.05 * std::sin(t * 2 * M_PI * 2900));
      // Noise is within ±0.01, so |voice ± noise| stays at most 0.51 and never overflows int16_t
      // after scaling by 32767.
      const double noise = (static_cast<double>(rng() % 2001) - 1000) * 1e-5;
      // Frames are written left then right; the right channel is 0.8 of the voice minus the noise.
      Put(second, static_cast<uint16_t>(static_cast<int16_t>(std::lround((voice + noise) * 32767))), 2);
      Put(second, static_cast<uint16_t>(static_cast<int16_t>(std::lround((0.8 * voice - noise) * 32767))), 2);
    }
    out.write(second.data(), static_cast<std::streamsize>(second.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // mkdtemp replaces the XXXXXX in this array itself, which then holds the folder's path.
  char folderTemplate[] = "/tmp/bench-voxconv-any-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const fs::path folder = folderTemplate;
  const fs::path wav = folder / "ten-minutes.wav";
  WriteRecording(wav);
  std::printf("input: %s, %ju bytes (10 minutes, 48000 Hz, 16 bits, stereo)\n", wav.c_str(),
              static_cast<uintmax_t>(fs::file_size(wav)));

  const std::string ours = (folder / "ours.vox").string(), theirs = (folder / "sox.vox").string();
  const std::vector<std::string> voxconv = {VOXCONV_PATH, "encode", "--type", "1", wav.string(), ours};
  const std::vector<std::string> sox = {"sox", wav.string(), "-r", "8000", "-c", "1", "-t", "vox", theirs};
  std::vector<double> oursWall, soxWall, oursCpu, soxCpu;
  for (int i = 0; i < runs; ++i) {
    // The two commands alternate in each run, so a change in machine load weighs on both alike.
    const bench::Times a = bench::Time(voxconv), b = bench::Time(sox);
    // Time returns wall -1 on any failed start or nonzero exit. One failure ends the benchmark and
    // removes the folder.
    if (a.wall < 0 || b.wall < 0) {
      std::fprintf(stderr, "a conversion failed (is sox installed?)\n");
      fs::remove_all(folder);
      return 1;
    }
    oursWall.push_back(a.wall);
    oursCpu.push_back(a.cpu);
    soxWall.push_back(b.wall);
    soxCpu.push_back(b.cpu);
  }
  double load[3] = {};
  getloadavg(load, 3);
  const double a = bench::Median(oursWall), b = bench::Median(soxWall);
  const double c = bench::Median(oursCpu), d = bench::Median(soxCpu);
  std::printf("voxconv encode: median wall %.0f ms, cpu %.0f ms over %d runs (output %ju bytes)\n", a * 1e3, c * 1e3,
              runs, static_cast<uintmax_t>(fs::file_size(ours)));
  std::printf("sox:            median wall %.0f ms, cpu %.0f ms over %d runs (output %ju bytes)\n", b * 1e3, d * 1e3,
              runs, static_cast<uintmax_t>(fs::file_size(theirs)));
  // A ratio above 1 means voxconv took longer than sox.
  std::printf("voxconv / sox: %.2fx wall, %.2fx cpu; load average %.2f %.2f %.2f\n", a / b, c / d, load[0], load[1],
              load[2]);
  fs::remove_all(folder);
  return 0;
}
