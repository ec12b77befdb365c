// The destination object's methods: format negotiation, claim/start/stop, data,
// free space, positions, volume, bookmarks and notifications.
#include <strings.h>

#include <cstring>

#include "common/binding/dialapi.h"
#include "platform/com/com.h"
#include "platform/com/malloc.h"
#include "platform/kernel/ini.h"
#include "platform/window/window.h"
#include "ttsdest/aout.h"
#include "ttsdest/formats.h"
#include "ttsdest/interfaces.h"
#include "ttsdest/module.h"

namespace ttsdest {
namespace {

// The ring for a format: a sixteenth of a second's bytes, even and whole blocks,
// times 128 (about eight seconds).
std::uint32_t CacheBytes(const speech::WaveFormat& f) {
  // Example for 8 kHz 16-bit mono: 16000 / 16 = 1000, which is even and a multiple of the 2-byte
  // block, times 128 gives 128000 bytes, eight seconds. For 11025 Hz 8-bit: 689, rounded to the
  // even 688, times 128 gives 88064.
  std::uint32_t unit = f.nAvgBytesPerSec / 16;
  unit &= ~1u;
  if (f.nBlockAlign != 0) unit -= unit % f.nBlockAlign;
  // A very low rate that rounds the unit to 0 falls back to one block. With nBlockAlign also 0 the
  // result is 0, and WaveFormatSet rejects that size.
  if (unit == 0) unit = f.nBlockAlign;
  return unit * 128;
}

}  // namespace

// ---- format ----

HRESULT CAOut::WaveFormatSet(speech::SDATA format) {
  // Accepted only in state 0 and only for PCM (tag 1) with 8 or 16 bits. A fixed registry format
  // needs the same rate in Hz. Otherwise the first row marked by DetermineBoardFormats with the
  // same Hz sets data_format_ and rate_code_, so table order decides between rows of equal rate,
  // and with no marked rows every offer is refused.
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAIAudio WaveFormatSet\n");
  if (format.pData == nullptr) {
    log.WriteError("ERROR - Exit CAIAudio WaveFormatSet, invalid parameter received.\n");
    return platform::E_INVALIDARG;
  }
  if (state_ != 0) {
    log.WriteError("ERROR - Exit CAIAudio WaveFormatSet, wave device busy.\n");
    return speech::AUDERR_WAVEDEVICEBUSY;
  }
  // A block shorter than the record is read as far as it goes; the rest stays 0.
  speech::WaveFormat offered{};
  std::memcpy(&offered, format.pData, std::min<std::size_t>(format.dwSize, sizeof offered));
  log.WriteTrace("CAIAudio WaveFormatSet Format offered from TTS Engine\n");
  WriteEngineFormatLines(log, offered);

  bool accepted = false;
  if (offered.wFormatTag == 1 && (offered.wBitsPerSample == 8 || offered.wBitsPerSample == 16)) {
    if (registry_fixed_) {
      accepted = offered.nSamplesPerSec == RateHz(rate_code_);
    } else {
      auto& marks = SupportedMarks();
      for (std::size_t i = 0; i < kFormatTable.size(); ++i) {
        if (marks[i] && kFormatTable[i].hz == offered.nSamplesPerSec) {
          data_format_ = kFormatTable[i].xpb.wDataFormat;
          rate_code_ = kFormatTable[i].xpb.nSamplesPerSec;
          accepted = true;
          break;
        }
      }
    }
  }
  if (!accepted) {
    log.WriteTrace("Exit CAIAudio WaveFormatSet, format not accepted.\n");
    return speech::AUDERR_WAVEFORMATNOTSUPPORTED;
  }
  // The engine's byte rate is kept for ToFileTime's position-to-time conversion.
  engine_bits_ = offered.wBitsPerSample;
  engine_byte_rate_ = offered.nAvgBytesPerSec;
  log.WriteTrace("CAIAudio WaveFormatSet Format negotiated with TTS Engine\n");
  WriteEngineFormatLines(log, offered);
  const std::uint32_t bytes = CacheBytes(offered);
  bool made = false;
  {
    std::lock_guard lock(cache_.lock());
    // The cache is created under its own lock because the playing thread reads it under the same
    // lock.
    made = bytes > 0 && cache_.Create(bytes);
  }
  if (!made) {
    log.WriteError("ERROR - Error while creating internal buffers.\n");
    log.WriteError("ERROR - Exit CAOut CreateBuffers, error creating cache\n");
    return platform::E_OUTOFMEMORY;
  }
  // State 1 is set only together with format_, so any nonzero state means format_ holds a value
  // for WaveFormatGet.
  format_ = offered;
  state_ = 1;
  log.WriteTrace("Exit CAIAudio WaveFormatSet\n");
  return platform::S_OK;
}

// The copy is allocated with the task allocator so the caller can free it through the same
// allocator. The size is always that of the whole record, whatever size the engine offered.
HRESULT CAOut::WaveFormatGet(speech::PSDATA format) {
  if (format == nullptr) return platform::E_INVALIDARG;
  if (state_ == 0) return speech::AUDERR_NEEDWAVEFORMAT;
  platform::IMalloc* allocator = nullptr;
  if (HRESULT hr = platform::CoGetMalloc(platform::MEMCTX_TASK, &allocator); hr < 0) return hr;
  void* block = allocator->Alloc(sizeof(speech::WaveFormat));
  allocator->Release();
  if (block == nullptr) return platform::E_OUTOFMEMORY;
  std::memcpy(block, &*format_, sizeof(speech::WaveFormat));
  format->pData = block;
  format->dwSize = sizeof(speech::WaveFormat);
  return platform::S_OK;
}

// ---- claim, start, stop ----

HRESULT CAOut::Claim() {
  // From 1 the channel is opened and the state becomes 2. From 129 it becomes 130 without
  // reopening, because the channel stayed open. States 2, 3 and 130 are already claimed.
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAIAudio Claim.\n");
  HRESULT hr = platform::S_OK;
  switch (state_) {
    case 0: hr = speech::AUDERR_NEEDWAVEFORMAT; break;
    case 1:
      if (OpenAndPrepare() == platform::S_OK) {
        state_ = 2;
      } else {
        log.WriteError("ERROR - Exit CAIAudio Claim, OpenAndPrepare failed\n");
        hr = platform::E_FAIL;
      }
      break;
    case 129: state_ = 130; break;
    default:
      log.WriteTrace("ERROR - Exit CAIAudio Claim. Already claimed\n");
      hr = speech::AUDERR_ALREADYCLAIMED;
      break;
  }
  log.WriteTrace("Exit CAIAudio Claim.\n");
  return hr;
}

HRESULT CAOut::OpenAndPrepare() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAOut OpenAndPrepare\n");
  // Any result of 0 or below counts as a failure and is stored as 0, which keeps channel_device_ >
  // 0 meaning the channel is open.
  channel_device_ = dx_open(device_name_, 0);
  if (channel_device_ <= 0) {
    channel_device_ = 0;
    log.WriteError("ERROR - CAOut OpenAndPrepare Unable to open Dialogic channel %s\n", device_name_);
    return platform::E_FAIL;
  }
  // The 33 ms bookmark timer is started once per open channel. CloseIt kills it only after a
  // successful close.
  if (!timer_running_) timer_running_ = platform::SetTimer(window_, kBookmarkTimer, kBookmarkTimerMs) != 0;
  if (!SetVolumeValues()) {
    // The claim fails: the channel is not left open behind it.
    CloseIt();
    return platform::E_FAIL;
  }
  log.WriteTrace("Exit CAOut OpenAndPrepare\n");
  return platform::S_OK;
}

