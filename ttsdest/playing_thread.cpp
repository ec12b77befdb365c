// The playing thread and the runtime's user-I/O callbacks: one synchronous play per
// round whose single transfer entry is read through customRead from the ring.
#include <unistd.h>

#include <vector>

#include "common/binding/dialapi.h"
#include "platform/window/window.h"
#include "ttsdest/aout.h"
#include "ttsdest/companding.h"
#include "ttsdest/formats.h"
#include "ttsdest/module.h"

namespace ttsdest {
namespace {

int customRead(int handle, char* buffer, unsigned count) {
  CAOut* object = CAOut::FindByPlayingThread(handle);
  if (object == nullptr) return 0;
  return object->CustomRead(buffer, count);
}

int customWrite(int, char*, unsigned) {
  ModuleLog().WriteError("ERROR - There is a problem, customWrite is called and should never be.\n");
  return 0;
}

long customSeek(int handle, long offset, int) {
  if (CAOut* object = CAOut::FindByPlayingThread(handle); object != nullptr) {
    CallbackTrace(object->device_name(), "Into CAOut customSeek\n");
    CallbackTrace(object->device_name(), "Exit CAOut customSeek\n");
  }
  return offset;
}

}  // namespace

void CAOut::StartPlayingThread() {
  // A thread that ended its last play has cleared the playing flag and does not
  // take the ring's lock again: joining it here is short.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this] { PlayingThread(); });
}

void CAOut::PlayingThread() {
  CLogFile log;
  log.SetTag(Tag(" TTSDEST Play ", device_name_).c_str());
  log.SetLevel(ModuleLog().Level());
  log.WriteTrace("Into CAOut PlayingThread\n");

  DX_UIO uio{};
  uio.u_read = customRead;
  uio.u_write = customWrite;
  uio.u_seek = customSeek;
  dx_setuio(uio);
  const int me = static_cast<int>(gettid());
  playing_thread_id_ = me;
  DX_IOTT iott{};
  iott.io_type = IO_UIO | IO_EOT;
  iott.io_fhandle = me;
  iott.io_offset = 0;
  iott.io_length = -1;
  DV_TPT tpt{};
  tpt.tp_type = IO_EOT;
  tpt.tp_termno = DX_MAXDTMF;
  tpt.tp_length = 1;
  tpt.tp_flags = TF_MAXDTMF;
  DX_XPB xpb{};
  xpb.wFileFormat = FILE_FORMAT_VOX;
  xpb.wDataFormat = data_format_;
  xpb.nSamplesPerSec = rate_code_;
  xpb.wBitsPerSample = 8;
  WriteDialogicFormatLines(log, data_format_, rate_code_, 8);

  for (;;) {
    digit_ended_ = false;
    if (Transfer().do_transfer && dx_setchxfercnt(channel_device_, Transfer().transfer_size) < 0) {
      log.WriteError("ERROR - PlayingThread Error setting buffer size\n");
      // The engine waits for its audio to be played or flushed: it is told that
      // this play is over and its bookmarks are given back as flushed.
      {
        std::lock_guard lock(object_lock_);
        if (sink_ != nullptr) {
          sink_->AudioStart();
          sink_->AudioStop(0);
        }
      }
      std::lock_guard marks(mark_lock_);
      std::lock_guard lock(cache_.lock());
      playing_thread_id_ = 0;
      playing_ = false;
      FlushInternal();
      break;
    }
    int result = 0;
    long termination = 0;
    {
      std::lock_guard lock(object_lock_);
      log.WriteTrace("Into CAOut NotifyAudioStart\n");
      if (sink_ != nullptr) sink_->AudioStart();
      log.WriteTrace("Exit CAOut NotifyAudioStart\n");
      result = dx_playiottdata(channel_device_, &iott, &tpt, &xpb, EV_SYNC);
      termination = ATDX_TERMMSK(channel_device_);
      if (result < 0) {
        log.WriteError("ERROR - CAOut PlayingThread The playiottdata function had an error\n");
        log.WriteError("ERROR - The playiottdata error id was %i\n", static_cast<int>(ATDV_LASTERR(channel_device_)));
        log.WriteError("ERROR - The playiottdata error returned was %s\n", ATDV_ERRMSGP(channel_device_));
      }
      if (sink_ != nullptr) sink_->AudioStop(0);
    }
    // A play ended by the caller's digit or by an error does not start again: the
    // rest of the engine's audio is dropped (its bookmarks flushed), so a digit or
    // a busy channel never makes the thread replay in a loop. A play ended by Stop
    // or by the engine falling silent plays what the ring still holds.
    const bool digit = digit_ended_ || (termination > 0 && (termination & (TM_MAXDTMF | TM_DIGIT)) != 0);
    const bool abandon = result < 0 || digit || closing_;
    std::lock_guard marks(mark_lock_);
    std::lock_guard lock(cache_.lock());
    if (abandon || cache_.Fill() == 0) {
      playing_thread_id_ = 0;
      playing_ = false;
      FlushInternal();
      break;
    }
  }
  log.WriteTrace("Exit CAOut PlayingThread, thread has terminated.\n");
}

int CAOut::CustomRead(char* buffer, unsigned count) {
  CallbackTrace(device_name_, "Into CAOut customRead\n");
  CallbackTrace(device_name_, "customRead : Object Thread ID %d\n", playing_thread_id_.load());
  CallbackTrace(device_name_, "customRead : CAOut Pointer %p\n", static_cast<void*>(this));
  const bool sixteen = engine_bits_ == 16;
  thread_local std::vector<std::uint8_t> scratch;
  scratch.resize(static_cast<std::size_t>(count) * 2);
  auto* out = reinterpret_cast<std::uint8_t*>(buffer);
  unsigned got = 0;
  while (got < count) {
    const unsigned want = (count - got) * (sixteen ? 2 : 1);
    unsigned n = 0;
    {
      std::lock_guard lock(cache_.lock());
      n = cache_.Read(scratch.data(), want);
    }
    CallbackTrace(device_name_, "customRead, %d bytes received from cache\n", static_cast<int>(n));
    if (sixteen) {
      // The high byte of each little-endian signed sample, moved to unsigned.
      for (unsigned i = 0; i < n / 2; ++i) scratch[i] = static_cast<std::uint8_t>(scratch[2 * i + 1] + 128);
      n /= 2;
    }
    std::copy_n(scratch.begin(), n, out + got);
    CallbackTrace(device_name_, "customRead, %d bytes received from internal cache\n", static_cast<int>(n));
    got += n;
    if (got >= count || closing_) break;
    std::uint64_t last = 0;
    {
      std::lock_guard time(time_lock_);
      last = last_data_ms_;
    }
    if (TickMs() - last > wait_ms_) break;
    if (ATDX_BUFDIGS(channel_device_) > 0) {
      got = 0;
      digit_ended_ = true;
      break;
    }
    // Wait for the engine's next DataSet, at most `sleep` milliseconds.
    std::unique_lock lock(cache_.lock());
    data_arrived_.wait_for(lock, std::chrono::milliseconds(sleep_ms_),
                           [this] { return cache_.Fill() > 0 || closing_; });
  }
  {
    std::lock_guard lock(cache_.lock());
    if (got > 0) platform::PostMessage(window_, kFreeSpaceMessage, 0, 0);
  }
  if (data_format_ == DATA_FORMAT_ALAW) {
    for (unsigned i = 0; i < got; ++i) out[i] = kAlawOfPcm8[out[i]];
  } else if (data_format_ == DATA_FORMAT_MULAW) {
    for (unsigned i = 0; i < got; ++i) out[i] = kMulawOfPcm8[out[i]];
  }
  CallbackTrace(device_name_, "Exit CAOut customRead\n");
  CallbackTrace(device_name_, "Bytes requested were %i\n", static_cast<int>(count));
  CallbackTrace(device_name_, "Bytes returned were %i\n", static_cast<int>(got));
  return static_cast<int>(got);
}

}  // namespace ttsdest
