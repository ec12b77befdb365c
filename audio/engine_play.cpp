// The sound-card engine's plays: the common start, the output buffer queue and the
// play operations (VOX file, VOX region list, WAVE file, tones, DTMF).
#include <fcntl.h>

#include <optional>

#include "audio/device_errors.h"
#include "audio/dtmf_tones.h"
#include "audio/engine_queue.h"
#include "audio/engine_state.h"
#include "audio/vox_format.h"
#include "audio/wave_format.h"
#include "common/log.h"
#include "common/readprof.h"
#include "platform/window/window.h"

namespace audio {

namespace engine {

namespace {

// Casts a pointer to unsigned for printing with %x in the logs.
unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// The output-side functions and their names for the shared queue code, with kErrWaveOutOpen as the
// error it reports.
constexpr QueueCalls<platform::HWAVEOUT> kOutCalls{&platform::waveOutPrepareHeader, &platform::waveOutWrite,
                                                  &platform::waveOutUnprepareHeader, "waveOutPrepareHeader",
                                                  "waveOutWrite", kErrWaveOutOpen};

// Does nothing once the play stopped or the source ran dry; a zero-byte read marks the end of the
// source, after which every call returns at once and the play ends as queued buffers drain.
void QueuePlayBuffer() {
  State& s = S();
  if (!s.playing || s.endOfSource) return;
  DeviceBuffer* free = FreeBuffer(30071, "Internal error: QueuePlayBuff");
  if (free == nullptr) return;
  const std::size_t n = s.source->Read({free->data.get(), kWaveBufferSize});
  if (n == 0) {
    s.endOfSource = true;
    return;
  }
  (void)QueueOnDevice(s.out, *free, n, kOutCalls);
}

}  // namespace

void OnPlayBufferDone(platform::WAVEHDR* header) {
  State& s = S();
  // Matches the finished header to its buffer; null means no match and the notification is dropped
  // after the queue code's report.
  DeviceBuffer* done = CompletedBuffer(
      header, {30069, "Internal error[1]: UnQueuePlayBuff", 30068, "Internal error[2]: UnQueuePlayBuff"});
  if (done == nullptr) return;
  // A stop has already unprepared the buffers of a device it reset.
  if (s.playing) (void)platform::waveOutUnprepareHeader(s.out, header, sizeof(platform::WAVEHDR));
  done->queued = false;
  // A count of 0 means the refill after the other buffer queued nothing, so the play is over and
  // is stopped before another refill is tried.
  if (--s.queuedCount == 0) WaveStop();
  QueuePlayBuffer();
  LogPrintf("WomData(), %d of %d\n", s.queuedCount, 2);
}

// Common play path: refuses while busy, opens the output device, primes two buffers and pumps
// messages until play and record end; returns status, 0 when no error was recorded.
unsigned StartPlay(LineOwner* control, PlaySource& source, const WaveFormat& format, platform::UINT device) {
  State& s = S();
  // A busy engine keeps its own source: the refused play only closes its file.
  if (WaveBusy()) {
    source.Close();
    return qrvlx::ReportError(control, kErrWaveBusy, "WAVE device busy");
  }
  // Runs before the new source and control are stored, so leftovers of an earlier stream cannot
  // touch them.
  WaveStop();
  s.source = &source;
  s.control = control;
  // Cleared so the first error of this play is the one SystemError and DeviceFailure keep.
  s.status = 0;
  const platform::WAVEFORMATEX f = DeviceFormat(format);
  const platform::HWND window = NotifyWindow(control);
  const platform::DWORD flags = OpenFlags(device);
  platform::HWAVEOUT out = nullptr;
  const platform::MMRESULT rc = platform::waveOutOpen(&out, device, &f, window, 0, flags);
  LogPrintf("WaveOutOpen(hWave=0x%x, DevId=%d, hWnd=0x%x Flags=0x%x Code=%d IsWindow()=%d\n", Hex(out),
            static_cast<int>(device), static_cast<unsigned>(window), flags, static_cast<int>(rc),
            platform::IsWindow(window) ? 1 : 0);
  LogFormatBytes(f);
  // The caller's source is closed and its pointer cleared, since it is a local that dies when the
  // caller returns.
  if (rc != platform::MMSYSERR_NOERROR) {
    WaveStop();
    source.Close();
    s.source = nullptr;
    LogPuts(DescribeWaveFormat("@@WavePlay", format).c_str());
    return qrvlx::ReportError(control, kErrWaveOutOpen,
                              "waveOutOpen Error=%u %s. Please make sure you have a Wave Device installed and "
                              "configured properly. Also make sure the device and drivers support the type of Wave "
                              "file you are playing.",
                              static_cast<unsigned>(rc), WaveDeviceErrorText(rc));
  }
  s.out = out;
  s.outClosed = false;
  ApplyVolume();
  ApplySpeed();
  s.playing = true;
  s.endOfSource = false;
  // Both buffers are marked free and the count zeroed before the two priming reads.
  for (DeviceBuffer& b : s.buffers) b.queued = false;
  s.queuedCount = 0;
  // Two reads prime the queue; a short source may fill only one buffer, and that is enough to
  // start.
  QueuePlayBuffer();
  QueuePlayBuffer();
  // Nothing queued means an empty source or a failed write, so the device is stopped without
  // waiting for notifications.
  if (s.queuedCount == 0) {
    WaveStop();
  } else {
    (void)platform::PumpMessagesUntil([&s] { return !s.playing && !s.recording; });
    // A quit request ended the wait early: the stream ends with it.
    if (s.playing) WaveStop();
  }
  // The source is the caller's local, so State must not keep pointing at it after return.
  s.source = nullptr;
  return s.status;
}

}  // namespace engine

using engine::S;

unsigned WavePlayVox(LineOwner* control, int fd, int fileType, platform::UINT device) {
  // The file type picks the coding and device rate; the A-law setting is passed as a flag.
  const VoxDeviceFormat vf = VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0);
  VoxPlaySource source;
  // A non-zero converter result is reported as the VoxToWavInit error with its code.
  if (const int rc = source.Init(vf.format, FileReader(fd), engine::IoBuffer()); rc != 0)
    return qrvlx::ReportError(control, kErrVoxToWavInit, "VoxToWavInit()=%d", rc);
  LogPrintf("WavePlayVox: Rate=%ld DeviceId=%ld\n", static_cast<long>(vf.deviceRate), static_cast<long>(static_cast<int>(device)));
  // The device receives decoded linear PCM at the file type's device rate, never the VOX coding
  // itself.
  return engine::StartPlay(control, source, RecordFormat(kWaveTagPcm, static_cast<std::uint32_t>(vf.deviceRate)),
                           device);
}

