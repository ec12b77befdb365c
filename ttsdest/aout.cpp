// The destination object's life: construction, initialisation (boards, channels,
// registry settings, window), interfaces, channel numbering, the board format probe
// and destruction.
#include "ttsdest/aout.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <list>

#include "common/binding/dialapi.h"
#include "platform/window/window.h"
#include "ttsdest/formats.h"
#include "ttsdest/interfaces.h"
#include "ttsdest/module.h"
#include "ttsdest/ttsdest.h"
#include "platform/kernel/registry.h"

namespace ttsdest {
namespace {

// The mutex is never deleted, so it stays usable while statics are destroyed at process exit.
std::mutex& ObjectListLock() {
  static auto* lock = new std::mutex;  // searched by playing threads until the process ends
  return *lock;
}
// Holds every initialised CAOut. Initialise adds the object and the destructor removes it, both
// under ObjectListLock. Like the lock, the list is never deleted.
std::list<CAOut*>& ObjectList() {
  static auto* list = new std::list<CAOut*>;
  return *list;
}

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000ULL;

// A decimal number of at most 16 bits; anything else keeps the default.
bool ParseMilliseconds(const char* text, WORD* out) {
  // Examples: "250" gives 250. "250ms" fails because p stops before end, "" fails because p equals
  // text, "-5" fails because an unsigned parse takes no sign, and "70000" fails because it exceeds
  // 0xFFFF.
  unsigned value = 0;
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || p != end || p == text || value > 0xFFFF) return false;
  *out = static_cast<WORD>(value);
  return true;
}

}  // namespace

// Logs the build date and time, then records the construction moment twice: as wall-clock FILETIME
// and as a steady tick. ToFileTime uses creation_time_ as the base that stream positions are added
// to.
CAOut::CAOut() {
  CLogFile& log = ModuleLog();
  log.WriteError("DLL Built On %s\n", __DATE__);
  log.WriteError("DLL Built At %s\n", __TIME__);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Microseconds times 10 gives 100-nanosecond units since 1970, and adding the epoch offset makes
  // them count from 1601, as FILETIME does.
  const std::uint64_t ft =
      kFileTimeOfUnixEpoch + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) * 10;
  creation_time_.dwLowDateTime = static_cast<DWORD>(ft);
  creation_time_.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  creation_tick_ = TickMs();
}

// Milliseconds of the monotonic clock. It is unaffected by wall-clock changes, so it is suited to
// measuring gaps such as the time since the last data arrived.
std::uint64_t CAOut::TickMs() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool CAOut::Initialise() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAOut Initialize\n");
  // The registry is read first because ReadRegistryFormat may set registry_fixed_, data_format_
  // and rate_code_, which the later format probe and WaveFormatSet depend on.
  ReadRegistryFormat();
  ReadRegistryTiming();
  EnsureRuntimeBinding();
  // With no voice board, or a board that cannot be opened or closed, Initialise returns before
  // creating any interface object or window and before adding the object to the list.
  if (!CountBoards() || !CountChannels()) return false;
  // board_ and channel_ still hold their defaults here, so the first device is always "dxxxB1C1"
  // until DeviceNumSet chooses another.
  std::snprintf(device_name_, sizeof device_name_, "dxxxB%dC%d", board_, channel_);
  log.WriteTrace("CAOut DetermineCurrentDeviceName Current channel is %s\n", device_name_);
  log.SetTag(Tag(" TTSDEST Main ", device_name_).c_str());
  // The three interface objects exist only from here on, and QueryInterface hands them out only
  // when they are non-null.
  audio_dest_ = std::make_unique<CAIAudioDest>(this);
  audio_ = std::make_unique<CAIAudio>(this);
  device_ = std::make_unique<CAIAudioMultiMediaDevice>(this);
  // The window's procedure forwards to WindowProc, which serves the bookmark timer and the
  // free-space message on this thread's message loop.
  window_ = platform::CreateWindow("TTSAudioOutClass", "",
                                   [this](platform::HWND hwnd, platform::UINT message, platform::WPARAM wparam,
                                          platform::LPARAM lparam) { return WindowProc(hwnd, message, wparam, lparam); });
  {
    // Registering the object lets FindByPlayingThread map a playing thread back to its CAOut.
    std::lock_guard lock(ObjectListLock());
    ObjectList().push_back(this);
  }
  log.WriteTrace("Exit CAOut Initialize\n");
  // The object is already listed even when the window could not be made; the destructor removes it
  // either way.
  return window_ != 0;
}

