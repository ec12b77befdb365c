// The sound-card engine: one per process, one stream at a time. It plays VOX files,
// lists of VOX regions, WAVE files, tone lists and DTMF digits on a wave output
// device and records VOX or WAVE files from a wave input device, through two
// 4096-byte device buffers that the device's notifications recycle.
//
// Everything runs on the thread of the control whose window opened the device: the
// device's notifications are messages to that window (hand them to
// WaveDeviceMessage), and a play or record pumps the thread's messages until it has
// ended, so each call returns when its stream is over. A stop from inside a
// notification, or a stop within a stop, is harmless.
//
// Every operation returns 0 or the error number it reported through the control.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "audio/play_sources.h"
#include "audio/tone_synth.h"
#include "channels/line_owner.h"
#include "platform/wave/wave.h"

namespace audio {

using qrvlx::LineOwner;

inline constexpr unsigned kErrWaveBusy = 20088;
inline constexpr unsigned kErrWaveListTooLong = 20093;
inline constexpr unsigned kErrBadToneList = 20094;
inline constexpr unsigned kErrWaveOutOpen = 20096;
inline constexpr unsigned kErrWaveInOpen = 20097;
inline constexpr unsigned kErrWaveInStart = 20098;
inline constexpr unsigned kErrVoxToWavInit = 20091;
inline constexpr int kMaxVoxRegions = 32;
inline constexpr std::size_t kWaveBufferSize = 4096;
// How long a stop waits for a device to report itself closed.
inline constexpr int kWaveCloseWaitMs = 3000;

// Process start (first control instance): the device and file buffers, then the
// device probe ("WAVE support:" lines with verbose logging). 0 or 30002.
unsigned WaveInit();
// Process end (last instance): stops without waiting and frees the buffers.
void WaveShutdown();

// Plays an open VOX file of a file type (0-3) from its current position; the file
// stays the caller's.
unsigned WavePlayVox(LineOwner* control, int fd, int fileType, platform::UINT device);
// Plays the regions one after the other as one stream (at most 32).
unsigned WavePlayVoxList(LineOwner* control, std::span<const VoxRegion> regions, int fileType,
                         platform::UINT device);
// Plays the data chunk of a WAVE file with the file's own format: a file the caller
// opened (and keeps) on the given device, or one named on the output device for the
// file's rate.
unsigned WavePlayWave(LineOwner* control, int fd, platform::UINT device);
unsigned WavePlayWave(LineOwner* control, const char* path);
unsigned WavePlayTones(LineOwner* control, std::span<const Tone> tones, platform::UINT device);
// The DTMF digits of a dial text on the 6K output device.
unsigned WavePlayDtmf(LineOwner* control, std::string_view text);

// Records 8-bit PCM at the file type's rate for at most maxSecs seconds, compressed
// into an open file at its current position. maxSecs 0 records nothing.
unsigned WaveRecordVox(LineOwner* control, int fd, int fileType, int maxSecs, platform::UINT device);
// Records a new WAVE file of a tag and rate: into a file the caller created (and
// keeps), or one named, which maxSecs 0 leaves uncreated.
unsigned WaveRecordWave(LineOwner* control, int fd, int maxSecs, platform::UINT device, std::uint16_t tag,
                        std::uint32_t rate);
unsigned WaveRecordWave(LineOwner* control, const char* path, int maxSecs, platform::UINT device,
                        std::uint16_t tag, std::uint32_t rate);

// Ends whatever plays or records; safe when idle.
void WaveStop();
[[nodiscard]] bool WaveBusy();
// -10..10; applied at once to a running play, and at the start of every play.
void WaveSetVolume(int volume);
void WaveSetSpeed(int speed);
[[nodiscard]] int WaveVolume();
[[nodiscard]] int WaveSpeed();

// The device for a rate: the 8K device for 8000, the 6K device for any other rate.
[[nodiscard]] platform::UINT WaveOutDeviceForRate(int rate);
[[nodiscard]] platform::UINT WaveInDeviceForRate(int rate);

// The six device notifications; true when the message was one of them.
bool WaveDeviceMessage(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam);

}  // namespace audio
