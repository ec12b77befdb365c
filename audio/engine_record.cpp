// The sound-card engine's records: the common start, the input buffer queue and the
// record operations (VOX into an open file, WAVE into a new file).
#include <fcntl.h>

#include <algorithm>

#include "audio/device_errors.h"
#include "audio/engine_queue.h"
#include "audio/engine_state.h"
#include "audio/record_sinks.h"
#include "audio/vox_format.h"
#include "audio/wave_format.h"
#include "common/log.h"
#include "common/readprof.h"
#include "platform/window/window.h"

namespace audio {

namespace engine {

namespace {

// Keeps only the pointer bits that fit in an unsigned, for the %x fields of the log lines.
unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// The input direction's calls for QueueOnDevice. The unprepare is used only to undo a prepare
// whose add failed, and failures are reported under kErrWaveInOpen.
constexpr QueueCalls<platform::HWAVEIN> kInCalls{&platform::waveInPrepareHeader, &platform::waveInAddBuffer,
                                                &platform::waveInUnprepareHeader, "waveInPrepareHeader",
                                                "waveInAddBuffer", kErrWaveInOpen};

// Queues at most one free buffer, sized to what the record limit still leaves. For example, with a
// limit of 10000 and 8000 already queued, the size is at most 2000. Once recordQueued reaches the
// limit nothing more is queued, so queuedCount falls to zero as the last buffers return.
void QueueRecordBuffer() {
  State& s = S();
  if (!s.recording) return;
  // The free buffer is looked up before the limit check, so with no free buffer the engine stops
  // and reports 30070 even when the limit is already reached.
  DeviceBuffer* free = FreeBuffer(30070, "Internal error: QueueRecordBuff");
  if (free == nullptr) return;
  if (s.recordQueued >= s.recordLimit) return;
  const std::uint64_t size = std::min<std::uint64_t>(kWaveBufferSize, s.recordLimit - s.recordQueued);
  // recordQueued advances only on success. On failure QueueOnDevice has already stopped the engine
  // and reported the error.
  if (QueueOnDevice(s.in, *free, static_cast<std::size_t>(size), kInCalls)) s.recordQueued += size;
}

}  // namespace

// Bytes past the limit are dropped, because n is capped by the room left. Since recordDelivered
// never passes recordLimit, room cannot wrap. A buffer that recorded nothing, a reached limit or a
// missing sink all give false.
bool Deliver(DeviceBuffer& b) {
  State& s = S();
  const std::uint64_t room = s.recordLimit - s.recordDelivered;
  const std::uint64_t n = std::min<std::uint64_t>(b.header.dwBytesRecorded, room);
  if (n == 0 || s.sink == nullptr) return false;
  if (!s.sink->Write({b.data.get(), static_cast<std::size_t>(n)})) {
    LogPuts("@F WaveRecord: the recording could not be written\n");
    return false;
  }
  s.recordDelivered += n;
  return true;
}

void OnRecordBufferDone(platform::WAVEHDR* header) {
  State& s = S();
  DeviceBuffer* done = CompletedBuffer(
      header, {30068, "Internal error[1] UnQueueRecordBuff", 30068, "Internal error[2] UnQueueRecordBuff"});
  if (done == nullptr) return;
  // A failed delivery, including an empty one, ends the stream.
  if (!Deliver(*done)) WaveStop();
  // Skipped when the handle is gone or the close is already under way, since StopRecord then
  // releases the headers itself.
  if (s.in != nullptr && !s.inClosed) (void)platform::waveInUnprepareHeader(s.in, header, sizeof(platform::WAVEHDR));
  done->queued = false;
  // With two buffers the other one is normally still queued, so the count goes 2 to 1 and the
  // requeue below brings it back. It reaches zero only when nothing was requeued, meaning the
  // limit is reached, and the stop then ends StartRecord's pump.
  if (--s.queuedCount == 0) WaveStop();
  QueueRecordBuffer();
  // The count is shown against the engine's two buffers.
  LogPrintf("WimData(), %d of %d\n", s.queuedCount, 2);
}

// Blocks until the stream ends and returns its first error, or 0. The sink is closed on every
// early return.
unsigned StartRecord(LineOwner* control, RecordSink& sink, const WaveFormat& format, int maxSecs,
                     platform::UINT device) {
  State& s = S();
  if (maxSecs == 0) {
    sink.Close();
    return 0;
  }
  if (WaveBusy()) {
    sink.Close();
    return qrvlx::ReportError(control, kErrWaveBusy, "WAVE device busy");
  }
  // Runs before s.sink is set, so any close this stop performs never reaches the new sink.
  WaveStop();
  s.sink = &sink;
  s.control = control;
  s.status = 0;
  const platform::WAVEFORMATEX f = DeviceFormat(format);
  platform::HWAVEIN in = nullptr;
  const platform::MMRESULT rc = platform::waveInOpen(&in, device, &f, NotifyWindow(control), 0, OpenFlags(device));
  LogPrintf("WaveInOpen(hWave=0x%x, DevId=%d, Code=%d\n", Hex(in), static_cast<int>(device), static_cast<int>(rc));
  if (rc != platform::MMSYSERR_NOERROR) {
    LogPrintf("@F waveInOpen=%d, DeviceId=%u hWaveIn=%x\n", static_cast<int>(rc), device, Hex(in));
    // With no handle and nothing recording, WaveStop does not reach StopRecord, so the sink is
    // closed here by hand.
    WaveStop();
    sink.Close();
    s.sink = nullptr;
    LogPuts(DescribeWaveFormat("WaveRecord", format).c_str());
    return qrvlx::ReportError(control, kErrWaveInOpen,
                              "waveInOpen Error=%u %s.Please make sure you have a Wave Device installed and "
                              "configured properly. Also make sure the device and drivers support the type of Wave "
                              "file you are recording.",
                              static_cast<unsigned>(rc), WaveDeviceErrorText(rc));
  }
  s.in = in;
  s.inClosed = false;
  s.recording = true;
  // A negative maxSecs gives a limit of 0. For example, 10 seconds at 8000 bytes per second gives
  // 80000 bytes.
  s.recordLimit = static_cast<std::uint64_t>(maxSecs > 0 ? maxSecs : 0) * format.nAvgBytesPerSec;
  s.recordQueued = 0;
  s.recordDelivered = 0;
  for (DeviceBuffer& b : s.buffers) b.queued = false;
  s.queuedCount = 0;
  // Two calls fill both buffers. The second queues nothing when the first already covered the
  // whole limit.
  QueueRecordBuffer();
  QueueRecordBuffer();
  if (s.queuedCount == 0) {
    // Nothing to record: the device is not left open.
    WaveStop();
  } else if (const platform::MMRESULT started = platform::waveInStart(s.in); started != platform::MMSYSERR_NOERROR) {
    WaveStop();
    qrvlx::ReportError(control, kErrWaveInStart, "waveInStart(%x)=%u %s", Hex(in), static_cast<unsigned>(started),
                       WaveDeviceErrorText(started));
    // kErrWaveInStart is stored only when no earlier error set the status.
    if (s.status == 0) s.status = kErrWaveInStart;
  } else {
    (void)platform::PumpMessagesUntil([&s] { return !s.playing && !s.recording; });
    WaveStop();
  }
  // The sink is the caller's and dies after this returns, so later stops must not reach it.
  s.sink = nullptr;
  return s.status;
}

}  // namespace engine

// The device records PCM at vf.deviceRate, and the sink converts it to the file's VOX format
// through the engine's I/O buffer.
unsigned WaveRecordVox(LineOwner* control, int fd, int fileType, int maxSecs, platform::UINT device) {
  const VoxDeviceFormat vf = VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0);
  VoxRecordSink sink(fd, vf.format, engine::IoBuffer());
  return engine::StartRecord(control, sink, RecordFormat(kWaveTagPcm, static_cast<std::uint32_t>(vf.deviceRate)),
                             maxSecs, device);
}