CAOut::~CAOut() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAOut Destructor\n");
  {
    // Every bookmark still queued is reported up to total_, with flushing_ set so the sink
    // receives them flagged as flushed.
    std::lock_guard lock(mark_lock_);
    flushing_ = true;
    ReturnBookMarks(total_);
  }
  // A play still running ends: its reads find the object closing, and the channel
  // is stopped so that a play waiting for the caller's line ends too.
  closing_ = true;
  data_arrived_.notify_all();
  if (channel_device_ > 0 && thread_.joinable()) dx_stopch(channel_device_, EV_ASYNC);
  // The thread is joined before CloseIt so the playing thread never uses the channel after it has
  // been closed.
  if (thread_.joinable()) thread_.join();
  CloseIt();
  // Releases the reference that PassNotify took on the sink.
  if (sink_ != nullptr) sink_->Release();
  if (window_ != 0) platform::DestroyWindow(window_);
  {
    std::lock_guard lock(ObjectListLock());
    ObjectList().remove(this);
  }
  log.WriteTrace("Exit CAOut Destructor\n");
}

// IUnknown returns the object itself. Each of the other three interfaces returns its inner object,
// which is AddRef'd on itself. Before Initialise has made them, those requests fail with
// E_NOINTERFACE.
HRESULT CAOut::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return platform::E_POINTER;
  if (iid == platform::IID_IUnknown) {
    *object = static_cast<platform::IUnknown*>(this);
    AddRef();
  } else if (iid == speech::IID_IAudioDest && audio_dest_) {
    *object = static_cast<speech::IAudioDest*>(audio_dest_.get());
    audio_dest_->AddRef();
  } else if (iid == speech::IID_IAudio && audio_) {
    *object = static_cast<speech::IAudio*>(audio_.get());
    audio_->AddRef();
  } else if (iid == speech::IID_IAudioMultiMediaDevice && device_) {
    *object = static_cast<speech::IAudioMultiMediaDevice*>(device_.get());
    device_->AddRef();
  } else {
    *object = nullptr;
    ModuleLog().WriteError("ERROR - CAOut QueryInterface Request for an unsupported Interface was received\n");
    return platform::E_NOINTERFACE;
  }
  return platform::S_OK;
}

ULONG CAOut::AddRef() { return ++refs_; }

// The last Release decrements the module's object count and deletes the object, which runs the
// destructor's shutdown sequence.
ULONG CAOut::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  --ObjectCount();
  delete this;
  return 0;
}

// ---- boards and channels ----

bool CAOut::CountBoards() {
  CLogFile& log = ModuleLog();
  int count = 0;
  // A negative result is a failed query. The error line then shows whatever count holds, which is
  // 0 unless the call wrote to it.
  if (sr_getboardcnt("Voice", &count) < 0) {
    log.WriteError("ERROR -          %d boards were found\n", count);
    return false;
  }
  if (count <= 0) {
    log.WriteError("ERROR - In CAOut DetermineNumBoards no boards were found on machine\n");
    return false;
  }
  boards_ = count;
  return true;
}

