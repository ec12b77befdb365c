// The sound-card engine's life and settings: Init with the device probe, Shutdown,
// volume and speed, the device for a rate, and the device notifications.
#include <cstdio>
#include <new>
#include <string>

#include "audio/device_errors.h"
#include "audio/engine_state.h"
#include "audio/playback_settings.h"
#include "audio/wave_codecs.h"
#include "audio/wave_format.h"
#include "common/log.h"
#include "common/readprof.h"

namespace audio {

namespace engine {

// One engine State for the process, built on first use, so every engine function shares the same
// handles, buffers and flags.
State& S() {
  static State state;
  return state;
}

// The message box always shows, but status takes the code only when no earlier error was recorded,
// so a play returns its first failure, not its last.
void SystemError(int code, const char* text) {
  ErrorBox(code, "%s", text);
  if (S().status == 0) S().status = static_cast<unsigned>(code);
}

// Reports the call, the handle in hex, the result code and its text to the control's owner; like
// SystemError it keeps only the first error in status.
void DeviceFailure(unsigned error, const char* call, const void* handle, platform::MMRESULT code) {
  qrvlx::ReportError(S().control, error, "%s(%x)=%u %s", call,
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle)), static_cast<unsigned>(code),
                     WaveDeviceErrorText(code));
  if (S().status == 0) S().status = error;
}

platform::HWND NotifyWindow(LineOwner* control) { return control != nullptr ? control->Window() : 0; }

// Notifications always go to a window; WAVE_MAPPED is added only when the WaveMapper setting is on
// and a specific device id, not the mapper, is opened.
platform::DWORD OpenFlags(platform::UINT device) {
  platform::DWORD flags = platform::CALLBACK_WINDOW;
  if (::g_Voice.WaveMapper != 0 && device != platform::WAVE_MAPPER) flags |= platform::WAVE_MAPPED;
  return flags;
}

// Logs the record's address and byte count, then its bytes in hex, eight per line, each line begun
// with a newline: 18 bytes would give lines of 8, 8 and 2.
void LogFormatBytes(const platform::WAVEFORMATEX& format) {
  WaveFormat f{format.wFormatTag, format.nChannels,   format.nSamplesPerSec, format.nAvgBytesPerSec,
               format.nBlockAlign, format.wBitsPerSample, format.cbSize};
  const auto bytes = WaveFormatBytes(f);
  char piece[64];
  std::snprintf(piece, sizeof piece, "pWaveFormat = 0x%x sizeof()=%d",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&format)), static_cast<int>(bytes.size()));
  std::string text = piece;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 8 == 0) text += '\n';
    std::snprintf(piece, sizeof piece, "%02x ", bytes[i]);
    text += piece;
  }
  text += '\n';
  LogPuts(text.c_str());
}

// A field-by-field copy into the platform's record, with no value changed.
platform::WAVEFORMATEX DeviceFormat(const WaveFormat& f) {
  platform::WAVEFORMATEX d;
  d.wFormatTag = f.wFormatTag;
  d.nChannels = f.nChannels;
  d.nSamplesPerSec = f.nSamplesPerSec;
  d.nAvgBytesPerSec = f.nAvgBytesPerSec;
  d.nBlockAlign = f.nBlockAlign;
  d.wBitsPerSample = f.wBitsPerSample;
  d.cbSize = f.cbSize;
  return d;
}

// Skipped while no output device is open or it is closing; the result is ignored so a device
// without volume control still plays.
void ApplyVolume() {
  if (S().out == nullptr || S().outClosed) return;
  (void)platform::waveOutSetVolume(S().out, StereoVolume(S().volume));  // a device without volume plays on
}

// Same guard as ApplyVolume; a refused rate shows only in the log and the play goes on.
void ApplySpeed() {
  if (S().out == nullptr || S().outClosed) return;
  const std::uint32_t rate = PlaybackRate(S().speed);
  const platform::MMRESULT rc = platform::waveOutSetPlaybackRate(S().out, rate);
  LogPrintf("waveOutSetPlaybackRate(0x%x, 0x%x)=%d\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(S().out)),
            rate, static_cast<int>(rc));
}

// The shared file i/o buffer, usable only between WaveInit, which allocates it, and WaveShutdown,
// which releases it.
std::span<std::uint8_t> IoBuffer() { return {S().io.get(), kWaveBufferSize}; }

