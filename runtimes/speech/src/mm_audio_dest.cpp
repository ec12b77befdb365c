// The multimedia audio destination; see mm_audio_dest.h.
#include "platform/com/ref_counted.h"
#include "runtimes/speech/src/mm_audio_dest.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "platform/com/com.h"
#include "platform/wave/wave.h"
#include "platform/window/window.h"
#include "runtimes/speech/src/module_count.h"

namespace speech {
namespace {

using platform::ComPtr;
using platform::E_INVALIDARG;
using platform::E_NOINTERFACE;
using platform::E_POINTER;
using platform::S_OK;

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// Current wall-clock time as a FILETIME count, 100-ns ticks since 1601, made from the Unix-epoch
// clock plus the fixed offset.
std::uint64_t FileTimeNow() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochAsFileTime + static_cast<std::uint64_t>(
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100);
}

// Copies the six format fields one by one into the platform's struct for waveOutOpen.
platform::WAVEFORMATEX ToPlatform(const WaveFormat& format) {
  platform::WAVEFORMATEX out;
  out.wFormatTag = format.wFormatTag;
  out.nChannels = format.nChannels;
  out.nSamplesPerSec = format.nSamplesPerSec;
  out.nAvgBytesPerSec = format.nAvgBytesPerSec;
  out.nBlockAlign = format.nBlockAlign;
  out.wBitsPerSample = format.wBitsPerSample;
  return out;
}

// One buffer given to the device; it stays put while the device holds it.
struct Buffer {
  // Held by unique_ptr in waiting_ and playing_, so moving the pointer between containers keeps
  // bytes and header at one address; the header's lpData points into bytes and OnBufferDone finds
  // the buffer by the header's address.
  std::vector<char> bytes;
  platform::WAVEHDR header{};
};

// A bookmark waits until played_ reaches position, the value total_ had when BookMark was called,
// that is the end of all data given before it.
struct PendingMark {
  QWORD position;
  DWORD id;
};

class MMAudioDest;

// The three interfaces share one object; each is a thin face that forwards.
class AudioFace final : public IAudio {
 public:
  // Keeps a reference to the owner, not a count of its own; each face is a member of MMAudioDest
  // and dies with it.
  explicit AudioFace(MMAudioDest& owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Flush() override;
  HRESULT LevelGet(DWORD* level) override;
  HRESULT LevelSet(DWORD level) override;
  HRESULT PassNotify(void* sink, IID iid) override;
  HRESULT PosnGet(QWORD* position) override;
  HRESULT Claim() override;
  HRESULT UnClaim() override;
  HRESULT Start() override;
  HRESULT Stop() override;
  HRESULT TotalGet(QWORD* total) override;
  HRESULT ToFileTime(QWORD* position, FILETIME* file_time) override;
  HRESULT WaveFormatGet(PSDATA format) override;
  HRESULT WaveFormatSet(SDATA format) override;

 private:
  MMAudioDest& owner_;
};

class DestFace final : public IAudioDest {
 public:
  explicit DestFace(MMAudioDest& owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT FreeSpace(DWORD* free_bytes, BOOL* eof) override;
  HRESULT DataSet(void* data, DWORD size) override;
  HRESULT BookMark(DWORD id) override;

 private:
  MMAudioDest& owner_;
};

class DeviceFace final : public IAudioMultiMediaDevice {
 public:
  explicit DeviceFace(MMAudioDest& owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CustomMessage(UINT, SDATA) override { return platform::E_NOTIMPL; }
  HRESULT DeviceNumGet(DWORD* device) override;
  HRESULT DeviceNumSet(DWORD device) override;
  HRESULT SetLogFunction(AudioLogFunction, void*) override { return platform::E_NOTIMPL; }
  HRESULT SetLogLevel(DWORD) override { return platform::E_NOTIMPL; }

 private:
  MMAudioDest& owner_;
};

// Only the IUnknown identity comes from RefCounted; the three faces are members that forward to
// it, so QueryInterface through any face reaches the others and one count governs the whole
// object's life.
class MMAudioDest final : public platform::RefCounted<IUnknown> {
 public:
  // created_ is the time base for ToFileTime: position 0 maps to the moment of construction.
  MMAudioDest() : audio_(*this), dest_(*this), device_face_(*this), created_(FileTimeNow()) {}