// The channels of board b, or -1 after the error line naming the board.
// `caller` names the operation in the error lines.
int CAOut::ChannelsOfBoard(int board, const char* caller) {
  // Opens the board device "dxxxB<n>", reads its channel count and closes it again. A failed open
  // or close returns -1, and a negative count is reported as 0.
  char name[32];
  std::snprintf(name, sizeof name, "dxxxB%d", board);
  const int dev = dx_open(name, 0);
  if (dev < 0) {
    ModuleLog().WriteError("ERROR - In CAOut %s failed opening board %s\n", caller, name);
    return -1;
  }
  const long channels = ATDX_CHNUM(dev);
  if (dx_close(dev) < 0) {
    ModuleLog().WriteError("ERROR - In CAOut %s failed closing board %s\n", caller, name);
    return -1;
  }
  return channels > 0 ? static_cast<int>(channels) : 0;
}

bool CAOut::CountChannels() {
  // Adds up the channels of boards 1 to boards_. The first board that cannot be opened or closed
  // makes the whole count fail.
  channels_ = 0;
  for (int b = 1; b <= boards_; ++b) {
    const int n = ChannelsOfBoard(b, "DetermineNumChannels");
    if (n < 0) return false;
    channels_ += n;
  }
  return true;
}

// Maps a 1-based channel number across all boards to a board and a channel on that board. Example
// with two boards of 4 channels and n = 6: board 1 gives sum 4, which is below 6; board 2 gives
// before 4 and sum 8, which reaches 6, so board_ = 2 and channel_ = 6 - 4 = 2.
bool CAOut::SetBoardAndChannel(DWORD n) {
  CLogFile& log = ModuleLog();
  // Numbering starts at 1, so 0 can never name a channel.
  if (n == 0) {
    log.WriteError("ERROR - Exit SetBoardAndChannel, the device id is not a valid id.\n");
    return false;
  }
  DWORD sum = 0;
  for (int b = 1;; ++b) {
    // Reached only when n exceeds the total number of channels on all boards.
    if (b > boards_) {
      log.WriteError("ERROR - CAOut SetBoardAndChannel A channel id was given larger than the number of channels\n");
      return false;
    }
    const DWORD before = sum;
    const int channels = ChannelsOfBoard(b, "SetBoardAndChannel");
    if (channels < 0) return false;
    sum += static_cast<DWORD>(channels);
    if (sum >= n) {
      board_ = b;
      channel_ = static_cast<int>(n - before);
      return true;
    }
  }
}

HRESULT CAOut::DeviceNumSet(DWORD device) {
  CLogFile& log = ModuleLog();
  log.WriteTrace("TTSDEST DLL - Entering CAIAudioMultiMediaDevice::DeviceNumSet. Passed device id is %i\n",
                 static_cast<int>(device));
  // channel_device_ is positive from a successful Claim until CloseIt, so the device cannot be
  // changed while the channel is open.
  if (channel_device_ > 0) {
    log.WriteError("TTSDEST DLL ERROR - Exiting DeviceNumSet, device is busy.\n");
    return speech::AUDERR_WAVEDEVICEBUSY;
  }
  // The old board and channel are saved because SetBoardAndChannel may change them before it
  // fails.
  const int old_board = board_, old_channel = channel_;
  if (!SetBoardAndChannel(device)) {
    board_ = old_board;
    channel_ = old_channel;
    log.WriteError("TTSDEST DLL ERROR - Exiting DeviceNumSet, the device id is not valid for this machine.\n");
    return speech::AUDERR_BADDEVICEID;
  }
  // The probe below opens the channel by this new name, so the name must be updated first.
  std::snprintf(device_name_, sizeof device_name_, "dxxxB%dC%d", board_, channel_);
  log.SetTag(Tag(" TTSDEST Main ", device_name_).c_str());
  if (!DetermineBoardFormats()) {
    log.WriteError("TTSDEST DLL ERROR - Exiting DeviceNumSet, the channel plays no acceptable formats.\n");
    return speech::AUDERR_BADDEVICEID;
  }
  log.WriteTrace("TTSDEST DLL - Exiting CAIAudioMultiMediaDevice::DeviceNumSet\n");
  return platform::S_OK;
}