bool CAOut::SetVolumeValues() {
  CLogFile& log = ModuleLog();
  DX_SVMT table{};
  if (dx_getsvmt(channel_device_, SV_VOLUMETBL, &table) < 0) {
    log.WriteError("ERROR - CAOut SetVolumeValues Unable to get volume settings from Dialogic board\n");
    return false;
  }
  // Rewrites the channel's volume table: decrease steps -30, -27 and so on up to -3, and increase
  // steps 1 to 10.
  for (int i = 0; i < 10; ++i) {
    table.decrease[i] = static_cast<char>(-30 + 3 * i);
    table.increase[i] = static_cast<char>(i + 1);
  }
  if (dx_setsvmt(channel_device_, SV_VOLUMETBL, &table, 0) < 0) {
    log.WriteError("ERROR - CAOut SetVolumeValues Unable to set volume settings\n");
    return false;
  }
  return true;
}

// From 2 the channel is closed and the state returns to 1. From 3 or 130 the state becomes 129,
// the channel stays open and the play continues. States 1 and 129 are not claimed.
HRESULT CAOut::UnClaim() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAIAudio UnClaim.\n");
  HRESULT hr = platform::S_OK;
  switch (state_) {
    case 0: hr = speech::AUDERR_NEEDWAVEFORMAT; break;
    case 2:
      CloseIt();
      state_ = 1;
      break;
    case 3:
    case 130: state_ = 129; break;
    default:
      log.WriteTrace("ERROR - Exit CAIAudio UnClaim, not previously claimed\n");
      hr = speech::AUDERR_NOTCLAIMED;
      break;
  }
  log.WriteTrace("Exit CAIAudio UnClaim.\n");
  return hr;
}

