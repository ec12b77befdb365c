// Stopping the sound-card engine: the source's or sink's closing call, reset and
// close of the device, and the bounded waits for the device to report itself done.
#include <chrono>

#include "audio/engine_state.h"
#include "common/log.h"
#include "platform/window/window.h"

namespace audio {

namespace engine {

namespace {

unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// Pumps the thread's messages until done() or kWaveCloseWaitMs have passed (not at
// all while the process shuts down: nothing would dispatch the notifications).
template <typename Done>
void WaitFor(const char* what, Done done) {
  LogPrintf("Quorvl:WaveWaitForThisToGoToNULL(%s)\n", what);
  if (!S().shuttingDown && !done())
    (void)platform::PumpMessagesUntil(done, std::chrono::milliseconds(kWaveCloseWaitMs));
  LogPrintf("Quorvl:WaveWaitForThisToGoToNULL(%s) Done.\n", what);
}

void StopPlay() {
  State& s = S();
  s.playing = false;
  if (s.source != nullptr) s.source->Close();
  if (s.out == nullptr || s.outClosed) return;
  (void)platform::waveOutReset(s.out);
  // The reset handed every buffer back; the done notifications still to come find
  // them released.
  for (DeviceBuffer& b : s.buffers) {
    if (b.queued) (void)platform::waveOutUnprepareHeader(s.out, &b.header, sizeof(platform::WAVEHDR));
  }
  const platform::HWAVEOUT out = s.out;
  const platform::MMRESULT rc = platform::waveOutClose(out);
  LogPrintf("WaveOutClose(hWave=0x%x) rc = %d\n", Hex(out), static_cast<int>(rc));
  if (rc != platform::MMSYSERR_NOERROR) {
    LogPrintf("@F WaveOutClose(0x%lx)=%ld\n", static_cast<unsigned long>(Hex(out)), static_cast<long>(rc));
    s.out = nullptr;
    return;
  }
  s.outClosed = true;
  WaitFor("hWaveOut", [&s] { return s.out == nullptr; });
  // A device that never reported closed costs the wait and is forgotten.
  s.out = nullptr;
  s.outClosed = false;
}

void StopRecord() {
  State& s = S();
  s.recording = false;
  if (s.in != nullptr && !s.inClosed) {
    (void)platform::waveInReset(s.in);
    WaitFor("hWaveIn", [&s] { return s.queuedCount == 0; });
    for (DeviceBuffer& b : s.buffers) {
      if (!b.queued) continue;
      (void)Deliver(b);
      (void)platform::waveInUnprepareHeader(s.in, &b.header, sizeof(platform::WAVEHDR));
      b.queued = false;
      --s.queuedCount;
    }
  }
  if (s.sink != nullptr) s.sink->Close();
  if (s.in == nullptr || s.inClosed) return;
  const platform::HWAVEIN in = s.in;
  const platform::MMRESULT rc = platform::waveInClose(in);
  LogPrintf("WaveInClose(hWave=0x%x) rc = %d\n", Hex(in), static_cast<int>(rc));
  if (rc != platform::MMSYSERR_NOERROR) {
    LogPrintf("@F WaveInClose(0x%lx)=%ld\n", static_cast<unsigned long>(Hex(in)), static_cast<long>(rc));
    s.in = nullptr;
    return;
  }
  s.inClosed = true;
  WaitFor("hWaveIn", [&s] { return s.in == nullptr; });
  s.in = nullptr;
  s.inClosed = false;
}

}  // namespace

}  // namespace engine

void WaveStop() {
  engine::State& s = engine::S();
  if (s.stopping) {
    LogPuts("Quorvl:WaveStop() Busy.\n");
    return;
  }
  s.stopping = true;
  LogPuts("Quorvl:WaveStop() Start\n");
  if (s.playing || s.out != nullptr) engine::StopPlay();
  if (s.recording || s.in != nullptr) engine::StopRecord();
  LogPuts("Quorvl:WaveStop() Done.\n");
  s.stopping = false;
}

}  // namespace audio
