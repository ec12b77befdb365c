// The sound-card engine's state and the steps its files share (private to the
// engine).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "audio/sound_card.h"

namespace audio::engine {

// Device capabilities for 8-bit mono PCM, in probe order.
enum Capability { k6kIn, k8kIn, k6kOut, k8kOut, kCapabilities };

struct DeviceBuffer {
  std::unique_ptr<std::uint8_t[]> data;
  platform::WAVEHDR header;
  bool queued = false;
};

struct State {
  platform::HWAVEOUT out = nullptr;  // cleared when the device reports itself closed
  platform::HWAVEIN in = nullptr;
  bool outClosed = false;  // closed by us, its close notification still to come
  bool inClosed = false;
  bool playing = false;
  bool recording = false;
  bool stopping = false;
  bool shuttingDown = false;

  std::array<DeviceBuffer, 2> buffers;
  int queuedCount = 0;

  PlaySource* source = nullptr;
  bool endOfSource = false;

  RecordSink* sink = nullptr;
  std::uint64_t recordLimit = 0;
  std::uint64_t recordQueued = 0;
  std::uint64_t recordDelivered = 0;

  std::unique_ptr<std::uint8_t[]> io;  // the file I/O buffer, kWaveBufferSize bytes

  int volume = 0;
  int speed = 0;

  std::array<bool, kCapabilities> supported{};
  std::array<platform::UINT, kCapabilities> device{};

  LineOwner* control = nullptr;  // the control of the running stream
  unsigned status = 0;           // the first error of the running stream
};

State& S();

// 30000-range errors: a message box, and the stream's status.
void SystemError(int code, const char* text);
// A device call that failed mid-stream: reported through the stream's control as
// "<call>(<handle>)=<code> <text>" with the play (20096) or record (20097) error.
void DeviceFailure(unsigned error, const char* call, const void* handle, platform::MMRESULT code);
// The control's window for notifications (0 without a control).
platform::HWND NotifyWindow(LineOwner* control);
// Open flags: notifications to a window, mapped when the WaveMapper setting asks.
platform::DWORD OpenFlags(platform::UINT device);
// "pWaveFormat = ..." with the 18 format bytes.
void LogFormatBytes(const platform::WAVEFORMATEX& format);
platform::WAVEFORMATEX DeviceFormat(const WaveFormat& format);
void ApplyVolume();
void ApplySpeed();
std::span<std::uint8_t> IoBuffer();

// Play and record starts with a source or sink that the caller owns.
unsigned StartPlay(LineOwner* control, PlaySource& source, const WaveFormat& format, platform::UINT device);
unsigned StartRecord(LineOwner* control, RecordSink& sink, const WaveFormat& format, int maxSecs,
                     platform::UINT device);

void OnPlayBufferDone(platform::WAVEHDR* header);
// Hands a recorded buffer's bytes to the sink, no more than the record limit leaves;
// false when nothing was delivered or the sink failed.
bool Deliver(DeviceBuffer& buffer);
void OnRecordBufferDone(platform::WAVEHDR* header);

}  // namespace audio::engine
