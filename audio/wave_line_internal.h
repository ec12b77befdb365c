// The steps the "Wave" back end's operations share (private to the back end).
#pragma once

#include "audio/wave_line.h"
#include "channels/line_owner.h"

namespace audio::wave_line {

using qrvlx::LineOwner;
using qrvlx::Status;

// Line 1, or line 0 for the control holding the sound card.
bool ServesLine(LineOwner* control, int line);
// ServesLine, or 20085 reported.
Status CheckLine(LineOwner* control, int line);

// Marks the simulated channel busy for one play, record or tone operation; a second
// one while it is marked fails with 20086.
class BusyMark {
 public:
  BusyMark() = default;
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  ~BusyMark();
  // 0, or 20086 reported through the control.
  Status Take(LineOwner* control);

 private:
  bool held_ = false;
};

// The record beep: 900 Hz at amplitude 8 for 0, 400, 800 or 2000 ms by RecordBeep 0-3.
Status PlayRecordBeep(LineOwner* control, int beep);

// Waits ms on the line clock, pumping messages; returns early when the line is
// hung up, aborted or stopped by a digit (true then).
bool WaitOnLineClock(LineOwner* control, int line, long long ms);

void SetHolder(SoundCardHolder holder);

Status PlayFile(LineOwner* control, int line, int fileHandle, int fileType, int stopSelect, const char* stopTones,
                int closeWhenDone);
Status PlayWave(LineOwner* control, int line, const char* fileName, long skipBytes, int stopSelect,
                const char* stopTones, int closeWhenDone);
Status PlayFileList(LineOwner* control, int line, const qrvlx::FileRegion* regions, int voxType, int stopSelect,
                    const char* stopTones);
Status RecordFile(LineOwner* control, int line, int fileHandle, int maxSecs, int maxSilence, int beep, int fileType,
                  int stopSelect, const char* stopTones, int closeWhenDone);
Status RecordWave(LineOwner* control, int line, int beep, int maxSecs, int maxSilence, long length,
                  const char* fileName, int fileType, int stopSelect, const char* stopTones, int closeWhenDone);
Status Dial(LineOwner* control, int line, const char* dialString);
Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason);
Status PlayTone(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int onTime, int offTime,
                int repeat, int maxSecs, int stopSelect, const char* stopTones);

}  // namespace audio::wave_line
