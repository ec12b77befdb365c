// The stream's buffer queue and its thread.
#include "platform/wave/stream.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "platform/kernel/debug_output.h"
#include "platform/wave/format.h"
#include "platform/wave/sim_clock.h"
#include "platform/window/window.h"

namespace platform::wave_internal {
namespace {

// The longest stretch an input device captures before it hands the bytes on, so a
// stop or reset returns what was captured up to that moment.
constexpr std::int64_t kCaptureSliceUs = 62'500;

// Hold skips the real wait when the time left is no more than this.
constexpr std::chrono::microseconds kShortestWait{100};

// Block alignment and byte rate are not compared; equal tag, channels, rate and bits mean no
// converter is needed.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
         a.wBitsPerSample == b.wBitsPerSample;
}

}  // namespace

Stream::Stream(StreamSetup setup, std::unique_ptr<WaveDeviceStream> device)
    : setup_(setup),
      done_message_(setup.direction == WaveDirection::kOut ? MM_WOM_DONE : MM_WIM_DATA),
      device_(std::move(device)),
      sim_position_(setup.opened_at) {
  if (!SameFormat(setup_.caller_format, setup_.device_format)) {
    // Output converts caller bytes to the device format, input converts device bytes to the
    // caller's; one converter serves the stream's whole life.
    converter_ = setup_.direction == WaveDirection::kOut
                     ? std::make_unique<FormatConverter>(setup_.caller_format, setup_.device_format)
                     : std::make_unique<FormatConverter>(setup_.device_format, setup_.caller_format);
  }
}

// A stream dropped without Close still ends its thread: closing_ is set and the thread woken
// before the join, or the join would never return.
Stream::~Stream() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
}

void Stream::Start(WPARAM handle) {
  handle_ = handle;
  // Queued before the thread starts, so the open notice is always the first one posted.
  outbox_.push_back({setup_.direction == WaveDirection::kOut ? MM_WOM_OPEN : MM_WIM_OPEN, nullptr});
  thread_ = std::thread([this] { Run(); });
}

// Never behind the end of audio already held, which Hold records in sim_position_.
WaveSimTime Stream::Now() const { return std::max(SimClock::Get().Now(), sim_position_); }

MMRESULT Stream::Prepare(WAVEHDR* header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(mutex_);
  // A null data pointer is allowed only with zero length.
  if (header->lpData == nullptr && header->dwBufferLength != 0) return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Stream::Unprepare(WAVEHDR* header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(mutex_);
  // A header still in the queue cannot be unprepared.
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Stream::Submit(WAVEHDR* header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;  // closed by another thread meanwhile
    if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
    if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
    // After a device failure every submit returns the stored error.
    if (failure_ != MMSYSERR_NOERROR) return failure_;
    // An input buffer restarts empty because DeliverCaptured appends after dwBytesRecorded.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (setup_.direction == WaveDirection::kIn) header->dwBytesRecorded = 0;
    queue_.push_back(header);
  }
  wake_.notify_all();
  return MMSYSERR_NOERROR;
}

void Stream::Complete(WAVEHDR* header) {
  // Called with mutex_ held; Run posts the notice later from the outbox.
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  outbox_.push_back({done_message_, header});
}

void Stream::CompleteAll() {
  for (WAVEHDR* header : queue_) Complete(header);
  queue_.clear();
}

MMRESULT Stream::Reset() {
  {
    std::lock_guard lock(mutex_);
    // A new generation makes an in-flight Play or Capture drop its result and cuts Hold's wait
    // short.
    ++generation_;
    started_ = false;
    captured_.clear();
    // The next buffer resets the converter, so no state from before the reset carries over.
    converter_stale_ = true;
    CompleteAll();
    device_->Reset(Now());
  }
  wake_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT Stream::StartInput() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;
    if (failure_ != MMSYSERR_NOERROR) return failure_;
    started_ = true;
  }
  wake_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT Stream::StopInput() {
  {
    std::lock_guard lock(mutex_);
    // Stopping an input that is not started succeeds and changes nothing.
    if (!started_) return MMSYSERR_NOERROR;
    started_ = false;
    ++generation_;
    // The buffer being filled goes back with what it holds; the others wait for a
    // new start.
    if (!queue_.empty() && queue_.front()->dwBytesRecorded > 0) {
      Complete(queue_.front());
      queue_.pop_front();
    }
  }
  wake_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT Stream::Close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;  // a close on another thread came first
    // Close is refused while buffers are queued; they must finish or be reset first.
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    closing_ = true;
    ++generation_;
  }
  wake_.notify_all();
  // The join returns after Run has posted pending notices, closed the device and posted the close
  // message.
  thread_.join();
  return MMSYSERR_NOERROR;
}