  // Must succeed before use: the window gets MM_WOM_DONE for each buffer the device hands back,
  // with its header in lparam, and for the messages BookMark posts, with lparam 0.
  bool Open() {
    window_ = platform::CreateWindow("SpeechWaveDestWindow", "",
                                     [this](HWND, UINT message, platform::WPARAM, platform::LPARAM lparam) {
                                       if (message == platform::MM_WOM_DONE) {
                                         OnBufferDone(reinterpret_cast<platform::WAVEHDR*>(lparam));
                                       }
                                       return platform::LRESULT{0};
                                     });
    return window_ != 0;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == platform::IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
    } else if (iid == IID_IAudio) {
      *object = &audio_;
    } else if (iid == IID_IAudioDest) {
      *object = &dest_;
    } else if (iid == IID_IAudioMultiMediaDevice) {
      *object = &device_face_;
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // ---- IAudio ----
  HRESULT Flush() {
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    // Waiting buffers are dropped without touching total_; played_ catches up to total_ either
    // here, when nothing is at the device, or in OnBufferDone once the reset buffers come back,
    // and every pending mark is reported at once with the flushed flag set.
    waiting_.clear();
    // The device hands back what it holds as done buffers; with none, all is played.
    if (device_) platform::waveOutReset(device_);
    if (playing_.empty()) played_ = total_;
    ReportMarks(total_, true);
    return S_OK;
  }
  HRESULT LevelGet(DWORD* level) {
    if (!level) return E_INVALIDARG;
    *level = level_;
    return S_OK;
  }
  HRESULT LevelSet(DWORD level) {
    // Kept even without a device so Claim can apply it when it opens one.
    level_ = level;
    if (device_) platform::waveOutSetVolume(device_, level_);
    return S_OK;
  }
  HRESULT PassNotify(void* sink, IID iid) {
    if (sink && iid != IID_IAudioDestNotifySink) return AUDERR_INVALIDNOTIFYSINK;
    auto* next = static_cast<IAudioDestNotifySink*>(sink);
    // The sink is AddRef'd and then attached, so this object holds a reference of its own; a null
    // sink drops the current one.
    if (next) next->AddRef();
    sink_ = ComPtr<IAudioDestNotifySink>::Attach(next);
    return S_OK;
  }
  HRESULT PosnGet(QWORD* position) {
    if (!position) return E_INVALIDARG;
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    *position = played_;
    return S_OK;
  }
  HRESULT Claim() {
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    if (claimed_) return AUDERR_ALREADYCLAIMED;
    // A device left open by UnClaim while buffers were still playing is reused instead of opened
    // again.
    if (!device_) {
      platform::WAVEFORMATEX format = ToPlatform(*format_);
      if (platform::waveOutOpen(&device_, device_id_, &format, window_, 0,
                                platform::CALLBACK_WINDOW | platform::WAVE_MAPPED) != platform::MMSYSERR_NOERROR) {
        // Clears whatever waveOutOpen wrote, so later checks of device_ see no device.
        device_ = nullptr;
        return AUDERR_WAVEDEVICEBUSY;
      }
      platform::waveOutSetVolume(device_, level_);
    }
    claimed_ = true;
    return S_OK;
  }
  HRESULT UnClaim() {
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    if (!claimed_) return AUDERR_NOTCLAIMED;
    claimed_ = false;
    started_ = false;
    // The device closes now only if nothing is at it; otherwise OnBufferDone closes it when the
    // last buffer comes back.
    CloseWhenIdle();
    return S_OK;
  }
  HRESULT Start() {
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    if (!claimed_) return AUDERR_NOTCLAIMED;
    if (started_) return AUDERR_ALREADYSTARTED;
    started_ = true;
    // Sends whatever DataSet queued while stopped.
    WriteWaiting();
    return S_OK;
  }
  HRESULT Stop() {
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    // Only holds back new buffers; ones already written keep playing, since the device itself is
    // not paused.
    started_ = false;
    return S_OK;
  }
  HRESULT TotalGet(QWORD* total) {
    if (!total) return E_INVALIDARG;
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    *total = total_;
    return S_OK;
  }
  HRESULT ToFileTime(QWORD* position, FILETIME* file_time) {
    if (!position || !file_time) return E_INVALIDARG;
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    // Bytes to 100-ns ticks: at 44100 bytes per second, position 44100 gives created_ plus
    // 10,000,000, one second later; WaveFormatSet refuses a rate of 0, so the division always has
    // a divisor.
    std::uint64_t time = created_ + *position * 10'000'000ull / format_->nAvgBytesPerSec;
    file_time->dwLowDateTime = static_cast<DWORD>(time);
    file_time->dwHighDateTime = static_cast<DWORD>(time >> 32);
    return S_OK;
  }
  HRESULT WaveFormatGet(PSDATA format) {
    if (!format) return E_INVALIDARG;
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    // The caller receives the allocated copy together with its size.
    void* block = platform::CoTaskMemAlloc(sizeof(WaveFormat));
    if (!block) return platform::E_OUTOFMEMORY;
    std::memcpy(block, &*format_, sizeof(WaveFormat));
    *format = {block, sizeof(WaveFormat)};
    return S_OK;
  }
  HRESULT WaveFormatSet(SDATA format) {
    // At least 16 bytes, the fields before cbSize; a longer record is copied only up to
    // sizeof(WaveFormat).
    if (!format.pData || format.dwSize < 16) return E_INVALIDARG;
    // The format stays fixed while the device is claimed or still open.
    if (claimed_ || device_) return AUDERR_WAVEDEVICEBUSY;
    WaveFormat offered{};
    std::memcpy(&offered, format.pData, std::min<std::size_t>(format.dwSize, sizeof offered));
    // Only PCM is accepted below, so no extra format bytes are kept.
    offered.cbSize = 0;
    platform::WAVEFORMATEX query = ToPlatform(offered);
    // A byte rate of 0 is refused because ToFileTime divides by it and FreeSpace sizes the queue
    // from it; WAVE_FORMAT_QUERY asks whether the device could play the format without opening it.
    if (offered.wFormatTag != platform::WAVE_FORMAT_PCM || offered.nAvgBytesPerSec == 0 ||
        platform::waveOutOpen(nullptr, device_id_, &query, 0, 0,
                              platform::WAVE_FORMAT_QUERY | platform::WAVE_MAPPED) != platform::MMSYSERR_NOERROR) {
      return AUDERR_WAVEFORMATNOTSUPPORTED;
    }
    format_ = offered;
    return S_OK;
  }

  // ---- IAudioDest ----
  HRESULT FreeSpace(DWORD* free_bytes, BOOL* eof) {
    if (!free_bytes) return E_INVALIDARG;
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    // eof is always reported as 0.
    if (eof) *eof = 0;
    // queued counts written and still-waiting bytes alike, since total_ grows in DataSet and
    // played_ only as buffers come back; a capacity of 88200 with 30000 queued leaves 58200, and
    // at or over capacity the answer is 0.
    QWORD queued = total_ - played_;
    QWORD capacity = QWORD{format_->nAvgBytesPerSec} * kMMAudioDestQueueSeconds;
    *free_bytes = static_cast<DWORD>(queued >= capacity ? 0 : capacity - queued);
    return S_OK;
  }
  HRESULT DataSet(void* data, DWORD size) {
    if (!data) return E_INVALIDARG;
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    if (!claimed_) return AUDERR_NOTCLAIMED;
    DWORD room = 0;
    // All or nothing: a chunk larger than the free space is refused whole, not split.
    FreeSpace(&room, nullptr);
    if (size > room) return AUDERR_NOTENOUGHDATA;
    auto buffer = std::make_unique<Buffer>();
    // The data is copied, so the caller's block may be reused once this returns.
    buffer->bytes.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    waiting_.push_back(std::move(buffer));
    // total_ counts the bytes at once, before they reach the device.
    total_ += size;
    if (started_) WriteWaiting();
    return S_OK;
  }
  HRESULT BookMark(DWORD id) {
    if (!format_) return AUDERR_NEEDWAVEFORMAT;
    // marks_ stays in position order because total_ never decreases.
    marks_.push_back({total_, id});
    // Nothing left to play before it: it is reached now (on the next dispatch).
    if (total_ == played_) platform::PostMessage(window_, platform::MM_WOM_DONE, 0, 0);
    return S_OK;
  }

  // ---- IAudioMultiMediaDevice ----
  HRESULT DeviceNumGet(DWORD* device) {
    if (!device) return E_INVALIDARG;
    *device = device_id_;
    return S_OK;
  }
  HRESULT DeviceNumSet(DWORD device) {
    // Only while no device is open; WAVE_MAPPER is allowed besides the ids below
    // waveOutGetNumDevs().
    if (claimed_ || device_) return AUDERR_WAVEDEVICEBUSY;
    if (device != platform::WAVE_MAPPER && device >= platform::waveOutGetNumDevs()) return AUDERR_BADDEVICEID;
    device_id_ = device;
    return S_OK;
  }

 private:
  ~MMAudioDest() override {
    // Releases the sink and drops waiting data; the device is reset so it gives up every playing
    // buffer, each header is unprepared, and only then is the device closed.
    sink_.Reset();
    waiting_.clear();
    if (device_) {
      platform::waveOutReset(device_);
      for (auto& buffer : playing_) platform::waveOutUnprepareHeader(device_, &buffer->header, sizeof buffer->header);
      platform::waveOutClose(device_);
    }
    if (window_) platform::DestroyWindow(window_);
  }

  // Moves every waiting buffer to the device in order; with no device open the data stays waiting.
  void WriteWaiting() {
    if (!device_) return;
    while (!waiting_.empty()) {
      std::unique_ptr<Buffer> buffer = std::move(waiting_.front());
      waiting_.pop_front();
      // lpData and the length are set only now, once the buffer sits at the address it keeps until
      // it comes back.
      buffer->header.lpData = buffer->bytes.data();
      buffer->header.dwBufferLength = static_cast<DWORD>(buffer->bytes.size());
      platform::waveOutPrepareHeader(device_, &buffer->header, sizeof buffer->header);
      // An empty playing_ means the device was idle, so AudioStart goes out only before the first
      // buffer of a run.
      if (playing_.empty() && sink_) sink_->AudioStart();
      if (platform::waveOutWrite(device_, &buffer->header, sizeof buffer->header) != platform::MMSYSERR_NOERROR) {
        // A buffer the device refuses is lost; count it as played so positions move on.
        platform::waveOutUnprepareHeader(device_, &buffer->header, sizeof buffer->header);
        played_ += buffer->bytes.size();
        continue;
      }
      playing_.push_back(std::move(buffer));
    }
  }

  // Runs from the window for each returned buffer and for BookMark's posts, whose null header
  // skips both the search and the stop branch.
  void OnBufferDone(platform::WAVEHDR* header) {
    for (auto it = playing_.begin(); header && it != playing_.end(); ++it) {
      if (&(*it)->header != header) continue;
      platform::waveOutUnprepareHeader(device_, header, sizeof *header);
      // played_ grows by whole buffers, so positions and marks advance in steps of the chunks
      // DataSet was given.
      played_ += (*it)->bytes.size();
      playing_.erase(it);
      break;
    }
    // After a flush, buffers thrown away count as played.
    if (playing_.empty() && waiting_.empty()) played_ = total_;
    // Marks at or before the new position are reported as reached, not flushed.
    ReportMarks(played_, false);
    DWORD room = 0;
    // The sink hears the new free space after every message.
    if (sink_ && format_) {
      FreeSpace(&room, nullptr);
      sink_->FreeSpace(room, 0);
    }
    // Only a real returned buffer that leaves the device empty gives AudioStop, and then the
    // device closes if it is no longer claimed.
    if (playing_.empty() && header) {
      if (sink_) sink_->AudioStop(0);
      CloseWhenIdle();
    }
  }

  void ReportMarks(QWORD position, bool flushed) {
    // Marks come off the front in order: a mark at position 500 is reported once position reaches
    // 500.
    while (!marks_.empty() && marks_.front().position <= position) {
      PendingMark mark = marks_.front();
      marks_.pop_front();
      if (sink_) sink_->BookMark(mark.id, flushed ? 1 : 0);
    }
  }

  void CloseWhenIdle() {
    // Closes only when unclaimed, open and idle; UnClaim and OnBufferDone both call it, so
    // whichever comes last does the closing.
    if (claimed_ || !device_ || !playing_.empty()) return;
    platform::waveOutClose(device_);
    device_ = nullptr;
  }

  AudioFace audio_;
  DestFace dest_;
  DeviceFace device_face_;
  LiveObject live_;
  const std::uint64_t created_;

  HWND window_ = 0;
  UINT device_id_ = platform::WAVE_MAPPER;
  std::optional<WaveFormat> format_;
  platform::HWAVEOUT device_ = nullptr;
  bool claimed_ = false;
  bool started_ = false;
  // Both channel volumes at their maximum, applied when the device opens.
  DWORD level_ = 0xFFFFFFFF;
  QWORD total_ = 0;
  QWORD played_ = 0;
  // Buffers given but not yet written, oldest first.
  std::deque<std::unique_ptr<Buffer>> waiting_;
  // Buffers at the device; a list so OnBufferDone can erase one by its header wherever it sits.
  std::list<std::unique_ptr<Buffer>> playing_;
  std::deque<PendingMark> marks_;
  ComPtr<IAudioDestNotifySink> sink_;

  friend class AudioFace;
  friend class DestFace;
  friend class DeviceFace;
};

// All three faces share the owner's QueryInterface and count, so each face's IUnknown is the same
// object.
#define FORWARD_UNKNOWN(Face)                                                                         \
  HRESULT Face::QueryInterface(REFIID iid, void** object) { return owner_.QueryInterface(iid, object); } \
  ULONG Face::AddRef() { return owner_.AddRef(); }                                                      \
  ULONG Face::Release() { return owner_.Release(); }
FORWARD_UNKNOWN(AudioFace)
FORWARD_UNKNOWN(DestFace)
FORWARD_UNKNOWN(DeviceFace)
#undef FORWARD_UNKNOWN

HRESULT AudioFace::Flush() { return owner_.Flush(); }
HRESULT AudioFace::LevelGet(DWORD* level) { return owner_.LevelGet(level); }
HRESULT AudioFace::LevelSet(DWORD level) { return owner_.LevelSet(level); }
HRESULT AudioFace::PassNotify(void* sink, IID iid) { return owner_.PassNotify(sink, iid); }
HRESULT AudioFace::PosnGet(QWORD* position) { return owner_.PosnGet(position); }
HRESULT AudioFace::Claim() { return owner_.Claim(); }
HRESULT AudioFace::UnClaim() { return owner_.UnClaim(); }
HRESULT AudioFace::Start() { return owner_.Start(); }
HRESULT AudioFace::Stop() { return owner_.Stop(); }
HRESULT AudioFace::TotalGet(QWORD* total) { return owner_.TotalGet(total); }
HRESULT AudioFace::ToFileTime(QWORD* position, FILETIME* file_time) { return owner_.ToFileTime(position, file_time); }
HRESULT AudioFace::WaveFormatGet(PSDATA format) { return owner_.WaveFormatGet(format); }
HRESULT AudioFace::WaveFormatSet(SDATA format) { return owner_.WaveFormatSet(format); }
HRESULT DestFace::FreeSpace(DWORD* free_bytes, BOOL* eof) { return owner_.FreeSpace(free_bytes, eof); }
HRESULT DestFace::DataSet(void* data, DWORD size) { return owner_.DataSet(data, size); }
HRESULT DestFace::BookMark(DWORD id) { return owner_.BookMark(id); }
HRESULT DeviceFace::DeviceNumGet(DWORD* device) { return owner_.DeviceNumGet(device); }
HRESULT DeviceFace::DeviceNumSet(DWORD device) { return owner_.DeviceNumSet(device); }

}  // namespace

// If the window cannot be made the object is released, which destroys it, and E_FAIL is returned;
// otherwise the caller ends up with the only reference.
HRESULT CreateMMAudioDest(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* dest = new MMAudioDest();
  if (!dest->Open()) {
    dest->Release();
    return platform::E_FAIL;
  }
  HRESULT hr = dest->QueryInterface(iid, object);
  dest->Release();
  return hr;
}

}  // namespace speech
