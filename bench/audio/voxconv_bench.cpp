// Whole-process timing: `voxconv decode` against `sox` decoding the same 10-minute
// 8 kHz VOX file to an 8-bit unsigned PCM WAVE. Prints the median wall time of each
// and the ratio. Usage: bench_voxconv [runs] (default 9).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "bench/audio/process_timing.h"

namespace {

namespace fs = std::filesystem;

using bench::Median;
using bench::Time;
using bench::Times;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  char folderTemplate[] = "/tmp/bench-voxconv-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const fs::path folder = folderTemplate;
  const fs::path vox = folder / "ten-minutes.vox";

  // Ten minutes of a voice-like signal at 8000 Hz, ADPCM as a recording holds it.
  {
    std::mt19937 rng(3);
    audio::AdpcmEncoder encoder;
    std::ofstream out(vox, std::ios::binary);
    std::vector<uint8_t> samples(8000), codes(4000);
    for (int second = 0; second < 600; ++second) {
      for (size_t i = 0; i < samples.size(); ++i) {
        const double t = second * 8000.0 + static_cast<double>(i);
        const double envelope = 0.5 + 0.5 * std::sin(t * 0.0007);
        samples[i] = static_cast<uint8_t>(
            128 + envelope * (60 * std::sin(t * 0.11) + 30 * std::sin(t * 0.37)) + (rng() % 5) - 2);
      }
      const size_t n = encoder.Encode(samples, codes.data());
      out.write(reinterpret_cast<const char*>(codes.data()), static_cast<std::streamsize>(n));
    }
  }
  std::printf("input: %s, %ju bytes (10 minutes, type 1)\n", vox.c_str(),
              static_cast<uintmax_t>(fs::file_size(vox)));

  const std::string ours = (folder / "ours.wav").string(), theirs = (folder / "sox.wav").string();
  const std::vector<std::string> voxconv = {VOXCONV_PATH, "decode", "--type", "1", vox.string(), ours};
  // -D: no dither, so sox does the same work (ADPCM to 8-bit unsigned PCM).
  const std::vector<std::string> sox = {"sox", "-D", "-t", "vox", "-r", "8000", vox.string(),
                                        "-e", "unsigned-integer", "-b", "8", theirs};
  std::vector<double> oursWall, soxWall, oursCpu, soxCpu;
  for (int i = 0; i < runs; ++i) {
    const Times a = Time(voxconv), b = Time(sox);
    oursWall.push_back(a.wall);
    oursCpu.push_back(a.cpu);
    soxWall.push_back(b.wall);
    soxCpu.push_back(b.cpu);
    if (a.wall < 0 || b.wall < 0) {
      std::fprintf(stderr, "a conversion failed (is sox installed?)\n");
      fs::remove_all(folder);
      return 1;
    }
  }
  const double a = Median(oursWall), b = Median(soxWall), c = Median(oursCpu), d = Median(soxCpu);
  std::printf("voxconv decode: median wall %.2f ms, cpu %.2f ms over %d runs (output %ju bytes)\n", a * 1e3,
              c * 1e3, runs, static_cast<uintmax_t>(fs::file_size(ours)));
  std::printf("sox:            median wall %.2f ms, cpu %.2f ms over %d runs (output %ju bytes)\n", b * 1e3,
              d * 1e3, runs, static_cast<uintmax_t>(fs::file_size(theirs)));
  std::printf("voxconv is %.1f times faster than sox (wall), %.1f times (cpu)\n", b / a, d / c);
  fs::remove_all(folder);
  return 0;
}
