// Play and record operations of the "Win32" table.
#include "dialogic/play_record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/wave_file.h"
#include "audio/wave_format.h"
#include "channels/file_errors.h"
#include "channels/file_layer.h"
#include "channels/line_file.h"
#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "dialogic/completion.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/error_texts.h"
#include "dialogic/term_table.h"
#include "dialogic/vox_mode.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Starts the voice runtime's play and record operations on a line and waits for them. Each one
// checks the vox device, fills the line's transfer list with file regions and its termination
// table with digit, silence and time limits, and logs both when the line logs. It then arms the
// line's termination event, starts the runtime call with EV_ASYNC and hands over to
// WaitForCompletion. OpenFileHandle names the file the completion must close. It is set before the
// start and reset to 0 when the start fails. A LineFile holds a file for this side until Release
// hands it to the running operation.
constexpr unsigned kErrPlay = 20024;
constexpr unsigned kErrCreate = 20044;
constexpr unsigned kErrRecord = 20045;

// Nothing is logged at log level 0. The transfer list is described only on request, while the
// termination table always is.
void LogLists(int line, bool with_list) {
  if (qrvlx::Chan(line)->LogLevel == 0) return;
  if (with_list) LogPuts(DescribeTransferList(line).c_str());
  LogPuts(DescribeTermTable(line).c_str());
}

// A handle given with the close flag is this side's to close until the operation has
// started.
qrvlx::LineFile HandedFile(int line, int handle, int closeWhenDone) {
  // A handle of 0 or less, or no close flag, gives an empty LineFile, so this side closes nothing.
  return closeWhenDone != 0 && handle > 0 ? qrvlx::LineFile::Adopt(line, handle) : qrvlx::LineFile();
}

Status ReportCreateFailure(LineOwner* control, const char* fileName, int error) {
  return static_cast<Status>(qrvlx::ReportError(control, kErrCreate, "FileName=\"%s\", CREATE error %s", fileName,
                                                qrvlx::FileErrorText(error).c_str()));
}

// Once the operation has started with the close flag, its completion closes the file
// (through OpenFileHandle), so this side lets go of it.
void KeepWhileRunning(qrvlx::LineFile& file, int closeWhenDone) {
  if (closeWhenDone != 0) (void)file.Release();
}

}  // namespace

// Writes one line per field, naming known constants and writing UNKNOWN with the raw value for
// anything else.
std::string DescribeXpb(const DX_XPB& xpb) {
  char buf[128];
  std::string out = "XPB.wFileFormat = ";
  if (xpb.wFileFormat == FILE_FORMAT_VOX) std::snprintf(buf, sizeof buf, "FILE_FORMAT_VOX (0x%x)\n", xpb.wFileFormat);
  else if (xpb.wFileFormat == FILE_FORMAT_WAVE) std::snprintf(buf, sizeof buf, "FILE_FORMAT_WAVE (0x%x)\n", xpb.wFileFormat);
  else std::snprintf(buf, sizeof buf, "UNKNOWN (0x%x)\n", xpb.wFileFormat);
  out += buf;
  out += "XPB.wDataFormat = ";
  switch (xpb.wDataFormat) {
    case DATA_FORMAT_DIALOGIC_ADPCM: std::snprintf(buf, sizeof buf, "DATA_FORMAT_DIALOGIC_ADPCM (0x%x)\n", xpb.wDataFormat); break;
    case DATA_FORMAT_ALAW: std::snprintf(buf, sizeof buf, "DATA_FORMAT_ALAW (0x%x)\n", xpb.wDataFormat); break;
    case DATA_FORMAT_MULAW: std::snprintf(buf, sizeof buf, "DATA_FORMAT_MULAW (0x%x)\n", xpb.wDataFormat); break;
    case DATA_FORMAT_PCM: std::snprintf(buf, sizeof buf, "DATA_FORMAT_PCM (0x%x)\n", xpb.wDataFormat); break;
    default: std::snprintf(buf, sizeof buf, "UNKNOWN (0x%x)\n", xpb.wDataFormat); break;
  }
  out += buf;
  out += "XPB.nSamplesPerSec = ";
  const int rate = static_cast<int>(xpb.nSamplesPerSec);
  switch (xpb.nSamplesPerSec) {
    case DRT_6KHZ: std::snprintf(buf, sizeof buf, "DRT_6KHZ (%d)\n", rate); break;
    case DRT_8KHZ: std::snprintf(buf, sizeof buf, "DRT_8KHZ (%d)\n", rate); break;
    case DRT_11KHZ: std::snprintf(buf, sizeof buf, "DRT_11KHZ (%d)\n", rate); break;
    default: std::snprintf(buf, sizeof buf, "UNKNOWN (%d)\n", rate); break;
  }
  out += buf;
  std::snprintf(buf, sizeof buf, "XPB.wBitsPerSample = %d\n", xpb.wBitsPerSample);
  out += buf;
  return out;
}