HRESULT CAOut::DeviceNumGet(DWORD* device) {
  CLogFile& log = ModuleLog();
  log.WriteTrace("TTSDEST DLL - Entering CAIAudioMultiMediaDevice::DeviceNumGet\n");
  if (device == nullptr) {
    log.WriteError("TTSDEST DLL ERROR - Exiting DeviceNumGet, invalid parameter received.\n");
    return platform::E_INVALIDARG;
  }
  // The inverse of SetBoardAndChannel: it adds the channels of every board before board_ and then
  // adds channel_. For board 2, channel 2 with 4 channels per board the result is 6. If any board
  // up to board_ cannot be opened, id stays 0 and the call fails.
  int before = 0;
  int id = 0;
  for (int b = 1; b <= board_; ++b) {
    const int n = ChannelsOfBoard(b, "GetCurrentChannelID");
    if (n < 0) {
      before = -1;
      break;
    }
    if (b < board_) before += n;
  }
  if (before >= 0) id = before + channel_;
  log.WriteTrace("Exit CAOut GetCurrentChannelID channel = %d\n", id);
  if (id == 0) {
    log.WriteError("TTSDEST DLL ERROR - Exiting DeviceNumGet, unable to determine current channel.\n");
    return platform::E_FAIL;
  }
  *device = static_cast<DWORD>(id);
  log.WriteTrace("TTSDEST DLL - Exiting CAIAudioMultiMediaDevice::DeviceNumGet\n");
  return platform::S_OK;
}

// Marks the format table rows this channel can play. Rows are only ever set here, never cleared.
// WaveFormatSet later picks from the marked rows.
bool CAOut::DetermineBoardFormats() {
  CLogFile& log = ModuleLog();
  log.WriteTrace("Into CAOut DetermineBoardFormats %d\n", data_format_);
  auto& marks = SupportedMarks();
  // With a fixed registry format no hardware is touched: only the row matching the registry's
  // format and rate is marked, and false means the table has no such row.
  if (registry_fixed_) {
    for (std::size_t i = 0; i < kFormatTable.size(); ++i) {
      if (kFormatTable[i].xpb.wDataFormat == data_format_ && kFormatTable[i].xpb.nSamplesPerSec == rate_code_) {
        marks[i] = true;
        return true;
      }
    }
    return false;
  }
  const int dev = dx_open(device_name_, 0);
  if (dev < 0) {
    log.WriteError("ERROR - CAOut DetermineBoardFormats Unable to open channel %s\n", device_name_);
    return false;
  }
  bool any = false;
  for (std::size_t i = 0; i < kFormatTable.size(); ++i) {
    const FormatRow& row = kFormatTable[i];
    char silence[32];
    // Each probe plays 32 bytes of that row's silence value from memory.
    std::memset(silence, ProbeSilence(row), sizeof silence);
    DX_IOTT iott{};
    iott.io_type = IO_MEM | IO_EOT;
    iott.io_bufp = silence;
    iott.io_offset = 0;
    iott.io_length = sizeof silence;
    DV_TPT tpt{};
    tpt.tp_type = IO_EOT;
    // The probe play also ends on a caller's digit, with a maximum of one.
    tpt.tp_termno = DX_MAXDTMF;
    tpt.tp_length = 1;
    tpt.tp_flags = TF_MAXDTMF;
    DX_XPB xpb = row.xpb;
    // EV_SYNC blocks until the play ends. A row counts as supported when the play call does not
    // fail.
    if (dx_playiottdata(dev, &iott, &tpt, &xpb, EV_SYNC) >= 0) {
      marks[i] = true;
      any = true;
      log.WriteTrace("CAOut DetermineBoardFormats Board supports %s\n", row.name);
    } else {
      log.WriteTrace("CAOut DetermineBoardFormats Channel does not support %s\n", row.name);
      log.WriteTrace("The reason returned was %s\n", ATDV_ERRMSGP(dev));
    }
  }
  // A failed close makes the whole probe fail, even if some rows were marked.
  if (dx_close(dev) < 0) {
    log.WriteError("ERROR - CAOut DetermineBoardFormats Failed closing channel %s\n", device_name_);
    return false;
  }
  return any;
}

