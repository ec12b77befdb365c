// The phrase player: parses and expands a phrase, splits it into runs of one VOX
// type and plays each run as one file-region list through the line's back end, so
// the prompts of a run follow each other without gaps.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "channels/file_region.h"
#include "phrases/phrase_element.h"

namespace qrvlx {

class PromptFileRegistry;

// The line's phrase buffer holds 128 regions; one is the terminator.
inline constexpr std::size_t kPhraseBufferEntries = 128;

// How the player opens the files of a run: through operating-system handles or
// the board's file layer, whichever the line uses.
struct PhraseFileLayer {
  std::function<std::expected<int, std::string>(const std::string& path)> open;  // handle or error text
  std::function<long(int handle)> size;
  std::function<void(int handle)> close;
};

// The operating-system file layer (open for reading, fstat, close).
[[nodiscard]] PhraseFileLayer OsFileLayer();

// The MaxHandlesPerChannel setting of [Voice] (1 to 32).
[[nodiscard]] int SettingMaxHandlesPerChannel();

// Everything the player needs from the line it plays on.
struct PhraseLine {
  // The back end's list play: the regions (terminator included), the run's VOX
  // type, the stop-tone selection and text. Returns the operation's status.
  std::function<std::uint16_t(std::span<const FileRegion> regions, int voxType, int stopSelect,
                              const std::string& stopTones)>
      PlayFileList;
  std::function<bool()> IsHangupDetected;
  std::function<bool()> TakeAbortPending;
  std::function<bool()> PlayStoppedByDigit;
  // The control's error reporting (the first error of a call is the one raised).
  std::function<void(std::uint16_t code, const std::string& text)> ReportError;
  // The status that the hang-up error yields (0 when the line does not raise it).
  std::function<std::uint16_t()> HangupError;

  PhraseFileLayer files = OsFileLayer();
  const PromptFileRegistry* prompts = nullptr;  // nullptr: the process-wide registry
  int maxHandlesPerChannel = SettingMaxHandlesPerChannel();  // file elements per run
  std::size_t maxRegionsPerRun = kPhraseBufferEntries - 1;  // the back end may ask for fewer
  bool logDetail = false;                       // "PlaySubPhrase: " lines
};

// Parses and expands a phrase: the element list the player would play. Errors are
// returned, not reported; a syntax error also logs the elements read before it.
[[nodiscard]] std::expected<PhraseList, PhraseError> PreparePhrase(std::string_view phrase);

// Plays a phrase on a line. Errors are reported through line.ReportError as they
// happen; the result is 0, or the hang-up status when the caller hung up.
std::uint16_t PlayPhrase(PhraseLine& line, std::string_view phrase, int stopSelect,
                         const std::string& stopTones, int voxFileType);

}  // namespace qrvlx