Status PlayFile(LineOwner* control, int line, int fileHandle, int voxType, int stopSelect, const char* stopTones,
                int closeWhenDone) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::LineFile file = HandedFile(line, fileHandle, closeWhenDone);
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  StartTermTable(line);
  AddDigitMaskEntry(line, stopSelect, stopTones);
  ClearTransferList(line);
  // Play starts at the file's current position. A failed seek, which returns a negative value,
  // starts at 0.
  const long position = qrvlx::LineFileSeek(line, fileHandle, 0, qrvlx::kSeekCur);
  if (!AddTransferEntry(line, fileHandle, position < 0 ? 0 : position, -1))
    return static_cast<Status>(qrvlx::ReportError(control, kErrPlay, "Not enough memory for IOTTHandle."));
  LogLists(line, true);
  // With the close flag, the completion learns which handle to close. On a failed start this is
  // reset, and the LineFile still owns and closes the handle.
  ch.OpenFileHandle = closeWhenDone != 0 ? fileHandle : 0;
  qrvlx::PrepareTermEvent(control, line);
  // The vox type and the line's A-law setting pick the mode bits, and EV_ASYNC is always added.
  const unsigned short mode = static_cast<unsigned short>(VoxModeWord(voxType, LineIsALaw(line)) | EV_ASYNC);
  if (dx_play(vox.handle, TransferList(line), TermTable(line), mode) == -1) {
    ch.OpenFileHandle = 0;
    return ReportStartFailure(control, kErrPlay, "dx_play", line, vox.handle);
  }
  KeepWhileRunning(file, closeWhenDone);
  return WaitForCompletion(control, line, kErrPlay, "dx_play");
}

Status PlayFileList(LineOwner* control, int line, const qrvlx::FileRegion* regions, int voxType, int stopSelect,
                    const char* stopTones) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  StartTermTable(line);
  AddDigitMaskEntry(line, stopSelect, stopTones);
  ClearTransferList(line);
  // The region array ends at a null pointer or at the first region whose offset is -1.
  for (const qrvlx::FileRegion* r = regions; r != nullptr && r->offset != -1; ++r) {
    if (!AddTransferEntry(line, r->handle, r->offset, r->length))
      return static_cast<Status>(qrvlx::ReportError(control, kErrPlay, "Not enough memory for IOTTHandleRegion."));
  }
  // An empty list returns 0 without starting anything, although the termination table has already
  // been rebuilt.
  if (TransferListCount(line) == 0) return 0;  // nothing to play
  LogLists(line, true);
  // Region files are never closed by the completion. Their handles stay with the caller.
  qrvlx::Chan(line)->OpenFileHandle = 0;
  qrvlx::PrepareTermEvent(control, line);
  const unsigned short mode = static_cast<unsigned short>(VoxModeWord(voxType, LineIsALaw(line)) | EV_ASYNC);
  if (dx_play(vox.handle, TransferList(line), TermTable(line), mode) == -1)
    return ReportStartFailure(control, kErrPlay, "dx_play", line, vox.handle);
  return WaitForCompletion(control, line, kErrPlay, "dx_play");
}