MMRESULT Stream::SetVolume(DWORD volume) {
  std::lock_guard lock(mutex_);
  volume_ = volume;
  device_->VolumeChanged(volume, Now());
  return MMSYSERR_NOERROR;
}

DWORD Stream::volume() {
  std::lock_guard lock(mutex_);
  return volume_;
}

MMRESULT Stream::SetRate(DWORD rate) {
  // A zero rate is refused; it would mean no progress.
  if (rate == 0) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(mutex_);
  rate_ = rate;
  device_->RateChanged(rate, Now());
  return MMSYSERR_NOERROR;
}

bool Stream::HasWork() const {
  // Output works as soon as a buffer is queued, input only between start and stop; a failure stops
  // both.
  if (failure_ != MMSYSERR_NOERROR || queue_.empty()) return false;
  return setup_.direction == WaveDirection::kOut || started_;
}

void Stream::Run() {
  Lock lock(mutex_);
  for (;;) {
    // Only this thread takes from the outbox, so notifications leave in order even
    // though the lock is dropped while each is posted.
    while (!outbox_.empty()) {
      const Notice notice = outbox_.front();
      outbox_.pop_front();
      if (setup_.notify == 0) continue;
      lock.unlock();
      PostMessage(setup_.notify, notice.message, handle_,
                  static_cast<LPARAM>(reinterpret_cast<std::intptr_t>(notice.header)));
      lock.lock();
    }
    // Checked after draining, so notices queued before the close are still posted.
    if (closing_) break;
    if (HasWork()) {
      if (setup_.direction == WaveDirection::kOut) {
        PlayNext(lock);
      } else {
        CaptureNext(lock);
      }
      continue;
    }
    wake_.wait(lock);
  }
  // The device closes outside the lock after the loop, and the close message is the last one
  // posted.
  const WaveSimTime now = Now();
  lock.unlock();
  device_->Close(now);
  if (setup_.notify != 0) {
    PostMessage(setup_.notify, setup_.direction == WaveDirection::kOut ? MM_WOM_CLOSE : MM_WIM_CLOSE, handle_, 0);
  }
}

bool Stream::Hold(Lock& lock, WaveSimTime held, std::uint64_t generation) {
  // The device's audio reaches the end of this buffer only when the wait is over; a
  // reset or close during it happens at the clock's time, not the buffer's end.
  const WaveSimTime start = std::max(sim_position_, SimClock::Get().Now());
  const auto now = std::chrono::steady_clock::now();
  // due_ accumulates from the later of the previous due time and now, so back-to-back buffers do
  // not drift: at scale 1 two 10 ms buffers queued together are due at 10 and 20 ms.
  due_ = std::max(due_, now) + RealDuration(held, setup_.scale);
  // A wait shorter than the system's timer slack would last the slack instead; the
  // device runs that little ahead and the next buffer's due time makes up for it.
  if (due_ - now > kShortestWait) {
    // The predicate ends the wait early on a reset, stop or close.
    wake_.wait_until(lock, due_, [&] { return generation_ != generation || closing_; });
  }
  if (generation_ != generation || closing_) return false;
  // The simulated position advances by exactly the held time from where this buffer began.
  sim_position_ = start + held;
  return true;
}

