// The wave-device service: numbered output and input devices that play and record
// buffers of audio, each buffer handed back to its owner when done, with completion
// notifications posted to a window. The calls carry the names and numbers programs of
// the sound card have always used, so the engine above reads like its design.
//
// Devices come from drivers (the sound card, files, a discarding device, and line
// devices a telephony provider adds); QRVLX_AUDIO chooses the sound-card driver.
// Device WAVE_MAPPER (-1) is the mapper: it accepts every format a device accepts and
// also the formats of the codecs the process installs, converting format and rate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/window/types.h"

namespace platform {

using WORD = std::uint16_t;
using MMRESULT = std::uint32_t;
using DWORD_PTR = std::uint64_t;

struct WaveOutStream;
struct WaveInStream;
using HWAVEOUT = WaveOutStream*;
using HWAVEIN = WaveInStream*;

// The 18-byte format record.
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};

inline constexpr WORD WAVE_FORMAT_PCM = 1;

// dwFormats bits of the capabilities: PCM at 11025 (1), 22050 (2) and 44100 (4) Hz,
// mono or stereo, 8 or 16 bits.
inline constexpr DWORD WAVE_FORMAT_1M08 = 0x001;
inline constexpr DWORD WAVE_FORMAT_1S08 = 0x002;
inline constexpr DWORD WAVE_FORMAT_1M16 = 0x004;
inline constexpr DWORD WAVE_FORMAT_1S16 = 0x008;
inline constexpr DWORD WAVE_FORMAT_2M08 = 0x010;
inline constexpr DWORD WAVE_FORMAT_2S08 = 0x020;
inline constexpr DWORD WAVE_FORMAT_2M16 = 0x040;
inline constexpr DWORD WAVE_FORMAT_2S16 = 0x080;
inline constexpr DWORD WAVE_FORMAT_4M08 = 0x100;
inline constexpr DWORD WAVE_FORMAT_4S08 = 0x200;
inline constexpr DWORD WAVE_FORMAT_4M16 = 0x400;
inline constexpr DWORD WAVE_FORMAT_4S16 = 0x800;

// One buffer: the owner keeps it alive from prepare to unprepare.
struct WAVEHDR {
  char* lpData = nullptr;
  DWORD dwBufferLength = 0;
  DWORD dwBytesRecorded = 0;
  DWORD_PTR dwUser = 0;
  DWORD dwFlags = 0;
  DWORD dwLoops = 0;
  WAVEHDR* lpNext = nullptr;
  DWORD_PTR reserved = 0;
};

inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_BEGINLOOP = 0x04;
inline constexpr DWORD WHDR_ENDLOOP = 0x08;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEOUTCAPS {
  WORD wMid = 0;
  WORD wPid = 0;
  UINT vDriverVersion = 0;
  char szPname[32] = {};
  DWORD dwFormats = 0;
  WORD wChannels = 0;
  DWORD dwSupport = 0;
};

struct WAVEINCAPS {
  WORD wMid = 0;
  WORD wPid = 0;
  UINT vDriverVersion = 0;
  char szPname[32] = {};
  DWORD dwFormats = 0;
  WORD wChannels = 0;
};

// dwSupport bits.
inline constexpr DWORD WAVECAPS_VOLUME = 0x0004;
inline constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;
inline constexpr DWORD WAVECAPS_PLAYBACKRATE = 0x0002;

inline constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);

// Open flags.
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_WINDOW = 0x00010000;
inline constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
inline constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
inline constexpr DWORD WAVE_ALLOWSYNC = 0x0002;
inline constexpr DWORD WAVE_MAPPED = 0x0004;
inline constexpr DWORD WAVE_FORMAT_DIRECT = 0x0008;

// Notifications posted to the window given at open: wParam is the stream's handle,
// lParam the WAVEHDR* for done and data (0 for the others).
inline constexpr UINT MM_WOM_OPEN = 0x3BB;
inline constexpr UINT MM_WOM_CLOSE = 0x3BC;
inline constexpr UINT MM_WOM_DONE = 0x3BD;
inline constexpr UINT MM_WIM_OPEN = 0x3BE;
inline constexpr UINT MM_WIM_CLOSE = 0x3BF;
inline constexpr UINT MM_WIM_DATA = 0x3C0;

// Results: 0, the general errors 1-20 and the wave errors 32-35.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
inline constexpr MMRESULT MMSYSERR_INVALIDALIAS = 13;
inline constexpr MMRESULT MMSYSERR_BADDB = 14;
inline constexpr MMRESULT MMSYSERR_KEYNOTFOUND = 15;
inline constexpr MMRESULT MMSYSERR_READERROR = 16;
inline constexpr MMRESULT MMSYSERR_WRITEERROR = 17;
inline constexpr MMRESULT MMSYSERR_DELETEERROR = 18;
inline constexpr MMRESULT MMSYSERR_VALNOTFOUND = 19;
inline constexpr MMRESULT MMSYSERR_NODRIVERCB = 20;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;
inline constexpr MMRESULT WAVERR_SYNC = 35;

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT device, WAVEOUTCAPS* caps, UINT size);
// callback is the HWND to notify when flags hold CALLBACK_WINDOW; instance is unused.
MMRESULT waveOutOpen(HWAVEOUT* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size);
MMRESULT waveOutReset(HWAVEOUT handle);
MMRESULT waveOutClose(HWAVEOUT handle);
// Low word left channel, high word right, 0-0xFFFF each.
MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume);
// 16.16 fixed point, 0x10000 = normal speed.
MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, DWORD rate);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCaps(UINT device, WAVEINCAPS* caps, UINT size);
MMRESULT waveInOpen(HWAVEIN* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, UINT size);
MMRESULT waveInStart(HWAVEIN handle);
MMRESULT waveInStop(HWAVEIN handle);
MMRESULT waveInReset(HWAVEIN handle);
MMRESULT waveInClose(HWAVEIN handle);

// A codec the process installs so that the mapper opens a format no device takes:
// it turns the format's bytes into 16-bit linear samples and back, one stream's
// state per Decoder/Encoder (ADPCM carries state from buffer to buffer).
struct WaveCodec {
  WORD tag = 0;
  std::function<std::function<void(std::span<const std::uint8_t> in, std::vector<std::int16_t>& out)>()> make_decoder;
  std::function<std::function<void(std::span<const std::int16_t> in, std::vector<std::uint8_t>& out)>()> make_encoder;
};
// Installing a tag twice replaces the first.
void InstallWaveCodec(WaveCodec codec);

}  // namespace platform
