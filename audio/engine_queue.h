// The device buffer queue both directions of the sound-card engine share: the free
// buffer to fill, one buffer prepared and handed to a device, and the queued buffer
// a completion names. Private to the engine.
#pragma once

#include <cstddef>

#include "audio/engine_state.h"
#include "common/log.h"

namespace audio::engine {

// The first buffer not queued; with none the engine stops and reports the internal
// error.
DeviceBuffer* FreeBuffer(int error, const char* text);

// The queued buffer whose header a device hands back; a header that is none of the
// engine's, or a buffer not queued, stops the engine and reports its internal error.
struct CompletionErrors {
  int unknownCode;
  const char* unknownText;
  int idleCode;
  const char* idleText;
};
DeviceBuffer* CompletedBuffer(platform::WAVEHDR* header, const CompletionErrors& errors);

// One direction's device calls, with the names its failures are logged and
// reported under.
template <typename Handle>
struct QueueCalls {
  platform::MMRESULT (*prepare)(Handle, platform::WAVEHDR*, platform::UINT);
  platform::MMRESULT (*queue)(Handle, platform::WAVEHDR*, platform::UINT);
  platform::MMRESULT (*unprepare)(Handle, platform::WAVEHDR*, platform::UINT);
  const char* prepareName;
  const char* queueName;
  unsigned deviceError;  // kErrWaveOutOpen or kErrWaveInOpen
};

// Prepares `buffer` for `size` bytes and hands it to the device, counting it queued.
// A failing call is logged, stops the engine and is reported as the device's error;
// false then.
template <typename Handle>
bool QueueOnDevice(Handle device, DeviceBuffer& buffer, std::size_t size, const QueueCalls<Handle>& calls) {
  buffer.header = platform::WAVEHDR{};
  buffer.header.lpData = reinterpret_cast<char*>(buffer.data.get());
  buffer.header.dwBufferLength = static_cast<platform::DWORD>(size);
  const auto fail = [&](const char* call, platform::MMRESULT rc) {
    LogPrintf("@F Error: %s=%d\n", call, static_cast<int>(rc));
    WaveStop();
    DeviceFailure(calls.deviceError, call, device, rc);
    return false;
  };
  platform::MMRESULT rc = calls.prepare(device, &buffer.header, sizeof(platform::WAVEHDR));
  if (rc != 0) return fail(calls.prepareName, rc);
  rc = calls.queue(device, &buffer.header, sizeof(platform::WAVEHDR));
  if (rc != 0) {
    (void)calls.unprepare(device, &buffer.header, sizeof(platform::WAVEHDR));
    return fail(calls.queueName, rc);
  }
  buffer.queued = true;
  ++S().queuedCount;
  return true;
}

}  // namespace audio::engine