void Stream::PlayNext(Lock& lock) {
  WAVEHDR* header = queue_.front();
  const std::uint64_t generation = generation_;
  // The stale flag is taken under the lock; the converter reset itself runs unlocked with the
  // conversion.
  const bool reset_converter = std::exchange(converter_stale_, false);
  // Copied under the lock so the device and converter can work on playing_ after the lock is
  // dropped.
  playing_.assign(header->lpData, header->lpData + header->dwBufferLength);
  const DWORD volume = volume_;
  const DWORD rate = rate_;
  lock.unlock();
  std::span<const std::uint8_t> bytes = playing_;
  if (converter_ != nullptr) {
    if (reset_converter) converter_->Reset();
    converted_.clear();
    converter_->Convert(playing_, converted_);
    bytes = converted_;
  }
  auto held = device_->Play(bytes, volume, rate);
  lock.lock();
  if (!held) {
    if (generation_ == generation) Fail(held.error());
    return;
  }
  // A reset or stop during the device call already completed this header, so its result is
  // dropped.
  if (generation_ != generation) return;
  if (!Hold(lock, *held, generation)) return;
  // A different front means the header was completed elsewhere while the lock was dropped.
  if (queue_.empty() || queue_.front() != header) return;
  queue_.pop_front();
  Complete(header);
}

void Stream::DeliverCaptured() {
  std::size_t taken = 0;
  while (!queue_.empty() && taken < captured_.size()) {
    WAVEHDR* header = queue_.front();
    const std::size_t room = header->dwBufferLength - header->dwBytesRecorded;
    const std::size_t n = std::min(room, captured_.size() - taken);
    std::memcpy(header->lpData + header->dwBytesRecorded, captured_.data() + taken, n);
    header->dwBytesRecorded += static_cast<DWORD>(n);
    taken += n;
    // A full buffer completes; a partly filled one stays at the front for the next slice.
    if (header->dwBytesRecorded == header->dwBufferLength) {
      queue_.pop_front();
      Complete(header);
    }
  }
  // Bytes that no queued buffer had room for stay for the next buffer submitted.
  captured_.erase(captured_.begin(), captured_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void Stream::CaptureNext(Lock& lock) {
  // Leftover bytes are handed out before anything new is captured.
  if (!captured_.empty()) {
    DeliverCaptured();
    return;
  }
  WAVEHDR* header = queue_.front();
  // A zero-length buffer completes at once without capturing.
  if (header->dwBufferLength == header->dwBytesRecorded) {
    queue_.pop_front();
    Complete(header);
    return;
  }
  const std::uint64_t generation = generation_;
  const bool reset_converter = std::exchange(converter_stale_, false);
  const std::int64_t wanted_us = DurationUs(setup_.caller_format, header->dwBufferLength - header->dwBytesRecorded);
  // Sized by how long the caller's remaining room lasts, capped at one slice, in device bytes:
  // 4410 bytes of 8-bit mono at 11025 Hz last 400000 us, capped to 62500, which at 176400 bytes
  // per second is 11025, cut to 11024 for 4-byte blocks.
  std::vector<std::uint8_t> bytes(BytesFor(setup_.device_format, std::min(wanted_us, kCaptureSliceUs)));
  lock.unlock();
  auto held = device_->Capture(bytes);
  if (held && converter_ != nullptr) {
    if (reset_converter) converter_->Reset();
    std::vector<std::uint8_t> converted;
    converter_->Convert(bytes, converted);
    bytes.swap(converted);
  }
  lock.lock();
  if (!held) {
    if (generation_ == generation) Fail(held.error());
    return;
  }
  if (generation_ != generation) return;
  if (!Hold(lock, *held, generation)) return;
  // Captured bytes reach buffers only after the device's hold time has passed.
  captured_.insert(captured_.end(), bytes.begin(), bytes.end());
  DeliverCaptured();
}

void Stream::Fail(MMRESULT error) {
  // Called with mutex_ held; queued buffers come back as they are, and later submits and starts
  // return this error.
  failure_ = error;
  started_ = false;
  CompleteAll();
  OutputDebugString("wave device stream ended with error " + std::to_string(error));
}

}  // namespace platform::wave_internal