void CAOut::CloseIt() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAOut CloseIt\n");
  // The object lock serialises closing, so the destructor and UnClaim cannot run a close at the
  // same time.
  std::lock_guard lock(object_lock_);
  // Resetting empty_reported_ lets the next empty ring be reported to the sink again.
  empty_reported_ = false;
  if (channel_device_ > 0) {
    // When dx_close fails, channel_device_ keeps its value and the timer keeps running.
    if (dx_close(channel_device_) < 0) {
      log.WriteError("ERROR - CAOut CloseIt Failed closing Dialogic channel\n");
    } else {
      channel_device_ = 0;
      if (timer_running_) platform::KillTimer(window_, kBookmarkTimer);
      timer_running_ = false;
    }
  }
  log.WriteTrace("Exit CAOut CloseIt\n");
}

// From 2 or 130 the state becomes 3. No thread starts here; DataSet starts the playing thread at
// the first data it receives in state 3.
HRESULT CAOut::Start() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAIAudio Start.\n");
  HRESULT hr = platform::S_OK;
  switch (state_) {
    case 0: hr = speech::AUDERR_NEEDWAVEFORMAT; break;
    case 2:
    case 130: state_ = 3; break;
    case 3: hr = speech::AUDERR_ALREADYSTARTED; break;
    default:
      log.WriteTrace("ERROR - Exit CAIAudio Start, device is not claimed.\n");
      hr = speech::AUDERR_NOTCLAIMED;
      break;
  }
  log.WriteTrace("Exit CAIAudio Start.\n");
  return hr;
}

HRESULT CAOut::Stop() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAIAudio Stop.\n");
  HRESULT hr = platform::S_OK;
  // From 3 the channel is stopped and the state returns to 2 even when StopPlay fails, whose
  // result is still returned. From 129 and 130 the channel is stopped but the state is unchanged.
  // States 1 and 2 succeed without doing anything.
  switch (state_) {
    case 0:
      log.WriteError("ERROR - Exit CAIAudio Stop, need a wave format first.\n");
      hr = speech::AUDERR_NEEDWAVEFORMAT;
      break;
    case 3:
      hr = StopPlay();
      state_ = 2;
      break;
    case 129:
    case 130: hr = StopPlay(); break;
    default: break;
  }
  log.WriteTrace("Exit CAIAudio Stop.\n");
  return hr;
}

HRESULT CAOut::StopPlay() {
  // EV_ASYNC only asks the channel to stop and returns before the play has ended.
  if (dx_stopch(channel_device_, EV_ASYNC) < 0) {
    ModuleLog().WriteError("ERROR - CAOut StopPlay Unable to stop play properly\n");
    ModuleLog().WriteError("ERROR - CAIAudio Stop Unable to properly stop Dialogic board.\n");
    return platform::E_FAIL;
  }
  return platform::S_OK;
}

// ---- data and free space ----