Status PlayWave(LineOwner* control, int line, const char* fileName, long skipBytes, int stopSelect,
                const char* stopTones, int closeWhenDone) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // A null name is classified as the empty name. A classification failure is reported with the
  // classifier's own code and text.
  auto format = audio::ClassifyWaveFile(fileName != nullptr ? fileName : "");
  if (!format)
    return static_cast<Status>(qrvlx::ReportError(control, static_cast<unsigned>(format.error().code), "%s",
                                                  format.error().text.c_str()));
  // The format goes into the channel's own XPB, which dx_playiottdata is given by address.
  ch.WaveXpb.wFileFormat = format->wFileFormat;
  ch.WaveXpb.wDataFormat = format->wDataFormat;
  ch.WaveXpb.nSamplesPerSec = format->nSamplesPerSec;
  ch.WaveXpb.wBitsPerSample = format->wBitsPerSample;
  auto file = qrvlx::OpenLineFileOrReport(control, line, fileName, qrvlx::kFileRead | qrvlx::kFileShareRead);
  // The open failure has already been reported, so only its status is returned.
  if (!file) return file.error();
  const int fd = static_cast<int>(file->handle());
  StartTermTable(line);
  AddDigitMaskEntry(line, stopSelect, stopTones);
  ClearTransferList(line);
  // A negative skip becomes 0. The file is positioned at the skip and the entry starts there, so a
  // skip of 44 plays from byte 44.
  const long skip = skipBytes > 0 ? skipBytes : 0;
  (void)file->Seek(skip, qrvlx::kSeekSet);
  if (!AddTransferEntry(line, fd, skip, -1))
    return static_cast<Status>(qrvlx::ReportError(control, kErrPlay, "Not enough memory for IOTTHandle."));
  if (ch.LogLevel != 0) LogPuts(DescribeXpb(ch.WaveXpb).c_str());
  LogLists(line, true);
  // The file is handed to the completion only with the close flag. Otherwise this side keeps it.
  ch.OpenFileHandle = closeWhenDone != 0 ? fd : 0;
  qrvlx::PrepareTermEvent(control, line);
  if (dx_playiottdata(vox.handle, TransferList(line), TermTable(line), &ch.WaveXpb, EV_ASYNC) == -1) {
    ch.OpenFileHandle = 0;
    return ReportStartFailure(control, kErrPlay, "dx_playiottdata", line, vox.handle);
  }
  KeepWhileRunning(*file, closeWhenDone);
  const Status st = WaitForCompletion(control, line, kErrPlay, "dx_playiottdata");
  // Without the close flag nobody else holds the file: a synchronous play has ended and
  // the file closes here; an asynchronous one goes on with it.
  if (ch.AsyncMode != 0) (void)file->Release();
  return st;
}

