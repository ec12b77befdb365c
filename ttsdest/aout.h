// CAOut: the audio destination object. It negotiates the engine's wave format with
// what a Dialogic channel plays, claims, starts and stops the channel, keeps the
// engine's audio in a ring (cache.h) that a playing thread (playing_thread.cpp)
// hands to the channel, and reports free space and bookmarks to the engine's sink.
//
// States: 0 created, 1 format set, 2 claimed, 3 started, 129 released while
// started (the channel stays open and the play goes on), 130 claimed again after 129.
// The engine calls the interfaces on the creating thread, whose message loop serves
// the object's window (bookmark timer 89, free-space message 1166).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/window/types.h"
#include "runtimes/speech/include/speech.h"
#include "ttsdest/cache.h"

namespace ttsdest {

using platform::HRESULT;
using platform::REFIID;
using platform::ULONG;
using speech::DWORD;
using speech::QWORD;
using speech::WORD;

inline constexpr platform::UINT kFreeSpaceMessage = platform::WM_USER + 142;  // 1166
inline constexpr platform::UINT_PTR kBookmarkTimer = 89;
inline constexpr platform::UINT kBookmarkTimerMs = 33;

class CAIAudioDest;
class CAIAudio;
class CAIAudioMultiMediaDevice;

class CAOut final : public platform::IUnknown {
 public:
  CAOut();
  // Counts boards and channels, names the device, makes the interface objects and
  // the window; false when the object cannot work (no voice board).
  [[nodiscard]] bool Initialise();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IAudioDest
  HRESULT FreeSpace(DWORD* free_bytes, speech::BOOL* eof);
  HRESULT DataSet(const void* data, DWORD size);
  HRESULT BookMark(DWORD mark_id);
  // IAudio
  HRESULT Flush();
  HRESULT LevelGet(DWORD* level);
  HRESULT LevelSet(DWORD level);
  HRESULT PassNotify(void* sink, REFIID iid);
  HRESULT PosnGet(QWORD* position);
  HRESULT Claim();
  HRESULT UnClaim();
  HRESULT Start();
  HRESULT Stop();
  HRESULT TotalGet(QWORD* total);
  HRESULT ToFileTime(QWORD* position, speech::FILETIME* file_time);
  HRESULT WaveFormatGet(speech::PSDATA format);
  HRESULT WaveFormatSet(speech::SDATA format);
  // IAudioMultiMediaDevice
  HRESULT DeviceNumGet(DWORD* device);
  HRESULT DeviceNumSet(DWORD device);
  HRESULT SetLogLevel(DWORD level);

  // ---- used by the playing thread (playing_thread.cpp) ----
  static CAOut* FindByPlayingThread(int thread_id);
  void PlayingThread();
  int CustomRead(char* buffer, unsigned count);

  WORD state() const { return state_; }
  const char* device_name() const { return device_name_; }
  int channel_device() const { return channel_device_.load(); }
  WORD data_format() const { return data_format_; }
  unsigned long rate_code() const { return rate_code_; }

 private:
  ~CAOut();

  bool CountBoards();
  bool CountChannels();
  bool ReadRegistryFormat();
  void ReadRegistryTiming();
  bool SetBoardAndChannel(DWORD n);
  bool DetermineBoardFormats();
  int ChannelsOfBoard(int board, const char* caller);
  HRESULT OpenAndPrepare();
  bool SetVolumeValues();
  void CloseIt();
  HRESULT StopPlay();
  void ReturnBookMarks(QWORD position);
  void FlushInternal();
  void NotifyFreeSpace();
  void StartPlayingThread();
  std::uint64_t TickMs() const;
  platform::LRESULT WindowProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wparam,
                               platform::LPARAM lparam);

  std::atomic<ULONG> refs_{0};
  WORD state_ = 0;
  std::optional<speech::WaveFormat> format_;
  WORD engine_bits_ = 8;
  DWORD engine_byte_rate_ = 0;
  WORD data_format_ = 0;
  unsigned long rate_code_ = 0;
  bool registry_fixed_ = false;
  int boards_ = 0;
  int channels_ = 0;
  int board_ = 1;
  int channel_ = 1;
  char device_name_[32] = {};
  std::atomic<int> channel_device_{0};  // read by the playing thread
  bool timer_running_ = false;
  WORD wait_ms_ = 500;
  WORD sleep_ms_ = 200;
  QWORD total_ = 0;
  std::uint64_t last_data_ms_ = 0;  // guarded by time_lock_
  CCache cache_;
  struct Mark {
    QWORD position;
    DWORD id;
  };
  std::deque<Mark> bookmarks_;  // guarded by mark_lock_, with flushing_
  std::recursive_mutex mark_lock_;
  bool flushing_ = false;
  speech::IAudioDestNotifySink* sink_ = nullptr;
  bool playing_ = false;       // guarded by the cache lock
  std::atomic<int> playing_thread_id_{0};
  std::thread thread_;
  bool empty_reported_ = false;
  speech::FILETIME creation_time_{};
  std::uint64_t creation_tick_ = 0;
  platform::HWND window_ = 0;
  std::recursive_mutex object_lock_;
  std::mutex time_lock_;
  // Wakes a read waiting for the engine's next DataSet.
  std::condition_variable_any data_arrived_;
  std::atomic<bool> closing_{false};
  // customRead dropped its bytes because a caller's digit was waiting.
  std::atomic<bool> digit_ended_{false};
  std::unique_ptr<CAIAudioDest> audio_dest_;
  std::unique_ptr<CAIAudio> audio_;
  std::unique_ptr<CAIAudioMultiMediaDevice> device_;
};

}  // namespace ttsdest
