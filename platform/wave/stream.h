// An open wave stream: the caller's buffer queue, the thread that feeds the driver
// from it (or fills it from the driver) and the notifications that thread posts.
//
// Buffers complete in the order they were queued. The stream's thread posts every
// notification, in order: open first, then done (or data) per buffer, close last. A
// reset or a failing device completes every queued buffer at once; their
// notifications follow from the thread. Bytes pass through the mapper's converter
// when the caller's format is not the device's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave/converter.h"
#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

struct StreamSetup {
  WaveDirection direction = WaveDirection::kOut;
  HWND notify = 0;  // 0: no notifications
  WAVEFORMATEX caller_format;
  WAVEFORMATEX device_format;
  double scale = 1;  // QRVLX_TIME_SCALE at open
  WaveSimTime opened_at = 0;
};

class Stream {
 public:
  Stream(StreamSetup setup, std::unique_ptr<WaveDeviceStream> device);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Starts the thread, which posts the open notification with `handle`.
  void Start(WPARAM handle);

  MMRESULT Prepare(WAVEHDR* header, UINT size);
  MMRESULT Unprepare(WAVEHDR* header, UINT size);
  MMRESULT Submit(WAVEHDR* header, UINT size);
  MMRESULT Reset();
  MMRESULT StartInput();
  MMRESULT StopInput();
  // WAVERR_STILLPLAYING while buffers are queued; otherwise ends the thread.
  MMRESULT Close();
  MMRESULT SetVolume(DWORD volume);
  DWORD volume();
  MMRESULT SetRate(DWORD rate);

 private:
  struct Notice {
    UINT message;
    WAVEHDR* header;
  };
  using Lock = std::unique_lock<std::mutex>;

  void Run();
  bool HasWork() const;
  void PlayNext(Lock& lock);
  void CaptureNext(Lock& lock);
  // Waits, unlocked, until the device has held `held` of simulated time; false
  // when a reset or close came first (generation moved on).
  bool Hold(Lock& lock, WaveSimTime held, std::uint64_t generation);
  void Complete(WAVEHDR* header);
  void CompleteAll();
  void DeliverCaptured();
  void Fail(MMRESULT error);
  WaveSimTime Now() const;

  StreamSetup setup_;
  UINT done_message_;
  std::unique_ptr<WaveDeviceStream> device_;
  std::unique_ptr<FormatConverter> converter_;  // used by the thread only
  // The buffer being played, copied out of the caller's memory, and its converted
  // form: used by the thread only, kept between buffers so playing allocates nothing.
  std::vector<std::uint8_t> playing_;
  std::vector<std::uint8_t> converted_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WAVEHDR*> queue_;
  std::deque<Notice> outbox_;
  std::vector<std::uint8_t> captured_;  // converted input not yet in a buffer
  std::uint64_t generation_ = 0;        // moves on at every reset, stop and close
  bool converter_stale_ = false;
  bool started_ = false;  // input: capturing
  bool closing_ = false;
  MMRESULT failure_ = MMSYSERR_NOERROR;
  DWORD volume_ = 0xFFFFFFFF;
  DWORD rate_ = 0x10000;
  WaveSimTime sim_position_ = 0;  // where the device's audio has reached
  std::chrono::steady_clock::time_point due_{};
  WPARAM handle_ = 0;
  std::thread thread_;
};

}  // namespace platform::wave_internal
