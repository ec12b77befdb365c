// PlayPhrase on a line: the player's needs met by the channel table.
#include "phrases/phrase_line.h"

#include <cstring>
#include <string>

#include "channels/file_layer.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "phrases/phrase_player.h"
#include "platform/kernel/last_error.h"

namespace qrvlx {

// Builds a PhraseLine whose hooks wrap the line's file layer and the line's back-end operation
// table, then hands it to PlayPhrase together with the phrase. A missing channel or a null phrase
// returns 0 without playing anything.
Status PlayPhraseOnLine(LineOwner* control, int line, const char* phrase, int stopSelect, const char* stopTones,
                        int voxFileType) {
  ScChan* chan = Chan(line);
  if (chan == nullptr || phrase == nullptr) return 0;

  PhraseLine player;
  // Detail logging follows the control's level when a control is given, and the channel's level
  // otherwise; level 2 and above turns it on.
  player.logDetail = (control != nullptr ? control->LogLevel() : chan->LogLevel) >= 2;
  player.files.open = [line](const std::string& path) -> std::expected<int, std::string> {
    const long handle = LineFileOpen(line, path.c_str(), kFileRead | kFileShareRead);
    // A negative handle carries the system error number negated, which is turned into its text
    // here.
    if (handle < 0) return std::unexpected(std::string(SystemErrorText(-handle)));
    if (handle > 0xFFFF) {  // the region list carries 16-bit handles
      LineFileClose(line, handle);
      return std::unexpected(std::string(SystemErrorText(long(platform::ERROR_TOO_MANY_OPEN_FILES))));
    }
    return int(handle);
  };
  // Gets the size by seeking to the end, then seeks back to the start so later reads begin at
  // offset 0. A failed rewind gives -1; a failed first seek returns its own negative value.
  player.files.size = [line](int handle) {
    const long end = LineFileSeek(line, handle, 0, kSeekEnd);
    if (LineFileSeek(line, handle, 0, kSeekSet) < 0) return -1L;
    return end;
  };
  player.files.close = [line](int handle) { LineFileClose(line, handle); };

  player.PlayFileList = [control, line](std::span<const FileRegion> regions, int voxType, int select,
                                        const std::string& tones) -> std::uint16_t {
    // Each hook looks the line up again in the channel table. A missing channel or operation gives
    // 0 or false.
    ScChan* c = Chan(line);
    if (c == nullptr || c->DxApi.PlayFileList == nullptr) return 0;
    // The list goes to the back end in the line's phrase buffer; a run never holds
    // more regions than the buffer has room for.
    const FileRegion* list = regions.data();
    std::uint8_t* buffer = c->DxApi.GetPhraseBuffer ? c->DxApi.GetPhraseBuffer(control, line) : nullptr;
    // When the regions do not fit the buffer, or the line has no buffer, the caller's array is
    // passed as it is.
    if (buffer != nullptr && regions.size_bytes() <= kPhraseBufferSize) {
      std::memcpy(buffer, regions.data(), regions.size_bytes());
      list = reinterpret_cast<const FileRegion*>(buffer);
    }
    return c->DxApi.PlayFileList(control, line, list, voxType, select, tones.c_str());
  };
  player.IsHangupDetected = [control, line] {
    ScChan* c = Chan(line);
    return c != nullptr && c->DxApi.IsHangupDetected && c->DxApi.IsHangupDetected(control, line) != 0;
  };
  player.TakeAbortPending = [control, line] {
    ScChan* c = Chan(line);
    return c != nullptr && c->DxApi.TakeAbortPending && c->DxApi.TakeAbortPending(control, line) != 0;
  };
  player.PlayStoppedByDigit = [control, line] {
    ScChan* c = Chan(line);
    return c != nullptr && c->DxApi.PlayStoppedByDigit && c->DxApi.PlayStoppedByDigit(control, line) != 0;
  };
  player.ReportError = [control](std::uint16_t code, const std::string& text) {
    ReportError(control, code, "%s", text.c_str());
  };
  player.HangupError = [control, line]() -> std::uint16_t {
    // 0 means no hang-up error. A hang-up error needs a control with OnHangupErr on and
    // HangupDefer off.
    if (control == nullptr || !control->OnHangupErr() || control->HangupDefer()) return 0;
    return std::uint16_t(HangupError(control, line));
  };
  // A null stop-tone text is passed on as an empty string.
  return PlayPhrase(player, phrase, stopSelect, stopTones != nullptr ? stopTones : "", voxFileType);
}

}  // namespace qrvlx