Status RecordFile(LineOwner* control, int line, int fileHandle, int maxSecs, int maxSilence, int beep, int voxType,
                  int stopSelect, const char* stopTones, int closeWhenDone) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::LineFile file = HandedFile(line, fileHandle, closeWhenDone);
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ClearTransferList(line);
  // Recording starts at the file's current position, or at 0 when the seek fails, just as play
  // does.
  const long position = qrvlx::LineFileSeek(line, fileHandle, 0, qrvlx::kSeekCur);
  if (!AddTransferEntry(line, fileHandle, position < 0 ? 0 : position, -1))
    return static_cast<Status>(qrvlx::ReportError(control, kErrRecord, "Not enough memory for IOTTHandle."));
  StartTermTable(line);
  AddDigitMaskEntry(line, stopSelect, stopTones);
  // Silence and time limits follow the digit entry in the termination table.
  AddMaxSilenceEntry(line, maxSilence);
  AddMaxTimeEntry(line, maxSecs);
  LogLists(line, true);
  unsigned short mode = static_cast<unsigned short>(VoxModeWord(voxType, LineIsALaw(line)) | EV_ASYNC);
  // beep adds RM_TONE to the mode.
  if (beep != 0) mode = static_cast<unsigned short>(mode | RM_TONE);
  ch.OpenFileHandle = closeWhenDone != 0 ? fileHandle : 0;
  qrvlx::PrepareTermEvent(control, line);
  if (dx_rec(vox.handle, TransferList(line), TermTable(line), mode) == -1) {
    ch.OpenFileHandle = 0;
    return ReportStartFailure(control, kErrRecord, "dx_rec", vox.handle, vox.handle);
  }
  KeepWhileRunning(file, closeWhenDone);
  return WaitForCompletion(control, line, kErrRecord, "dx_rec");
}

Status RecordWave(LineOwner* control, int line, int beep, int maxSecs, int maxSilence, long length,
                  const char* fileName, int fileType, int stopSelect, const char* stopTones, int closeWhenDone) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // The file is created read-write. A failure is reported as 20044 with the file error text.
  auto file = qrvlx::LineFile::Create(line, fileName, qrvlx::kFileReadWrite);
  if (!file) return ReportCreateFailure(control, fileName, file.error());
  const int fd = static_cast<int>(file->handle());
  // fileType picks the wave spec, which decides the board format copied into the XPB.
  const audio::BoardWaveFormat format = audio::BoardRecordFormat(audio::RecordWaveOnWaveSpec(fileType));
  ch.WaveXpb.wFileFormat = format.wFileFormat;
  ch.WaveXpb.wDataFormat = format.wDataFormat;
  ch.WaveXpb.nSamplesPerSec = format.nSamplesPerSec;
  ch.WaveXpb.wBitsPerSample = format.wBitsPerSample;
  ClearTransferList(line);
  // The single entry starts at offset 0 with the caller's length.
  if (!AddTransferEntry(line, fd, 0, length))
    return static_cast<Status>(qrvlx::ReportError(control, kErrRecord, "Not enough memory for IOTTHandle."));
  StartTermTable(line);
  AddDigitMaskEntry(line, stopSelect, stopTones);
  AddMaxSilenceEntry(line, maxSilence);
  AddMaxTimeEntry(line, maxSecs);
  if (ch.LogLevel != 0) LogPuts(DescribeXpb(ch.WaveXpb).c_str());
  LogLists(line, true);
  // No vox mode bits are used, because the data format comes from the XPB.
  unsigned short mode = EV_ASYNC;
  if (beep != 0) mode = static_cast<unsigned short>(mode | RM_TONE);
  ch.OpenFileHandle = closeWhenDone != 0 ? fd : 0;
  qrvlx::PrepareTermEvent(control, line);
  if (dx_reciottdata(vox.handle, TransferList(line), TermTable(line), &ch.WaveXpb, mode) == -1) {
    ch.OpenFileHandle = 0;
    return ReportStartFailure(control, kErrRecord, "dx_reciottdata", vox.handle, vox.handle);
  }
  KeepWhileRunning(*file, closeWhenDone);
  const Status st = WaitForCompletion(control, line, kErrRecord, "dx_reciottdata");
  // With the close flag the completion already owns the file. Without it, an asynchronous record
  // keeps the file open past this return.
  if (ch.AsyncMode != 0) (void)file->Release();
  return st;
}