namespace {

unsigned RecordWaveWriter(LineOwner* control, std::expected<WaveWriter, WaveError> writer, int maxSecs,
                          platform::UINT device) {
  // A failed Create is reported with the writer's own code and text.
  if (!writer)
    return qrvlx::ReportError(control, static_cast<unsigned>(writer.error().code), "%s", writer.error().text.c_str());
  // The format is read before the writer is moved into the sink.
  const WaveFormat format = writer->format();
  WaveRecordSink sink(std::move(*writer));
  return engine::StartRecord(control, sink, format, maxSecs, device);
}

}  // namespace

unsigned WaveRecordWave(LineOwner* control, int fd, int maxSecs, platform::UINT device, std::uint16_t tag,
                        std::uint32_t rate) {
  // Here the writer is created even for maxSecs 0; StartRecord then just closes the sink and
  // returns 0.
  return RecordWaveWriter(control, WaveWriter::Create(fd, tag, rate), maxSecs, device);
}

unsigned WaveRecordWave(LineOwner* control, const char* path, int maxSecs, platform::UINT device,
                        std::uint16_t tag, std::uint32_t rate) {
  // Maximum 0 records nothing, so no file is created either.
  if (maxSecs == 0) return 0;
  return RecordWaveWriter(control, WaveWriter::Create(std::filesystem::path(path), tag, rate), maxSecs, device);
}

}  // namespace audio