HRESULT CAOut::DataSet(const void* data, DWORD size) {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAIAudioDest DataSet\n");
  if (data == nullptr) {
    log.WriteError("ERROR - Exit CAIAudioDest DataSet, invalid parameter received.\n");
    return platform::E_INVALIDARG;
  }
  if (state_ == 0) {
    log.WriteError("ERROR - Exit CAIAudioDest DataSet, need wave format \n");
    return speech::AUDERR_NEEDWAVEFORMAT;
  }
  if (state_ == 1 || state_ == 129) {
    log.WriteError("ERROR - Exit CAIAudioDest DataSet, device not claimed \n");
    return speech::AUDERR_NOTCLAIMED;
  }
  empty_reported_ = false;
  bool start_failed = false;
  {
    std::lock_guard lock(cache_.lock());
    if (cache_.FreeSpace() < size) {
      log.WriteError("ERROR - Exit CAIAudioDest DataSet, not enough room in the cache \n");
      return speech::AUDERR_NOTENOUGHDATA;
    }
    std::uint32_t stored = 0;
    // stored reports how many bytes the cache took, and total_ grows by that amount.
    if (HRESULT hr = cache_.DataAdd(data, size, &stored, log); hr != platform::S_OK) {
      log.WriteError("ERROR - CAIAudioDest DataSet Failed adding data to the cache.\n");
      return hr;
    }
    {
      std::lock_guard time(time_lock_);
      last_data_ms_ = TickMs();
    }
    // total_ counts every byte ever stored. It is the base for PosnGet, TotalGet and the positions
    // that bookmarks are given.
    total_ += stored;
    // The playing thread starts only in state 3 and only while playing_ is false, so repeated
    // DataSet calls do not start a second thread.
    if (state_ == 3 && !playing_) {
      try {
        StartPlayingThread();
        playing_ = true;
      } catch (const std::system_error&) {
        // Constructing the thread throws std::system_error when it cannot start. The stored data
        // stays in the ring and E_FAIL is returned.
        start_failed = true;
      }
    }
  }
  // The notification comes after the cache lock is released, so a read waiting on data_arrived_
  // can take the lock as soon as it wakes.
  data_arrived_.notify_all();
  if (start_failed) {
    log.WriteError("ERROR - CAIAudioDest DataSet Unable to start playing thread.\n");
    return platform::E_FAIL;
  }
  log.WriteTrace("Exit CAIAudioDest DataSet\n");
  return platform::S_OK;
}

HRESULT CAOut::FreeSpace(DWORD* free_bytes, speech::BOOL* eof) {
  CLogFile& log = ModuleLog();
  if (free_bytes == nullptr) {
    log.WriteError("ERROR - Exit CAIAudioDest FreeSpace, invalid parameter received.\n");
    return platform::E_INVALIDARG;
  }
  if (state_ == 0) {
    log.WriteError("ERROR - Exit CAIAudioDest FreeSpace, need wave format\n");
    return speech::AUDERR_NEEDWAVEFORMAT;
  }
  // eof is optional and, when given, is always set to 0.
  if (eof != nullptr) *eof = 0;
  {
    std::lock_guard lock(cache_.lock());
    *free_bytes = cache_.FreeSpace();
  }
  log.WriteTrace("Exit CAIAudioDest FreeSpace Free Bytes = %d\n", static_cast<int>(*free_bytes));
  return platform::S_OK;
}

// Runs on the window thread for kFreeSpaceMessage. It reports nothing when the ring is full, and
// an empty ring only once: after an empty report, further empty states stay silent until DataSet
// or CloseIt clears empty_reported_.
void CAOut::NotifyFreeSpace() {
  if (sink_ == nullptr) return;
  std::uint32_t free_bytes = 0;
  bool empty = false;
  {
    std::lock_guard lock(cache_.lock());
    free_bytes = cache_.FreeSpace();
    empty = cache_.Fill() == 0;
  }
  if (free_bytes == 0 || (empty && empty_reported_)) return;
  empty_reported_ = empty;
  ModuleLog().WriteTrace("CAOut Notify Sending a free space message back to TTS engine.\n");
  sink_->FreeSpace(free_bytes, 0);
}

// ---- positions ----

HRESULT CAOut::TotalGet(QWORD* total) {
  if (total == nullptr) return platform::E_INVALIDARG;
  if (state_ == 0) return speech::AUDERR_NEEDWAVEFORMAT;
  std::lock_guard lock(cache_.lock());
  *total = total_;
  return platform::S_OK;
}

HRESULT CAOut::PosnGet(QWORD* position) {
  if (position == nullptr) return platform::E_INVALIDARG;
  if (state_ == 0) return speech::AUDERR_NEEDWAVEFORMAT;
  std::lock_guard lock(cache_.lock());
  *position = total_ - cache_.Fill();
  return platform::S_OK;
}