Status RecordCallers(LineOwner* control, int line, std::span<const std::int32_t> timeSlots, const char* fileName,
                     int maxSecs, int maxSilence, int voxType, const char* stopTones, int append) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // Starts as an error, so that without append the file is created.
  std::expected<qrvlx::LineFile, int> file = std::unexpected(0);
  if (append != 0) file = qrvlx::LineFile::Open(line, fileName, qrvlx::kFileReadWrite);
  // An append whose Open fails falls back to Create.
  if (!file) file = qrvlx::LineFile::Create(line, fileName, qrvlx::kFileReadWrite);
  if (!file) return ReportCreateFailure(control, fileName, file.error());
  const int fd = static_cast<int>(file->handle());
  // Only vox types 0 and 1 are accepted, and this is checked after the file is open.
  if (voxType != 0 && voxType != 1)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrRecord, "Dialogic dx_mreciottdata only supports VOXTYPE_24K and VOXTYPE_32K"));
  ch.WaveXpb = DX_XPB{};
  ch.WaveXpb.wFileFormat = FILE_FORMAT_VOX;
  ch.WaveXpb.wDataFormat = DATA_FORMAT_DIALOGIC_ADPCM;
  ch.WaveXpb.wBitsPerSample = 4;
  // Type 0 records at 6 kHz and type 1 at 8 kHz, both as 4-bit ADPCM in a vox file.
  ch.WaveXpb.nSamplesPerSec = voxType == 0 ? DRT_6KHZ : DRT_8KHZ;
  // append -1 seeks to the end. Any other non-zero value counts seconds, so 10 seeks to 10 ×
  // VoxBytesPerSecond(voxType) bytes. 0 keeps the position the open left.
  if (append == -1) (void)file->Seek(0, qrvlx::kSeekEnd);
  else if (append != 0) (void)file->Seek(static_cast<long>(append) * VoxBytesPerSecond(voxType), qrvlx::kSeekSet);
  const long position = file->Seek(0, qrvlx::kSeekCur);
  ClearTransferList(line);
  if (!AddTransferEntry(line, fd, position < 0 ? 0 : position, -1))
    return static_cast<Status>(qrvlx::ReportError(control, kErrRecord, "Not enough memory for IOTTHandle."));
  StartTermTable(line);
  // Digit termination uses mode 2 only when stop tones are given, and 0 otherwise.
  AddDigitMaskEntry(line, stopTones != nullptr && *stopTones != 0 ? 2 : 0, stopTones);
  AddMaxSilenceEntry(line, maxSilence);
  AddMaxTimeEntry(line, maxSecs);
  LogLists(line, true);
  // The time slots are copied into longs to build the SC_TSINFO passed to the record call.
  std::vector<long> slots(timeSlots.begin(), timeSlots.end());
  SC_TSINFO info{static_cast<unsigned long>(slots.size()), slots.data()};
  // The completion closes nothing here, so the file stays with this side's LineFile.
  ch.OpenFileHandle = 0;
  qrvlx::PrepareTermEvent(control, line);
  Status st = 0;
  // RM_TONE is always set, so every call recording starts with a beep.
  if (dx_mreciottdata(vox.handle, TransferList(line), TermTable(line), &ch.WaveXpb,
                      static_cast<unsigned short>(EV_ASYNC | RM_TONE), &info) == -1) {
    st = ReportStartFailure(control, kErrRecord, "dx_mreciottdata", vox.handle, vox.handle);
  } else {
    st = WaitForCompletion(control, line, kErrRecord, "dx_mreciottdata");
  }
  return st;
}

int PlayReachedEnd(LineOwner*, int line) {
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // 1 only when the last termination was a play whose data has TM_EOD set.
  return ch.TermEvent.Load() == qrvlx::kTermPlay && (ch.TermEventData.Load() & TM_EOD) != 0 ? 1 : 0;
}

int PlayStoppedByDigit(LineOwner*, int line) {
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // 1 only when a play ended on a termination digit or on reaching its maximum digit count.
  return ch.TermEvent.Load() == qrvlx::kTermPlay && (ch.TermEventData.Load() & (TM_MAXDTMF | TM_DIGIT)) != 0 ? 1 : 0;
}

}  // namespace dialogic
