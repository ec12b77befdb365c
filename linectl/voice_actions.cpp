// The voice actions: play, record, tones, digits and phrases on the control's line.
#include "linectl/voice_actions.h"

#include <cstdio>

#include "channels/file_errors.h"
#include "channels/file_layer.h"
#include "channels/line_file.h"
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
struct Handover {
  long handle;
  int closeWhenDone;
};

Handover HandOver(int line, LineFile& file) {
  if (SyncLine(line)) return {file.handle(), 0};
  return {file.Release(), 1};
}

}  // namespace

const DxApi& LineApi(int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->DxApi : GetDxApiTable(kUndefinedApiName);
}

Status PlayFileAction(LineOwner* control, int line, const std::string& file, int fileType, int stopSelect,
                      const std::string& stopTones, long skipSecs, long offset) {
  auto opened = OpenLineFileOrReport(control, line, file, kFileRead | kFileShareRead);
  if (!opened) return opened.error();
  const long skip = skipSecs > 0 ? skipSecs * BytesPerSecond(fileType) : 0;
  const long target = skip + offset;
  const long at = opened->Seek(target, kSeekSet);
  if (at != target) LogPrintf("@F AfTB_PlayFile: Seek error %ld\n", at);
  const Handover handed = HandOver(line, *opened);
  return LineApi(line).PlayFile(control, line, static_cast<int>(handed.handle), fileType, stopSelect, stopTones.c_str(),
                                handed.closeWhenDone);
}

Status PlayErrorMsgAction(LineOwner* control, int line, const std::string& file, int fileType) {
  auto opened = OpenLineFileOrReport(control, line, file, kFileRead | kFileShareRead);
  if (!opened) return opened.error();
  const Handover handed = HandOver(line, *opened);
  return LineApi(line).PlayFile(control, line, static_cast<int>(handed.handle), fileType, kStopNone, "",
                                handed.closeWhenDone);
}

Status PlayWaveAction(LineOwner* control, int line, const std::string& file, int stopSelect,
                      const std::string& stopTones, long skipSecs) {
  const long skip = skipSecs > 0 ? skipSecs * kWaveSkipBytesPerSecond : 0;
  return LineApi(line).PlayWave(control, line, file.c_str(), skip, stopSelect, stopTones.c_str(), 1);
}

Status RecordFileAction(LineOwner* control, int line, const std::string& file, int maxSecs, int maxSilence,
                        int beep, int fileType, int stopSelect, const std::string& stopTones, long append) {
  auto opened = append == 0 ? LineFile::Create(line, file, kRecordMode) : LineFile::Open(line, file, kRecordMode);
  if (!opened && append != 0) opened = LineFile::Create(line, file, kRecordMode);
  if (!opened)
    return static_cast<Status>(ReportError(control, kErrCreate, "FileName=\"%s\", CREATE error %s", file.c_str(),
                                           FileErrorText(opened.error()).c_str()));
  // The record writes from here on: a failed seek leaves it at the start.
  if (append == -1) {
    (void)opened->Seek(0, kSeekEnd);
  } else if (append > 0) {
    (void)opened->Seek(append * BytesPerSecond(fileType), kSeekSet);
  }
  const Handover handed = HandOver(line, *opened);
  return LineApi(line).RecordFile(control, line, static_cast<int>(handed.handle), maxSecs, maxSilence, beep, fileType,
                                  stopSelect, stopTones.c_str(), handed.closeWhenDone);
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