unsigned WavePlayVoxList(LineOwner* control, std::span<const VoxRegion> regions, int fileType,
                         platform::UINT device) {
  // The length is checked before anything opens; an empty list returns 0 without touching the
  // device.
  if (regions.size() > kMaxVoxRegions)
    return qrvlx::ReportError(control, kErrWaveListTooLong, "WavePlayVoxList: List too long %d",
                              static_cast<int>(regions.size()));
  if (regions.empty()) return 0;
  VoxRegionList list;
  // A non-zero Attach code is reported as a file error.
  if (const unsigned code = list.Attach(regions); code != 0)
    return qrvlx::ReportError(control, kErrWaveFile, "mmOpen failed wErrorRet=%u", code);
  const VoxDeviceFormat vf = VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0);
  VoxPlaySource source;
  // Reads run on across region boundaries, so the segments decode as one stream sharing one ADPCM
  // state.
  auto reader = [&list](std::span<uint8_t> buffer, size_t& got, bool& end) { return list.Read(buffer, got, end); };
  if (const int rc = source.Init(vf.format, reader, engine::IoBuffer()); rc != 0)
    return qrvlx::ReportError(control, kErrVoxToWavInit, "VoxToWavInit()=%d", rc);
  const unsigned status = engine::StartPlay(
      control, source, RecordFormat(kWaveTagPcm, static_cast<std::uint32_t>(vf.deviceRate)), device);
  // Closed here after the play, whatever status StartPlay returned.
  list.Close();
  return status;
}

namespace {

// Plays on `device`, or without one on the output device for the file's rate.
unsigned PlayWaveReader(LineOwner* control, std::expected<WaveReader, WaveError> reader,
                        std::optional<platform::UINT> device) {
  // A failed open reports the reader's own code and text.
  if (!reader)
    return qrvlx::ReportError(control, static_cast<unsigned>(reader.error().code), "%s", reader.error().text.c_str());
  // The format is read before the reader is moved into the source.
  const WaveFormat format = reader->format();
  WavePlaySource source(std::move(*reader));
  // Without an explicit device, the output device the probe chose for the file's sample rate.
  return engine::StartPlay(control, source, format,
                           device.value_or(WaveOutDeviceForRate(static_cast<int>(format.nSamplesPerSec))));
}

}  // namespace

unsigned WavePlayWave(LineOwner* control, int fd, platform::UINT device) {
  return PlayWaveReader(control, WaveReader::Open(fd), device);
}

// The path form never takes a device and always chooses by rate.
unsigned WavePlayWave(LineOwner* control, const char* path) {
  return PlayWaveReader(control, WaveReader::Open(std::filesystem::path(path)), std::nullopt);
}

unsigned WavePlayTones(LineOwner* control, std::span<const Tone> tones, platform::UINT device) {
  // An invalid list is rejected before any device work.
  if (!ToneListValid(tones)) return qrvlx::ReportError(control, kErrBadToneList, "WavePlayTones: Bad tone list");
  // The tones are copied so the source owns them for the whole play.
  TonePlaySource source(std::vector<Tone>(tones.begin(), tones.end()));
  return engine::StartPlay(control, source, RecordFormat(kWaveTagPcm, kToneRate), device);
}

// DTMF always plays on the 6000 output device; a text without digits returns 0 and plays nothing.
unsigned WavePlayDtmf(LineOwner* control, std::string_view text) {
  const std::vector<Tone> tones = DtmfToneList(text);
  if (tones.empty()) return 0;
  return WavePlayTones(control, tones, WaveOutDeviceForRate(6000));
}

}  // namespace audio