// ---- registry settings ----

bool CAOut::ReadRegistryFormat() {
  // Returns true and sets registry_fixed_ only when both Format and Speed name specific values. In
  // every other case the formats are probed, and data_format_ is put back to 0 on each failure
  // that follows a successful Format read.
  CLogFile& log = ModuleLog();
  char format[10];
  char speed[10];
  // A missing AudioFormat key is not logged as an error; the format is simply probed.
  if (!platform::registry::KeyExists(std::string(kAudioDestClassKey) + "\\AudioFormat")) return false;
  if (!ReadClassValue("AudioFormat", "Format", format)) {
    log.WriteError("TTSDEST DLL ERROR - CAOut GetRegistryFormat Unable to get data format from the registry\n");
    return false;
  }
  if (strcasecmp(format, "ANY") == 0) {
    log.WriteTrace("Registry indicates program determines speed and format\n");
    return false;
  }
  if (strcasecmp(format, "PCM") == 0) {
    data_format_ = DATA_FORMAT_PCM;
  } else if (strcasecmp(format, "ALAW") == 0) {
    data_format_ = DATA_FORMAT_ALAW;
  } else if (strcasecmp(format, "MULAW") == 0) {
    data_format_ = DATA_FORMAT_MULAW;
  } else {
    log.WriteError("TTSDEST DLL ERROR - CAOut GetRegistryFormat Invalid data format retrieved from the registry\n");
    return false;
  }
  if (!ReadClassValue("AudioFormat", "Speed", speed)) {
    data_format_ = 0;
    log.WriteError("TTSDEST DLL ERROR - CAOut GetRegistryFormat Unable to get format speed from the registry\n");
    return false;
  }
  if (strcasecmp(speed, "ANY") == 0) {
    // The format alone fixes nothing: the probe chooses as if both were "ANY".
    data_format_ = 0;
    log.WriteTrace("Registry indicates program determines speed and format\n");
    return false;
  }
  if (strcasecmp(speed, "11KHZ") == 0) {
    rate_code_ = DRT_11KHZ;
  } else if (strcasecmp(speed, "8KHZ") == 0) {
    rate_code_ = DRT_8KHZ;
  } else if (strcasecmp(speed, "6KHZ") == 0) {
    rate_code_ = DRT_6KHZ;
  } else {
    data_format_ = 0;
    log.WriteError("TTSDEST DLL ERROR - CAOut GetRegistryFormat Invalid format speed retrieved from the registry\n");
    return false;
  }
  registry_fixed_ = true;
  log.WriteTrace("Format received from Registry\n");
  WriteDialogicFormatLines(log, data_format_, rate_code_, 8);
  return true;
}

// A missing value or one that ParseMilliseconds rejects keeps the default: 500 ms wait and 200 ms
// sleep.
void CAOut::ReadRegistryTiming() {
  char value[10];
  if (ReadClassValue("AudioTiming", "WaitTimeInMilliSeconds", value)) ParseMilliseconds(value, &wait_ms_);
  if (ReadClassValue("AudioTiming", "SleepTimeInMilliSeconds", value)) ParseMilliseconds(value, &sleep_ms_);
  ModuleLog().WriteTrace("Wait is %d Sleep is %d\n", wait_ms_, sleep_ms_);
}

// ---- the object list ----

CAOut* CAOut::FindByPlayingThread(int thread_id) {
  // A linear search under the list lock. Returns nullptr when no listed object has that playing
  // thread id.
  std::lock_guard lock(ObjectListLock());
  for (CAOut* object : ObjectList())
    if (object->playing_thread_id_ == thread_id) return object;
  return nullptr;
}

}  // namespace ttsdest
