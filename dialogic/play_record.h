// Play and record on Dialogic lines: VOX files, WAVE files, lists of file regions, and
// the mix of several callers.
#pragma once

#include <string>

#include "channels/dxapi.h"
#include "dxxxlib.h"
#include "phrases/phrase_player.h"

namespace dialogic {

qrvlx::Status PlayFile(qrvlx::LineOwner* control, int line, int fileHandle, int voxType, int stopSelect,
                       const char* stopTones, int closeWhenDone);
qrvlx::Status PlayWave(qrvlx::LineOwner* control, int line, const char* fileName, long skipBytes,
                       int stopSelect, const char* stopTones, int closeWhenDone);
qrvlx::Status PlayFileList(qrvlx::LineOwner* control, int line, const qrvlx::FileRegion* regions, int voxType,
                           int stopSelect, const char* stopTones);
// The last argument closes the file when the recording ends (the caller's files are
// always handed over that way).
qrvlx::Status RecordFile(qrvlx::LineOwner* control, int line, int fileHandle, int maxSecs, int maxSilence,
                         int beep, int voxType, int stopSelect, const char* stopTones, int closeWhenDone);
// Records into a new WAVE file; length -1 records to the end (maximum time, silence,
// digit or hang-up). Without the close flag the file is closed here once the
// recording has ended, since the caller holds only its name.
qrvlx::Status RecordWave(qrvlx::LineOwner* control, int line, int beep, int maxSecs, int maxSilence, long length,
                         const char* fileName, int fileType, int stopSelect, const char* stopTones,
                         int closeWhenDone);
// timeSlots: the bus time slots the recording listens to.
qrvlx::Status RecordCallers(qrvlx::LineOwner* control, int line, std::span<const std::int32_t> timeSlots,
                            const char* fileName, int maxSecs, int maxSilence, int voxType, const char* stopTones,
                            int append);

// 21 and 22: how the last play ended.
int PlayReachedEnd(qrvlx::LineOwner* control, int line);
int PlayStoppedByDigit(qrvlx::LineOwner* control, int line);

// The log lines of a format block.
std::string DescribeXpb(const DX_XPB& xpb);

}  // namespace dialogic