HRESULT CAOut::ToFileTime(QWORD* position, speech::FILETIME* file_time) {
  if (position == nullptr || file_time == nullptr) return platform::E_INVALIDARG;
  if (state_ == 0) return speech::AUDERR_NEEDWAVEFORMAT;
  // The check prevents a division by zero when the negotiated format gave no byte rate.
  if (engine_byte_rate_ == 0) return platform::E_FAIL;
  const std::uint64_t base =
      (static_cast<std::uint64_t>(creation_time_.dwHighDateTime) << 32) | creation_time_.dwLowDateTime;
  // Example: position 16000 at 16000 bytes per second gives 1000 ms, which adds 10,000,000
  // hundred-nanosecond units (one second) to the construction time.
  const std::uint64_t ms = *position * 1000 / engine_byte_rate_;
  const std::uint64_t t = base + ms * 10000;
  file_time->dwLowDateTime = static_cast<DWORD>(t);
  file_time->dwHighDateTime = static_cast<DWORD>(t >> 32);
  return platform::S_OK;
}

// ---- volume ----

HRESULT CAOut::LevelGet(DWORD* level) {
  CLogFile& log = ModuleLog();
  if (level == nullptr) return platform::E_INVALIDARG;
  if (state_ == 0) return speech::AUDERR_NEEDWAVEFORMAT;
  int volume = 0, speed = 0;
  if (dx_getcursv(channel_device_, &volume, &speed) < 0) {
    log.WriteError("ERROR - CAOut LevelGet Unable to load dx_adjsv\n");
    return platform::E_FAIL;
  }
  log.WriteTrace("CAOut LevelGet Dialogic level retrieved is %d\n", volume);
  DWORD sapi = 0;
  // Maps the channel's volume to the 0 to 0xFFFF range. Example: -29 gives 1599, 0 gives 47941 and
  // 9 gives 62323. Anything from 10 up reports 0xFFFF.
  if (volume < -29) sapi = 0;
  else if (volume < 10) sapi = static_cast<DWORD>(volume * 1598 + 47941) & 0xFFFF;
  else sapi = 0xFFFF;
  log.WriteTrace("CAOut LevelGet SAPI level returned is %d\n", static_cast<int>(sapi));
  log.WriteTrace("CAIAudio LevelGet, level is %d\n", static_cast<int>(sapi));
  *level = sapi;
  return platform::S_OK;
}

HRESULT CAOut::LevelSet(DWORD level) {
  CLogFile& log = ModuleLog();
  if (state_ == 0) return speech::AUDERR_NEEDWAVEFORMAT;
  if (level > 0xFFFF) {
    log.WriteError("ERROR - Exit CAIAudio LevelSet, value larger than permitted.\n");
    return platform::E_FAIL;
  }
  int index = 0;
  // The inverse scale: 0 maps to -10 and 0xFFFF to 10, and other values map to level / 3120 - 9,
  // capped at 10. Example: 31200 gives 1, 1000 gives -9, and 65534 would give 12 but is capped at
  // 10.
  if (level == 0) index = -10;
  else if (level == 0xFFFF) index = 10;
  else index = std::min(static_cast<int>(level / 3120) - 9, 10);
  log.WriteTrace("CAOut LevelSet SAPI level received is %d\n", static_cast<int>(level));
  log.WriteTrace("CAOut LevelSet Dialogic Level set is %d\n", index);
  if (dx_adjsv(channel_device_, SV_VOLUMETBL, SV_ABSPOS, static_cast<unsigned short>(index)) < 0) {
    log.WriteError("ERROR - CAOut LevelSet Unable to set the dialogic volume level\n");
    return platform::E_FAIL;
  }
  return platform::S_OK;
}

// ---- notifications and bookmarks ----

HRESULT CAOut::PassNotify(void* sink, REFIID iid) {
  CLogFile& log = ModuleLog();
  // A null sink is accepted with any iid and simply clears the current sink.
  if (sink != nullptr && iid != speech::IID_IAudioDestNotifySink) {
    log.WriteError("ERROR - Exit PassNotify, the sink id is not valid\n");
    return speech::AUDERR_INVALIDNOTIFYSINK;
  }
  auto* next = static_cast<speech::IAudioDestNotifySink*>(sink);
  // The new sink is AddRef'd before the old one is released, so passing the current sink again
  // never drops its count to zero in between.
  if (next != nullptr) next->AddRef();
  if (sink_ != nullptr) sink_->Release();
  sink_ = next;
  return platform::S_OK;
}

