// The engine's buffer queue: finding a free buffer and the buffer a completion names.
#include "audio/engine_queue.h"

namespace audio::engine {

DeviceBuffer* FreeBuffer(int error, const char* text) {
  for (DeviceBuffer& b : S().buffers) {
    if (!b.queued) return &b;
  }
  WaveStop();
  SystemError(error, text);
  return nullptr;
}

DeviceBuffer* CompletedBuffer(platform::WAVEHDR* header, const CompletionErrors& errors) {
  for (DeviceBuffer& b : S().buffers) {
    if (header != &b.header) continue;
    if (b.queued) return &b;
    WaveStop();
    SystemError(errors.idleCode, errors.idleText);
    return nullptr;
  }
  WaveStop();
  SystemError(errors.unknownCode, errors.unknownText);
  return nullptr;
}

}  // namespace audio::engine