namespace {

// The mapper when it accepts the format, else the first device that does.
template <typename Open>
bool Probe(unsigned count, int rate, Open open, platform::UINT* device) {
  // Every candidate is queried with the PCM format RecordFormat builds for this rate; the mapper
  // is tried first and wins whenever it accepts, otherwise ids 0 to count - 1 in order, first hit
  // kept.
  const platform::WAVEFORMATEX format = DeviceFormat(RecordFormat(kWaveTagPcm, static_cast<std::uint32_t>(rate)));
  if (open(platform::WAVE_MAPPER, format) == platform::MMSYSERR_NOERROR) {
    *device = platform::WAVE_MAPPER;
    return true;
  }
  for (unsigned id = 0; id < count; ++id) {
    if (open(id, format) == platform::MMSYSERR_NOERROR) {
      *device = id;
      return true;
    }
  }
  return false;
}

void ProbeDevices() {
  State& s = S();
  const unsigned outs = platform::waveOutGetNumDevs();
  const unsigned ins = platform::waveInGetNumDevs();
  auto queryOut = [](platform::UINT id, const platform::WAVEFORMATEX& f) {
    return platform::waveOutOpen(nullptr, id, &f, 0, 0, platform::WAVE_FORMAT_QUERY);
  };
  auto queryIn = [](platform::UINT id, const platform::WAVEFORMATEX& f) {
    return platform::waveInOpen(nullptr, id, &f, 0, 0, platform::WAVE_FORMAT_QUERY);
  };
  // Every entry starts as the mapper, so a capability no device supports still names the mapper.
  s.device.fill(platform::WAVE_MAPPER);
  // Four separate probes, one per direction and rate; supported records whether any device
  // accepted.
  s.supported[k6kIn] = Probe(ins, 6000, queryIn, &s.device[k6kIn]);
  s.supported[k8kIn] = Probe(ins, 8000, queryIn, &s.device[k8kIn]);
  s.supported[k6kOut] = Probe(outs, 6000, queryOut, &s.device[k6kOut]);
  s.supported[k8kOut] = Probe(outs, 8000, queryOut, &s.device[k8kOut]);
  // The probe results are stored either way; without LogStartup only the log is skipped.
  if (::g_Control.LogStartup == 0) return;
  if (outs == 0) {
    LogPuts("WAVE support: No wave devices installed.\n");
    return;
  }
  LogPrintf("WAVE support: %d Wave devices installed.\n", static_cast<int>(outs));
  // The names are indexed by Capability value, so their order must match the enum; the loop below
  // only sets the log order.
  constexpr std::array<const char*, kCapabilities> kNames = {"6K Input", "8K Input", "6K Output", "8K Output"};
  // Logged in the order 6K in, 6K out, 8K in, 8K out.
  for (Capability c : {k6kIn, k6kOut, k8kIn, k8kOut}) {
    if (s.supported[c]) LogPrintf("  %s on DeviceID=%d\n", kNames[c], static_cast<int>(s.device[c]));
  }
}

// nothrow new yields null on failure, which WaveInit checks and reports as 30002 instead of an
// exception.
std::unique_ptr<std::uint8_t[]> Allocate() {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[kWaveBufferSize]);
}

}  // namespace

}  // namespace engine

using engine::S;

// Resets volume and speed to 0, then allocates every device buffer and the i/o buffer; an
// allocation failure returns 30002 before codecs are installed or devices probed, and buffers
// already allocated stay held.
unsigned WaveInit() {
  engine::State& s = S();
  s.shuttingDown = false;
  s.volume = 0;
  s.speed = 0;
  for (engine::DeviceBuffer& b : s.buffers) {
    b.data = engine::Allocate();
    if (b.data == nullptr) {
      ErrorBox(30002, "Out of memory");
      return 30002;
    }
  }
  s.io = engine::Allocate();
  if (s.io == nullptr) {
    ErrorBox(30002, "Not enough memory for WAVE file i/o buffer");
    return 30002;
  }
  InstallWaveCodecs();
  engine::ProbeDevices();
  return 0;
}

// shuttingDown is set and WaveStop runs before the buffers the device queue uses are released.
void WaveShutdown() {
  engine::State& s = S();
  s.shuttingDown = true;
  WaveStop();
  for (engine::DeviceBuffer& b : s.buffers) b.data.reset();
  s.io.reset();
}

// Busy covers both directions, so a play is refused during a recording too.
bool WaveBusy() { return S().playing || S().recording; }

// The value is always stored; it reaches the device at once only during a play, otherwise at the
// next play start through ApplyVolume.
void WaveSetVolume(int volume) {
  S().volume = volume;
  if (S().playing) engine::ApplyVolume();
}

void WaveSetSpeed(int speed) {
  S().speed = speed;
  if (S().playing) engine::ApplySpeed();
}

int WaveVolume() { return S().volume; }
int WaveSpeed() { return S().speed; }

// Any rate other than 8000 falls to the 6K choice, so 11025 uses the 6K output device.
platform::UINT WaveOutDeviceForRate(int rate) {
  return S().device[rate == 8000 ? engine::k8kOut : engine::k6kOut];
}

platform::UINT WaveInDeviceForRate(int rate) { return S().device[rate == 8000 ? engine::k8kIn : engine::k6kIn]; }

// Returns false for messages it does not handle, leaving them to the caller's window procedure.
bool WaveDeviceMessage(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam) {
  engine::State& s = S();
  auto* header = reinterpret_cast<platform::WAVEHDR*>(lparam);
  switch (message) {
    case platform::MM_WOM_OPEN:
    case platform::MM_WIM_OPEN:
      return true;
    case platform::MM_WOM_DONE:
      engine::OnPlayBufferDone(header);
      return true;
    case platform::MM_WIM_DATA:
      engine::OnRecordBufferDone(header);
      return true;
    case platform::MM_WOM_CLOSE:
      // The handle is cleared only when the closing device is the one State holds, so a late close
      // of an earlier device cannot drop the current one.
      if (reinterpret_cast<platform::WPARAM>(s.out) == wparam) {
        s.out = nullptr;
        s.outClosed = false;
      }
      return true;
    case platform::MM_WIM_CLOSE:
      if (reinterpret_cast<platform::WPARAM>(s.in) == wparam) {
        s.in = nullptr;
        s.inClosed = false;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace audio
