// qrvlx-phrase: shows what a phrase expands to, or renders what a caller would hear.
//
//   qrvlx-phrase --expand PHRASE
//       prints the expanded element list on one line ("D.60 D.77 welcome.vox,UseProp");
//       needs no settings and no prompt files. A bad phrase prints the error text (and
//       why, where the text does not say it) on standard error and exits with 1.
//   qrvlx-phrase --render OUT.wav [--vox-type T] PHRASE
//       plays the phrase with the prompt files that qrvlx.ini declares ([Voice] IPF
//       keys, MaxHandlesPerChannel, aLawVoxOnWave) into a WAVE file: each run is decoded
//       as one list play would be. T is the VoxFileType for files without a type
//       (default 0). Errors are printed as they happen; the exit status is 1 when any
//       was reported. OUT.wav appears only when complete and only when something was
//       played or nothing failed; otherwise an existing OUT.wav stays as it was.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "audio/resampler.h"
#include "audio/wave_file.h"
#include "tools/common/output_file.h"
#include "common/readprof.h"
#include "audio/wave_format.h"
#include "phrases/ipf_format.h"
#include "phrases/phrase_dump.h"
#include "phrases/phrase_log.h"
#include "phrases/phrase_player.h"
#include "phrases/prompt_files.h"
#include "phrases/vox_pcm.h"

namespace {

using namespace qrvlx;

int Usage() {
  std::fputs("usage: qrvlx-phrase --expand PHRASE\n"
             "       qrvlx-phrase --render OUT.wav [--vox-type T] PHRASE\n",
             stderr);
  return 2;
}

// The error as the tool prints it: the system's text, then the reason it leaves out.
std::string ErrorText(const PhraseError& error) {
  return error.reason.empty() ? error.text : error.text + " (" + error.reason + ")";
}

int Expand(const char* phrase) {
  SetPhraseLogSink([](const std::string&) {});
  auto list = PreparePhrase(phrase);
  if (!list) {
    std::fprintf(stderr, "%s\n", ErrorText(list.error()).c_str());
    return 1;
  }
  std::printf("%s\n", ElementListText(*list).c_str());
  return 0;
}

struct RenderedRun {
  int rate;
  std::vector<std::uint8_t> samples;
};

int Render(const char* out, int voxFileType, const char* phrase) {
  bool failed = false;
  PromptFiles().SetHooks({[&](std::uint16_t code, const std::string& text) {
                            std::fprintf(stderr, "Error %u: %s\n", unsigned(code), text.c_str());
                            if (code != kErrIpfDigRate) failed = true;
                          },
                          {}, {}});
  // [Voice] of qrvlx.ini: the IPF keys, MaxHandlesPerChannel and aLawVoxOnWave, with
  // the settings reader's own checks (its error boxes go to standard error).
  ResetSettings();
  OtherSettingsHooks hooks;
  hooks.prompt_file = IpfSettingsHandler;
  ReadOtherSettings(hooks);
  const bool aLaw = g_Voice.aLawVoxOnWave != 0;

  std::vector<RenderedRun> runs;
  PhraseLine line;
  line.maxHandlesPerChannel = g_Voice.MaxHandlesPerChannel;
  line.ReportError = [&](std::uint16_t code, const std::string& text) {
    std::fprintf(stderr, "Error %u: %s\n", unsigned(code), text.c_str());
    failed = true;
  };
  line.PlayFileList = [&](std::span<const FileRegion> regions, int voxType, int, const std::string&) {
    if (voxType < 0 || voxType > 3) {
      std::fprintf(stderr, "Error: VOX type %d cannot be rendered\n", voxType);
      failed = true;
      return std::uint16_t(0);
    }
    RenderedRun run{int(VoxTypeRate(voxType)), {}};
    audio::AdpcmState state;  // one state for the whole list, as a list play has
    for (const FileRegion& r : regions) {
      if (r.offset == -1) break;
      std::vector<std::uint8_t> data(std::size_t(r.length < 0 ? 0 : r.length));
      const ssize_t got = ::pread(r.handle, data.data(), data.size(), r.offset);
      data.resize(got < 0 ? 0 : std::size_t(got));
      DecodeVox(voxType, data, state, run.samples, aLaw);
    }
    runs.push_back(std::move(run));
    return std::uint16_t(0);
  };
  // A phrase that cannot be parsed or expanded plays nothing; said here with its reason.
  if (auto prepared = PreparePhrase(phrase); !prepared) {
    std::fprintf(stderr, "Error %u: %s\n", unsigned(prepared.error().code), ErrorText(prepared.error()).c_str());
    IpfReleaseAll();
    return 1;
  }
  PlayPhrase(line, phrase, 1, "", voxFileType);

  int rate = 6000;
  for (const RenderedRun& r : runs) rate = std::max(rate, r.rate);
  std::vector<std::uint8_t> samples;
  for (const RenderedRun& r : runs) {
    auto resampler = audio::Pcm8Resampler::Create(r.rate, rate);
    if (!resampler) {
      std::fprintf(stderr, "qrvlx-phrase: %s\n", resampler.error().c_str());
      IpfReleaseAll();
      return 1;
    }
    resampler->Process(r.samples, samples);
    resampler->Finish(samples);
  }
  IpfReleaseAll();
  if (failed && runs.empty()) return 1;  // nothing was played: no file
  tools::OutputFile output;
  std::string error;
  if (!output.Create(out, error)) {
    std::fprintf(stderr, "qrvlx-phrase: %s\n", error.c_str());
    return 1;
  }
  auto writer = audio::WaveWriter::Create(output.fd(), audio::kWaveTagPcm, std::uint32_t(rate));
  errno = 0;
  if (!writer || writer->Append(samples) != 0 || !output.Commit(error)) {
    if (error.empty()) error = std::string("cannot write ") + out + ": " + std::strerror(errno ? errno : ENOSPC);
    std::fprintf(stderr, "qrvlx-phrase: %s\n", error.c_str());
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--expand") == 0) return Expand(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "--render") == 0) {
    int voxType = 0;
    int i = 3;
    if (std::strcmp(argv[i], "--vox-type") == 0) {
      if (argc != 6 || std::strlen(argv[4]) != 1 || argv[4][0] < '0' || argv[4][0] > '3') return Usage();
      voxType = argv[4][0] - '0';
      i = 5;
    }
    if (i != argc - 1) return Usage();
    return Render(argv[2], voxType, argv[i]);
  }
  return Usage();
}
