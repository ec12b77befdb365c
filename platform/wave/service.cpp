// The wave calls: device enumeration and capabilities, open (with the mapper), and
// the per-handle calls handed to the stream.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/wave/devices.h"
#include "platform/wave/format.h"
#include "platform/wave/handles.h"
#include "platform/wave/mapper.h"
#include "platform/wave/sim_clock.h"
#include "platform/window/window.h"

namespace platform {
namespace {

using wave_internal::DeviceRef;

// Pairs a WAVE_FORMAT_* capability bit with the PCM format it names, so FormatsOf can offer each
// format to the device.
struct FormatBit {
  DWORD bit;
  DWORD rate;
  WORD channels;
  WORD bits;
};
// Twelve standard formats: three rates, mono or stereo, 8 or 16 bits.
constexpr std::array<FormatBit, 12> kFormatBits = {{
    {WAVE_FORMAT_1M08, 11025, 1, 8},  {WAVE_FORMAT_1S08, 11025, 2, 8},  {WAVE_FORMAT_1M16, 11025, 1, 16},
    {WAVE_FORMAT_1S16, 11025, 2, 16}, {WAVE_FORMAT_2M08, 22050, 1, 8},  {WAVE_FORMAT_2S08, 22050, 2, 8},
    {WAVE_FORMAT_2M16, 22050, 1, 16}, {WAVE_FORMAT_2S16, 22050, 2, 16}, {WAVE_FORMAT_4M08, 44100, 1, 8},
    {WAVE_FORMAT_4S08, 44100, 2, 8},  {WAVE_FORMAT_4M16, 44100, 1, 16}, {WAVE_FORMAT_4S16, 44100, 2, 16},
}};

constexpr char kMapperName[] = "Wave Mapper";

std::vector<DeviceRef> Devices(WaveDirection direction) {
  return wave_internal::ListDevices(direction, !wave_internal::AnyStreamOpen());
}

DWORD FormatsOf(WaveDirection direction, const DeviceRef& device) {
  // Sets the bit of each table format the device accepts as is, e.g. WAVE_FORMAT_4S16 when it
  // takes 44100 Hz 16-bit stereo PCM.
  DWORD formats = 0;
  for (const FormatBit& f : kFormatBits) {
    if (device.driver->Accepts(direction, device.index, wave_internal::PcmFormat(f.rate, f.channels, f.bits))) {
      formats |= f.bit;
    }
  }
  return formats;
}

void CopyName(const std::string& name, char (&out)[32]) {
  // Truncates to 31 characters and always terminates, to fit the 32-byte name field.
  const std::size_t n = std::min(name.size(), sizeof out - 1);
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

// The capabilities of a device, or of the mapper (the union of all devices).
template <typename Caps>
MMRESULT GetCaps(WaveDirection direction, UINT device, Caps* caps, UINT size, Caps& filled) {
  // Only a null pointer or zero size is refused; a size smaller than the structure is honored
  // later by a partial copy.
  if (caps == nullptr || size == 0) return MMSYSERR_INVALPARAM;
  const std::vector<DeviceRef> devices = Devices(direction);
  std::vector<DeviceRef> described;
  // The mapper's caps describe all devices together and need at least one.
  if (device == WAVE_MAPPER) {
    if (devices.empty()) return MMSYSERR_NODRIVER;
    described = devices;
    CopyName(kMapperName, filled.szPname);
  } else {
    if (device >= devices.size()) return MMSYSERR_BADDEVICEID;
    described = {devices[device]};
    CopyName(devices[device].info.name, filled.szPname);
  }
  // Version 1.0, major in the high byte and minor in the low.
  filled.vDriverVersion = 0x0100;
  // Formats and support bits are ORed and channels maximized over the described devices; the
  // requires check exists because input caps have no dwSupport field.
  for (const DeviceRef& d : described) {
    filled.dwFormats |= FormatsOf(direction, d);
    filled.wChannels = std::max(filled.wChannels, d.info.channels);
    if constexpr (requires { filled.dwSupport; }) filled.dwSupport |= d.info.support;
  }
  return MMSYSERR_NOERROR;
}

template <typename Caps>
void CopyCaps(const Caps& filled, Caps* caps, UINT size) {
  // Copies at most the caller's size, so a shorter structure gets only its leading fields.
  std::memcpy(static_cast<void*>(caps), &filled, std::min<std::size_t>(size, sizeof(Caps)));
}

template <typename StreamType>
MMRESULT Open(WaveDirection direction, StreamType** handle, UINT device, const WAVEFORMATEX* format,
              DWORD_PTR callback, DWORD flags) {
  if (format == nullptr) return MMSYSERR_INVALPARAM;
  constexpr DWORD kKnownFlags = CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY | WAVE_ALLOWSYNC | WAVE_MAPPED | WAVE_FORMAT_DIRECT;
  if ((flags & ~kKnownFlags) != 0) return MMSYSERR_INVALFLAG;
  const DWORD callback_type = flags & CALLBACK_TYPEMASK;
  // Only no callback or a window callback is supported; every other callback type is refused as a
  // bad flag.
  if (callback_type != CALLBACK_NULL && callback_type != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
  // A query needs neither a live window nor a handle.
  if (callback_type == CALLBACK_WINDOW && !query && !IsWindow(callback)) return MMSYSERR_INVALPARAM;
  if (!query && handle == nullptr) return MMSYSERR_INVALPARAM;

  const std::vector<DeviceRef> devices = Devices(direction);
  // With no devices the mapper reports MMSYSERR_NODRIVER, while any device number reports
  // MMSYSERR_BADDEVICEID.
  if (device == WAVE_MAPPER && devices.empty()) return MMSYSERR_NODRIVER;
  if (device != WAVE_MAPPER && device >= devices.size()) return MMSYSERR_BADDEVICEID;
  const bool mapper = device == WAVE_MAPPER;
  const std::vector<DeviceRef> candidates = mapper ? devices : std::vector<DeviceRef>{devices[device]};
  // A numbered device converts formats only with WAVE_MAPPED; the mapper always may.
  const bool may_convert = mapper || (flags & WAVE_MAPPED) != 0;
  auto plan = wave_internal::PlanOpen(direction, candidates, *format, may_convert);
  if (!plan) return WAVERR_BADFORMAT;
  // A query stops after planning: no device is opened and nothing is registered.
  if (query) return MMSYSERR_NOERROR;

  // The factor is read again at each open and applied to the shared clock, which rebases only when
  // the factor changes.
  const double scale = wave_internal::TimeScaleFromEnvironment();
  wave_internal::SimClock::Get().UseScale(scale);
  const WaveSimTime now = wave_internal::SimClock::Get().Now();
  // The driver opens in the planned device format, not the caller's; its error code is returned
  // unchanged.
  auto opened = plan->device.driver->Open(direction, plan->device.index, plan->device_format, now);
  if (!opened) return opened.error();
  wave_internal::StreamSetup setup;
  setup.direction = direction;
  // A zero window makes the stream thread drop every notice instead of posting it.
  setup.notify = callback_type == CALLBACK_WINDOW ? static_cast<HWND>(callback) : 0;
  // The stream gets both formats and builds a converter when they differ.
  setup.caller_format = *format;
  setup.device_format = plan->device_format;
  setup.scale = scale;
  setup.opened_at = now;
  auto stream = std::make_shared<StreamType>(setup, std::move(*opened));
  StreamType* raw = stream.get();
  // Running before it is findable: no call on the handle meets a stream without its thread.
  raw->Start(reinterpret_cast<WPARAM>(raw));
  wave_internal::AddStream(stream);
  *handle = raw;
  return MMSYSERR_NOERROR;
}

template <typename Handle>
MMRESULT CloseStream(Handle handle) {
  auto stream = wave_internal::FindStream(handle);
  if (stream == nullptr) return MMSYSERR_INVALHANDLE;
  // With buffers still queued Close returns WAVERR_STILLPLAYING and the handle stays registered
  // and valid.
  if (MMRESULT rc = stream->Close(); rc != MMSYSERR_NOERROR) return rc;
  // Removed only after Close has joined the stream's thread.
  wave_internal::RemoveStream(handle);
  return MMSYSERR_NOERROR;
}

template <typename Handle, typename Call>
MMRESULT WithStream(Handle handle, Call call) {
  // The shared_ptr copy keeps the stream alive through the call even if another thread closes it
  // meanwhile.
  auto stream = wave_internal::FindStream(handle);
  if (stream == nullptr) return MMSYSERR_INVALHANDLE;
  return call(*stream);
}

}  // namespace

UINT waveOutGetNumDevs() { return static_cast<UINT>(Devices(WaveDirection::kOut).size()); }
UINT waveInGetNumDevs() { return static_cast<UINT>(Devices(WaveDirection::kIn).size()); }

MMRESULT waveOutGetDevCaps(UINT device, WAVEOUTCAPS* caps, UINT size) {
  WAVEOUTCAPS filled;
  MMRESULT rc = GetCaps(WaveDirection::kOut, device, caps, size, filled);
  // Copied only on success, so a failing call leaves the caller's structure untouched.
  if (rc == MMSYSERR_NOERROR) CopyCaps(filled, caps, size);
  return rc;
}

MMRESULT waveInGetDevCaps(UINT device, WAVEINCAPS* caps, UINT size) {
  WAVEINCAPS filled;
  MMRESULT rc = GetCaps(WaveDirection::kIn, device, caps, size, filled);
  if (rc == MMSYSERR_NOERROR) CopyCaps(filled, caps, size);
  return rc;
}

// The instance-data argument is ignored; a window callback gets the handle and header only.
MMRESULT waveOutOpen(HWAVEOUT* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) {
  return Open(WaveDirection::kOut, handle, device, format, callback, flags);
}

MMRESULT waveInOpen(HWAVEIN* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                    DWORD flags) {
  return Open(WaveDirection::kIn, handle, device, format, callback, flags);
}


MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, UINT size) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Prepare(header, size); });
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, UINT size) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Unprepare(header, size); });
}
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, UINT size) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Submit(header, size); });
}
MMRESULT waveOutReset(HWAVEOUT h) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Reset(); });
}
MMRESULT waveOutClose(HWAVEOUT h) { return CloseStream(h); }
MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.SetVolume(volume); });
}
MMRESULT waveOutSetPlaybackRate(HWAVEOUT h, DWORD rate) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.SetRate(rate); });
}

MMRESULT waveOutGetVolume(HWAVEOUT h, DWORD* volume) {
  auto stream = wave_internal::FindStream(h);
  if (stream == nullptr) return MMSYSERR_INVALHANDLE;
  // The handle is checked first, so a bad handle with a null pointer reports MMSYSERR_INVALHANDLE.
  if (volume == nullptr) return MMSYSERR_INVALPARAM;
  *volume = stream->volume();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* header, UINT size) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Prepare(header, size); });
}
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* header, UINT size) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Unprepare(header, size); });
}
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* header, UINT size) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Submit(header, size); });
}
// Input buffers are filled only between this start and a stop or reset.
MMRESULT waveInStart(HWAVEIN h) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.StartInput(); });
}
MMRESULT waveInStop(HWAVEIN h) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.StopInput(); });
}
MMRESULT waveInReset(HWAVEIN h) {
  return WithStream(h, [&](wave_internal::Stream& s) { return s.Reset(); });
}
MMRESULT waveInClose(HWAVEIN h) { return CloseStream(h); }

}  // namespace platform
