// Run splitting and list play of a phrase.
#include "phrases/phrase_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "common/readprof.h"
#include "phrases/ipf_format.h"
#include "phrases/phrase_dump.h"
#include "phrases/phrase_expand.h"
#include "phrases/phrase_log.h"
#include "phrases/phrase_parse.h"
#include "phrases/prompt_files.h"
#include "phrases/sprintf.h"

namespace qrvlx {

int SettingMaxHandlesPerChannel() {
  const int n = g_Voice.MaxHandlesPerChannel;
  return n < 1 ? 1 : n > 32 ? 32 : n;
}

PhraseFileLayer OsFileLayer() {
  PhraseFileLayer layer;
  layer.open = [](const std::string& path) -> std::expected<int, std::string> {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (fd > 0xFFFF) {  // the region list carries 16-bit handles
      ::close(fd);
      return std::unexpected(std::string(std::strerror(EMFILE)));
    }
    return fd;
  };
  layer.size = [](int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? long(st.st_size) : -1L;
  };
  layer.close = [](int fd) { ::close(fd); };
  return layer;
}

std::expected<PhraseList, PhraseError> PreparePhrase(std::string_view phrase) {
  PhraseList readSoFar;
  auto list = ParsePhrase(phrase, &readSoFar);
  if (!list) {
    if (list.error().text == kBadPhraseSyntax) DmpPhrase("Bad Phrase", readSoFar);
    return list;
  }
  auto expanded = ExpandPhrase(*list);
  if (expanded && list->size() > kMaxPhraseElements) {
    expanded = std::unexpected(PhraseError{kErrPhraseTooLong, kPhraseTooLong});
  }
  if (!expanded) {
    if (expanded.error().text == kPhraseTooLong) {
      PhraseLogPrintf("Phrase too long. Max = %d\n", int(kMaxPhraseElements));
    }
    return std::unexpected(expanded.error());
  }
  return list;
}

namespace {

struct Run {
  std::vector<FileRegion> regions;
  int voxType = kVoxUndef;
  int files = 0;
};

// Fills one run from element `next` on; returns the element where it ended.
std::size_t BuildRun(PhraseLine& line, const PromptFileRegistry& prompts, PhraseList& list, std::size_t next,
                     int voxFileType, Run& run) {
  auto report = [&](std::uint16_t code, const std::string& text) {
    if (line.ReportError) line.ReportError(code, text);
  };
  for (; next < list.size(); ++next) {
    if (run.regions.size() >= line.maxRegionsPerRun) break;
    PhraseElement& el = list[next];
    if (el.kind == kElFile) {
      if (el.voxType == kVoxUseProp) el.voxType = voxFileType;
      if (run.files >= line.maxHandlesPerChannel) break;
      if (run.voxType != kVoxUndef && run.voxType != el.voxType) break;
      auto fd = line.files.open(el.name);
      if (!fd) {
        report(kErrCannotOpen, Sprintf("Cannot open %s DOS error %s", el.name.c_str(), fd.error().c_str()));
        continue;
      }
      // A region's length is 32 bits: a file past 2 GiB plays its first 2 GiB.
      const long size = std::clamp<long>(line.files.size(*fd), 0, INT32_MAX);
      run.regions.push_back({0, std::uint16_t(*fd), 0, std::int32_t(size)});
      ++run.files;
      run.voxType = el.voxType;
      if (line.logDetail) PhraseLogPrintf("%s[%d]\n", el.name.c_str(), *fd);
    } else if (el.kind == kElPrompt) {
      const IpfEntry* ipf = prompts.Find(el.ipf);
      if (!ipf) {
        report(kErrIpfNotDefined, Sprintf("IPF%c not defined", el.ipf));
        continue;
      }
      const IpfDirEntry* entry = ipf->Prompt(el.prompt);
      // An entry whose offset or length does not fit a region (an offset read as -1
      // would end the list early) names no playable prompt.
      if (entry && (entry->offset > INT32_MAX || entry->length > INT32_MAX)) entry = nullptr;
      if (!entry) {
        report(kErrBadPromptNr, Sprintf("IPF%c.%d: invalid prompt nr", el.ipf, el.prompt));
        continue;
      }
      if (run.voxType != kVoxUndef && run.voxType != ipf->voxType) break;
      run.voxType = ipf->voxType;  // set before the open, as a prompt file fixes the run's type
      auto fd = line.files.open(ipf->path);
      if (!fd) {
        report(kErrCannotOpen, Sprintf("Cannot open %s DOS error %s", ipf->path.c_str(), fd.error().c_str()));
        continue;
      }
      // The directory is the file's own claim: a prompt that passes the end of the
      // file would have the list play read (and a renderer allocate) what is not there.
      if (std::uint64_t(entry->offset) + entry->length > std::uint64_t(std::max(line.files.size(*fd), 0L))) {
        line.files.close(*fd);
        report(kErrBadPromptNr, Sprintf("IPF%c.%d: prompt passes the end of the file", el.ipf, el.prompt));
        continue;
      }
      run.regions.push_back({0, std::uint16_t(*fd), std::int32_t(entry->offset), std::int32_t(entry->length)});
    } else if (el.kind == kElTyped) {
      continue;  // a typed value that said nothing
    } else {
      report(kErrInternal, Sprintf("Internal error (ElType=%d)", el.kind));
    }
  }
  return next;
}

}  // namespace

std::uint16_t PlayPhrase(PhraseLine& line, std::string_view phrase, int stopSelect, const std::string& stopTones,
                         int voxFileType) {
  auto hungUp = [&] { return line.IsHangupDetected && line.IsHangupDetected(); };
  auto list = PreparePhrase(phrase);
  if (!list) {
    if (line.ReportError) line.ReportError(list.error().code, list.error().text);
    return 0;
  }
  const PromptFileRegistry& prompts = line.prompts ? *line.prompts : PromptFiles();

  std::size_t next = 0;
  while (next < list->size()) {
    Run run;
    if (line.logDetail) PhraseLogPrintf("PlaySubPhrase: ");
    next = BuildRun(line, prompts, *list, next, voxFileType, run);
    if (run.regions.empty()) break;
    std::vector<FileRegion> regions = run.regions;
    regions.push_back({0, 0, -1, 0});
    const std::uint16_t status = line.PlayFileList ? line.PlayFileList(regions, run.voxType, stopSelect, stopTones) : 0;
    for (const FileRegion& r : run.regions) line.files.close(r.handle);
    if (status == 0 && hungUp()) break;
    if (next >= list->size()) break;
    if (line.TakeAbortPending && line.TakeAbortPending()) break;
    if (line.PlayStoppedByDigit && line.PlayStoppedByDigit()) break;
  }
  if (hungUp()) return line.HangupError ? line.HangupError() : 0;
  return 0;
}

}  // namespace qrvlx
