// The open streams behind the handles callers hold. A handle is valid from a
// successful open to a successful close; any other value is refused with
// MMSYSERR_INVALHANDLE without being followed.
#pragma once

#include <memory>

#include "platform/wave/stream.h"

namespace platform {

struct WaveOutStream : wave_internal::Stream {
  using Stream::Stream;
};
struct WaveInStream : wave_internal::Stream {
  using Stream::Stream;
};

}  // namespace platform

namespace platform::wave_internal {

void AddStream(std::shared_ptr<WaveOutStream> stream);
void AddStream(std::shared_ptr<WaveInStream> stream);
std::shared_ptr<WaveOutStream> FindStream(HWAVEOUT handle);
std::shared_ptr<WaveInStream> FindStream(HWAVEIN handle);
void RemoveStream(HWAVEOUT handle);
void RemoveStream(HWAVEIN handle);
bool AnyStreamOpen();

}  // namespace platform::wave_internal