HRESULT CAOut::BookMark(DWORD mark_id) {
  CLogFile& log = ModuleLog();
  if (state_ == 0) {
    log.WriteError("ERROR - Exit CAIAudioDest BookMark, need wave format\n");
    return speech::AUDERR_NEEDWAVEFORMAT;
  }
  QWORD position = 0;
  {
    std::lock_guard lock(cache_.lock());
    // A bookmark is placed after all data stored so far. total_ only grows, so the queue stays
    // ordered by position and ReturnBookMarks only needs to test the front.
    position = total_;
  }
  std::lock_guard lock(mark_lock_);
  bookmarks_.push_back({position, mark_id});
  return platform::S_OK;
}

// The caller holds mark_lock_.
void CAOut::ReturnBookMarks(QWORD position) {
  CLogFile& log = ModuleLog();
  // Pops and reports each mark whose position has been reached, stopping at the first one that
  // lies ahead. Without a sink, the reached marks are still removed.
  while (!bookmarks_.empty()) {
    const Mark mark = bookmarks_.front();
    if (mark.position > position) break;
    bookmarks_.pop_front();
    if (sink_ != nullptr) {
      sink_->BookMark(mark.id, flushing_ ? 1 : 0);
      log.WriteTrace("CAOut ReturnedBookMarks Reporting a bookmark to the TTS engine.\n");
      log.WriteTrace("CAOut ReturnedBookMarks Bookmark value is %d\n", static_cast<int>(mark.position));
    }
  }
}

void CAOut::FlushInternal() {
  // The mark lock is taken before the cache lock, the same order WindowProc follows through
  // PosnGet. The flushing_ test stops a nested flush on this thread, which the recursive mutex
  // would otherwise let in.
  std::lock_guard marks(mark_lock_);
  if (flushing_) return;
  flushing_ = true;
  QWORD total = 0;
  {
    std::lock_guard lock(cache_.lock());
    cache_.Empty();
    total = total_;
  }
  // After the ring is emptied every queued mark is reported, all flagged as flushed.
  ReturnBookMarks(total);
  flushing_ = false;
}

HRESULT CAOut::Flush() {
  if (state_ == 0) {
    ModuleLog().WriteError("ERROR - Exit CAIAudio Flush\n");
    return speech::AUDERR_NEEDWAVEFORMAT;
  }
  FlushInternal();
  return platform::S_OK;
}

platform::LRESULT CAOut::WindowProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wparam,
                                    platform::LPARAM lparam) {
  // Every 33 ms the timer reports the bookmarks whose position has been reached. It is skipped
  // during a flush, which reports the marks itself.
  if (message == platform::WM_TIMER && wparam == kBookmarkTimer) {
    std::lock_guard marks(mark_lock_);
    if (!flushing_ && !bookmarks_.empty()) {
      QWORD position = 0;
      PosnGet(&position);
      ReturnBookMarks(position);
    }
    return 0;
  }
  if (message == kFreeSpaceMessage) {
    NotifyFreeSpace();
    return 0;
  }
  return platform::DefWindowProc(hwnd, message, wparam, lparam);
}

// ---- log level ----

HRESULT CAOut::SetLogLevel(DWORD level) {
  CLogFile& log = ModuleLog();
  log.WriteError("TTSDEST DLL - Entering CAIAudioMultiMediaDevice::SetLogLevel.  Log Level is %d \n",
                 static_cast<int>(level));
  // Level 0 turns the API trace off. Level 1 traces results and events, and level 2 adds entries
  // and dumps. Any other value logs an error and sets the log level to 1 without changing the
  // trace bits, and S_OK is always returned.
  switch (level) {
    case 0:
      log.SetLevel(0);
      DialAPISetTraceFlags(0);
      break;
    case 1:
      log.SetLevel(1);
      DialAPISetTraceBits(kDialTraceResults | kDialTraceEvents);
      break;
    case 2:
      log.SetLevel(2);
      DialAPISetTraceBits(kDialTraceResults | kDialTraceEvents | kDialTraceEntry | kDialTraceDumps);
      break;
    default:
      log.WriteError("TTSDEST DLL ERROR - Unsupported log level received - %d.\n", static_cast<int>(level));
      log.SetLevel(1);
      break;
  }
  log.WriteError("TTSDEST DLL ERROR - Exiting CAIAudioMultiMediaDevice::SetLogLevel.\n");
  return platform::S_OK;
}

HRESULT CAIAudioMultiMediaDevice::SetLogFunction(speech::AudioLogFunction, void*) {
  ModuleLog().WriteError("TTSDEST DLL ERROR - Unimplemented version of SetLogFunction was called.\n");
  return platform::E_NOTIMPL;
}

}  // namespace ttsdest
