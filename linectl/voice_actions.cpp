// The voice actions: play, record, tones, digits and phrases on the control's line.
#include "linectl/voice_actions.h"

#include <cstdio>

#include "channels/file_errors.h"
#include "channels/file_layer.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/voice_args.h"
#include "phrases/phrase_line.h"

namespace qrvlx::voice {

namespace {

// Create for recording: read and write, no sharing.
constexpr int kRecordMode = kFileReadWrite | 0x10;
constexpr long kWaveSkipBytesPerSecond = 8000;

bool SyncLine(int line) {
  const ScChan* c = Chan(line);
  return c == nullptr || c->AsyncMode == 0;
}

// A play or record takes the open file. In synchronous mode the operation has ended
// when it returns, so the file is closed here whatever became of it (a back end that
// refuses the line before starting leaves the file open); in asynchronous mode the
// operation goes on and its completion closes the file.
struct HandedFile {
  int line;
  long handle;
  bool closeHere;
  int CloseFlag() const { return closeHere ? 0 : 1; }
  void Done() const {
    if (closeHere) LineFileClose(line, handle);
  }
};

HandedFile Hand(int line, long handle) { return {line, handle, SyncLine(line)}; }

}  // namespace

const DxApi& LineApi(int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->DxApi : GetDxApiTable(kUndefinedApiName);
}

std::string FileOpenErrorText(long result) { return FileErrorText(static_cast<int>(-result)); }

Status PlayFileAction(LineOwner* control, int line, const std::string& file, int fileType, int stopSelect,
                      const std::string& stopTones, long skipSecs, long offset) {
  const long h = LineFileOpen(line, file.c_str(), kFileRead | kFileShareRead);
  if (h < 0)
    return static_cast<Status>(
        ReportError(control, kErrOpen, "FileName=\"%s\" OPEN error %s", file.c_str(), FileOpenErrorText(h).c_str()));
  const long skip = skipSecs > 0 ? skipSecs * BytesPerSecond(fileType) : 0;
  const long target = skip + offset;
  const long at = LineFileSeek(line, h, target, kSeekSet);
  if (at != target) LogPrintf("@F AfTB_PlayFile: Seek error %ld\n", at);
  const HandedFile handed = Hand(line, h);
  const Status st =
      LineApi(line).PlayFile(control, line, static_cast<int>(h), fileType, stopSelect, stopTones.c_str(), handed.CloseFlag());
  handed.Done();
  return st;
}

Status PlayErrorMsgAction(LineOwner* control, int line, const std::string& file, int fileType) {
  const long h = LineFileOpen(line, file.c_str(), kFileRead | kFileShareRead);
  if (h < 0)
    return static_cast<Status>(
        ReportError(control, kErrOpen, "FileName=\"%s\" OPEN error %s", file.c_str(), FileOpenErrorText(h).c_str()));
  const HandedFile handed = Hand(line, h);
  const Status st = LineApi(line).PlayFile(control, line, static_cast<int>(h), fileType, kStopNone, "", handed.CloseFlag());
  handed.Done();
  return st;
}

Status PlayWaveAction(LineOwner* control, int line, const std::string& file, int stopSelect,
                      const std::string& stopTones, long skipSecs) {
  const long skip = skipSecs > 0 ? skipSecs * kWaveSkipBytesPerSecond : 0;
  return LineApi(line).PlayWave(control, line, file.c_str(), skip, stopSelect, stopTones.c_str(), 1);
}

Status RecordFileAction(LineOwner* control, int line, const std::string& file, int maxSecs, int maxSilence,
                        int beep, int fileType, int stopSelect, const std::string& stopTones, long append) {
  long h = -1;
  if (append == 0) {
    h = LineFileCreate(line, file.c_str(), kRecordMode);
  } else {
    h = LineFileOpen(line, file.c_str(), kRecordMode);
    if (h < 0) h = LineFileCreate(line, file.c_str(), kRecordMode);
  }
  if (h < 0)
    return static_cast<Status>(ReportError(control, kErrCreate, "FileName=\"%s\", CREATE error %s", file.c_str(),
                                           FileOpenErrorText(h).c_str()));
  if (append == -1) {
    (void)LineFileSeek(line, h, 0, kSeekEnd);
  } else if (append > 0) {
    (void)LineFileSeek(line, h, append * BytesPerSecond(fileType), kSeekSet);
  }
  const HandedFile handed = Hand(line, h);
  const Status st = LineApi(line).RecordFile(control, line, static_cast<int>(h), maxSecs, maxSilence, beep, fileType,
                                             stopSelect, stopTones.c_str(), handed.CloseFlag());
  handed.Done();
  return st;
}

Status RecordWaveAction(LineOwner* control, int line, const std::string& file, int maxSecs, int maxSilence,
                        int beep, int fileType, int stopSelect, const std::string& stopTones) {
  return LineApi(line).RecordWave(control, line, beep, maxSecs, maxSilence, -1, file.c_str(), fileType, stopSelect,
                                  stopTones.c_str(), 1);
}

Status PlayToneAction(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int maxSecs,
                      int offTime, int onTime, int repeat, int stopSelect, const std::string& stopTones) {
  return LineApi(line).PlayTone(control, line, amp1, amp2, freq1, freq2, onTime, offTime, repeat, maxSecs, stopSelect,
                                stopTones.c_str());
}

Status GetDigitsAction(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence,
                       const std::string& termTones, std::string* digits) {
  const DxApi& api = LineApi(line);
  const Status st = api.GetDigits(control, line, maxDigits, maxSecs, maxSilence, termTones.c_str());
  // A line without a back end has no digit buffer to read (its filler would report
  // the missing line a second time).
  const ScChan* chan = Chan(line);
  const bool hasBuffer = st == 0 || (chan != nullptr && chan->TelephonyType != kTelephonyUndefined);
  if (st != kTermAppTerminated && digits != nullptr && hasBuffer) {
    const char* text = api.GetDigitBuffer(control, line);
    *digits = text != nullptr ? text : "";
  }
  return st;
}

Status PlayPhraseAction(LineOwner* control, int line, const std::string& phrase, int stopSelect,
                        const std::string& stopTones, int voxFileType) {
  if (phrase.empty()) return 0;
  return PlayPhraseOnLine(control, line, phrase.c_str(), stopSelect, stopTones.c_str(), voxFileType);
}

}  // namespace qrvlx::voice
