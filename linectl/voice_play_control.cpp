// Controlled play: a file played in segments while the caller moves through it with
// the forward, rewind and pause keys of the control digit text (positions 1 to 3);
// the speed and volume keys (positions 4 to 9) are handed to the back end.
//
// Each segment plays from the current position until the file ends or any digit
// arrives; how far it got is measured with the voice clock. The digit that stopped
// the segment is then read from the line's digit buffer and decides the next
// position: forward and rewind step RWSecs seconds (after the skip file, ZZTPath),
// pause waits for a key up to PauseSecs (or plays PausePath) and resumes a second
// before where it stopped.
#include <algorithm>
#include <functional>

#include "audio/wave_file.h"
#include "channels/file_layer.h"
#include "channels/line_file.h"
#include "channels/line_owner.h"
#include "channels/term_event.h"
#include "common/readprof.h"
#include "channels/voice_clock.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"

namespace qrvlx::voice {

namespace {

constexpr std::size_t kCtlDigitsLength = 10;

struct ControlKeys {
  char forward = 0;
  char rewind = 0;
  char pause = 0;
  std::string stopKeys;  // the keys of positions 1 to 3 that are used
  bool speedVolume = false;
};

char Key(const std::string& digits, std::size_t i) { return digits[i] == '-' ? 0 : digits[i]; }

Status CheckControlDigits(LineOwner* control, int line, const std::string& digits, ControlKeys* keys) {
  if (digits.size() != kCtlDigitsLength)
    return static_cast<Status>(ReportError(control, kErrCtlDigits, "PlayCtlDigits='%s', must have %d characters",
                                           digits.c_str(), static_cast<int>(kCtlDigitsLength)));
  keys->speedVolume = std::any_of(digits.begin() + 4, digits.end(), [](char c) { return c != '-'; });
  if (keys->speedVolume && LineApi(line).HasSpeedVolume(control, line) == 0)
    return static_cast<Status>(
        ReportError(control, kErrNoSpeedVolume, "Must use D40DRV -Y option for speed/volume control"));
  keys->forward = Key(digits, 1);
  keys->rewind = Key(digits, 2);
  keys->pause = Key(digits, 3);
  for (char k : {keys->forward, keys->rewind, keys->pause})
    if (k != 0) keys->stopKeys += k;
  return 0;
}

bool IsSetting(const char* path) { return path != nullptr && *path != 0 && std::string_view(path) != "-"; }

// What differs between a VOX file and a WAVE file: how a segment is played.
struct Segments {
  long size = 0;           // bytes that can be played
  long bytesPerSecond = 0;
  int fileType = 0;        // the type of the skip and pause files
  std::function<Status(long position, const std::string& stopKeys)> play;
};

// The loop shared by both kinds. `continueOn` says whether a digit that is none of
// forward, rewind and pause keeps the play going.
Status RunControlledPlay(LineOwner* control, int line, const ControlKeys& keys, const Segments& segments,
                         const std::function<bool(char digit)>& continueOn) {
  const DxApi& api = LineApi(line);
  const long bps = segments.bytesPerSecond;
  const long step = static_cast<long>(g_Voice.RWSecs) * bps;
  long position = 0;
  for (;;) {
    if (position > segments.size) position = segments.size - bps;
    // A rewind before the start plays from the start.
    if (position < 0) position = 0;
    const long long started = VoiceNowMs();
    if (Status st = segments.play(position, keys.stopKeys)) return st;
    if (api.PlayReachedEnd(control, line) != 0 || api.IsHangupDetected(control, line) != 0 ||
        api.TakeAbortPending(control, line) != 0)
      return 0;
    const long long playedMs = std::max(0LL, VoiceNowMs() - started);
    const long elapsed = position + static_cast<long>(playedMs * bps / 1000);

    std::string digits;
    if (Status st = GetDigitsAction(control, line, 1, 1, 1, "", &digits)) return st;
    char d = digits.empty() ? 0 : digits[0];
    if (d != 0 && d == keys.forward) {
      if (IsSetting(g_Voice.ZZTPath)) (void)PlayErrorMsgAction(control, line, g_Voice.ZZTPath, segments.fileType);
      position = elapsed + step;
    } else if (d != 0 && d == keys.rewind) {
      if (IsSetting(g_Voice.ZZTPath)) (void)PlayErrorMsgAction(control, line, g_Voice.ZZTPath, segments.fileType);
      position = elapsed - step;
    } else if (d != 0 && d == keys.pause) {
      if (IsSetting(g_Voice.PausePath)) {
        (void)PlayErrorMsgAction(control, line, g_Voice.PausePath, segments.fileType);
      } else {
        digits.clear();
        if (Status st = GetDigitsAction(control, line, 1, g_Voice.PauseSecs, 0, "", &digits)) return st;
        d = digits.empty() ? 0 : digits[0];
      }
      position = elapsed - bps;
    } else {
      // Any other digit: the play goes on (if it does) from where it stopped.
      position = elapsed;
    }
    if (api.IsHangupDetected(control, line) != 0 || api.TakeAbortPending(control, line) != 0) return 0;
    if (d == 0) return 0;
    if (keys.stopKeys.find(d) != std::string::npos) continue;
    if (!continueOn(d)) return 0;
  }
}

// Speed and volume around the loop: reset when asked, the keys handed over before
// and cleared after (unless the application is ending).
Status PrepareSpeedVolume(LineOwner* control, int line, const std::string& ctlDigits) {
  const DxApi& api = LineApi(line);
  if (ctlDigits[0] == 'y') {
    if (Status st = api.ResetSV(control, line)) return st;
  }
  return api.SetSVDigits(control, line, ctlDigits.c_str());
}

void FinishSpeedVolume(LineOwner* control, int line, const ControlKeys& keys, Status result) {
  if (keys.speedVolume && result != kTermAppTerminated) (void)LineApi(line).ClearSV(control, line);
}

}  // namespace

Status PlayFileCtlAction(LineOwner* control, int line, const std::string& file, int fileType,
                         const std::string& ctlDigits, int stopSelect, const std::string& stopTones) {
  ControlKeys keys;
  if (Status st = CheckControlDigits(control, line, ctlDigits, &keys)) return st;
  auto opened = OpenLineFileOrReport(control, line, file, kFileRead | kFileShareRead);
  if (!opened) return opened.error();
  Status st = PrepareSpeedVolume(control, line, ctlDigits);
  if (st == 0) {
    Segments segments;
    segments.fileType = fileType;
    segments.bytesPerSecond = BytesPerSecond(fileType);
    segments.size = std::max(0L, opened->Seek(0, kSeekEnd));
    segments.play = [&](long position, const std::string& stopKeys) -> Status {
      (void)opened->Seek(position, kSeekSet);
      return LineApi(line).PlayFile(control, line, static_cast<int>(opened->handle()), fileType, kStopAll,
                                    stopKeys.c_str(), 0);
    };
    st = RunControlledPlay(control, line, keys, segments, [&](char d) {
      const bool stops = stopSelect == kStopAll || (stopSelect == kStopListed && stopTones.find(d) != std::string::npos);
      return !stops;
    });
    FinishSpeedVolume(control, line, keys, st);
  }
  return st;
}

Status PlayWaveCtlAction(LineOwner* control, int line, const std::string& file, const std::string& ctlDigits) {
  ControlKeys keys;
  if (Status st = CheckControlDigits(control, line, ctlDigits, &keys)) return st;
  auto opened = OpenLineFileOrReport(control, line, file, kFileRead | kFileShareRead);
  if (!opened) return opened.error();
  // Positions count in the file's own data bytes: its header gives the byte rate and
  // where the data starts. A file that cannot be read as WAVE is left to the back
  // end's play to refuse; it then counts 3000 bytes a second from the file's start.
  Segments segments;
  segments.bytesPerSecond = BytesPerSecond(0);
  long dataStart = 0;
  segments.size = std::max(0L, opened->Seek(0, kSeekEnd));
  (void)opened->Seek(0, kSeekSet);
  if (auto reader = audio::WaveReader::Open(static_cast<int>(opened->handle()))) {
    dataStart = std::max(0L, opened->Seek(0, kSeekCur));
    segments.size = static_cast<long>(reader->dataSize());
    if (reader->format().nAvgBytesPerSec != 0) segments.bytesPerSecond = static_cast<long>(reader->format().nAvgBytesPerSec);
  }
  // The plays below open the file by name.
  (void)opened->Close();

  Status st = PrepareSpeedVolume(control, line, ctlDigits);
  if (st == 0) {
    segments.play = [&](long position, const std::string& stopKeys) -> Status {
      const long skip = position > 0 ? dataStart + position : 0;
      return LineApi(line).PlayWave(control, line, file.c_str(), skip, kStopAll, stopKeys.c_str(), 1);
    };
    // A WAVE play goes on exactly while the digit received is one of the control keys.
    st = RunControlledPlay(control, line, keys, segments, [](char) { return false; });
    FinishSpeedVolume(control, line, keys, st);
  }
  return st;
}

}  // namespace qrvlx::voice
