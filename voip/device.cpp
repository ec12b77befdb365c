// An IPLink device object's start-up, shut-down and message sending.
#include "voip/device.h"

#include <algorithm>
#include <array>

#include "platform/kernel/host_network.h"
#include "platform/kernel/last_error.h"
#include "voip/commands.h"
#include "voip/log.h"
#include "voip/resources.h"

namespace voip {

namespace {

struct StateName {
  std::uint32_t code;
  const char* name;
};
// CallStateName searches this table linearly. It covers the call states 4656 to 4673 and the
// channel states 4704 to 4714; any other code gives "Unknown".
constexpr std::array<StateName, 29> kStateNames = {{
    {4656, "voipCallState_Null"},
    {4657, "voipCallState_Accepted"},
    {4658, "voipCallState_Connected"},
    {4659, "voipCallState_ConnectedPendXfer"},
    {4660, "voipCallState_Delivered"},
    {4661, "voipCallState_Dialing"},
    {4662, "voipCallState_Disconnected"},
    {4663, "voipCallState_DialReady"},
    {4664, "voipCallState_Failed"},
    {4665, "voipCallState_Idle"},
    {4666, "voipCallState_Initiated"},
    {4667, "voipCallState_Offered"},
    {4668, "voipCallState_Hold"},
    {4669, "voipCallState_OnHoldPendXfer"},
    {4670, "voipCallState_Originated"},
    {4671, "voipCallState_Proceeding"},
    {4672, "voipCallState_Unknown"},
    {4673, "voipCallState_Alerting"},
    {4704, "TSC_EvtChanState_Type_Active"},
    {4705, "TSC_EvtChanState_Type_ActivePending"},
    {4706, "TSC_EvtChanState_Type_Alarm"},
    {4707, "TSC_EvtChanState_Type_OutOfService"},
    {4708, "TSC_EvtChanState_Type_Maintenance"},
    {4709, "TSC_EvtChanState_Type_OutOfServiceLocal"},
    {4710, "TSC_EvtChanState_Type_MaintenanceLocal"},
    {4711, "TSC_EvtChanState_Type_Idle"},
    {4712, "TSC_EvtChanState_Type_IdlePending"},
    {4713, "TSC_EvtChanState_Type_Null"},
    {4714, "TSC_EvtChanState_Type_Unknown"},
}};

}  // namespace

const char* CallStateName(std::uint32_t state) {
  for (const StateName& s : kStateNames)
    if (s.code == state) return s.name;
  return "Unknown";
}

// Nothing is opened here; the paths, port and cluster all come from Initialize.
Device::Device(int handle, IpCallback callback)
    : handle_(handle), callback_(callback), log_level_(DefaultLogLevel()) {}

// Exit returns at once once exited_ is set, so an explicit Exit followed by destruction shuts down
// only once.
Device::~Device() { Exit(); }

// InitFail returns the error unchanged, so each failing step in Initialize can return it directly
// after it is logged.
std::uint32_t Device::InitFail(const char* what, std::uint32_t error) {
  char text[256];
  Log("Voip Initialize(0x%x):%s failed with error %u '%s'", static_cast<unsigned>(handle_), what, error,
      ErrorText(error, text, sizeof text));
  return error;
}

// RuntimeFail takes the error from the DM3 runtime's last error rather than from a parameter.
std::uint32_t Device::RuntimeFail(const char* what) {
  const unsigned long error = Dm3Error();
  Log("Voip Initialize(0x%x):%s failed with error %lu '%s'", static_cast<unsigned>(handle_), what, error,
      Dm3ErrorText(error));
  return static_cast<std::uint32_t>(error);
}

// Each resource flag is set just after its step succeeds. A failure returns without undoing
// anything, and Exit later releases only what the flags show was acquired.
std::uint32_t Device::Initialize(int device_number) {
  device_number_ = device_number;
  // 1. The host's name and address.
  platform::WSAStartup();
  socket_started_ = true;
  // A missing host name or address only leaves that parameter unset; it does not fail start-up.
  if (auto name = platform::HostName()) {
    params_.StoreText(kParamHostName, *name);
    if (auto address = platform::FirstHostAddress(*name)) params_.StoreText(kParamHostAddress, *address);
  }
  // 2. Board and instance.
  if (!MapDeviceNumber(device_number, board_, instance_)) {
    // A failed mapping is reported as kErrNoDm3 only when that was the last error; any other cause
    // is reported as an invalid parameter.
    const std::uint32_t error = platform::GetLastError() == kErrNoDm3 ? kErrNoDm3 : platform::ERROR_INVALID_PARAMETER;
    return InitFail("MapDeviceNumber()", error);
  }
  // 3. The two message paths.
  char sync_name[256] = {}, async_name[256] = {};
  // Both names come from enumeration index 0. The second argument to mntOpenMpath, 0 or 1, makes
  // one path the sync path and the other the async path. A zero return from the enumeration means
  // failure.
  if (mntEnumMpathDevice(0, sync_name, sizeof sync_name) == 0 ||
      mntEnumMpathDevice(0, async_name, sizeof async_name) == 0)
    return InitFail("mntEnumMpathDevice()", kErrNoDm3);
  sync_path_ = Path(mntOpenMpath(sync_name, 0));
  if (!sync_path_.Valid()) return RuntimeFail("mntOpenMpath(sync)");
  async_path_ = Path(mntOpenMpath(async_name, 1));
  if (!async_path_.Valid()) return RuntimeFail("mntOpenMpath(async)");
  // 4. The completion port, the path addresses, exit notification.
  port_ = platform::CreateIoCompletionPort(-1, 0);
  if (port_ == nullptr) return InitFail("CreateIoCompletionPort()", platform::GetLastError());
  // Only the async path is tied to the port, under kKeyVoip, so its completions arrive there. Exit
  // posts kKeyExit to this same port.
  if (!port_->Associate(async_path_.Get(), kKeyVoip))
    return InitFail("CreateIoCompletionPort(IOCOMPLETE_VOIP)", platform::GetLastError());
  if (mntGetMpathAddr(sync_path_.Get(), &sync_addr_) == 0) return RuntimeFail("mntGetMpathAddr(sync)");
  if (mntGetMpathAddr(async_path_.Get(), &async_addr_) == 0) return RuntimeFail("mntGetMpathAddr(async)");
  if (mntSetExitNotify(sync_path_.Get(), 1) == 0 || mntSetExitNotify(async_path_.Get(), 1) == 0)
    return RuntimeFail("mntSetExitNotify()");
  exit_notify_ = true;
  // 5. The cluster, its NetTSC and SCBus components and its transmit slot.
  if (mntClusterAllocate(sync_path_.Get(), board_, instance_, &cluster_) == 0) return RuntimeFail("mntClusterAllocate()");
  cluster_allocated_ = true;
  if (mntClusterCompByAttr(sync_path_.Get(), &cluster_, MNT_ATTR_NETTSC, &nettsc_) == 0)
    return RuntimeFail("mntClusterCompByAttr(NetTSC)");
  if (mntCompUse(sync_path_.Get(), &nettsc_) == 0) return RuntimeFail("mntCompUse(NetTSC)");
  comp_in_use_ = true;
  // A missing SCBus component is reported with the layer's own kErrNoScBus, not the runtime's
  // error.
  if (mntClusterCompByAttr(sync_path_.Get(), &cluster_, MNT_ATTR_SCBUS, &scbus_) == 0)
    return InitFail("mntClusterCompByAttr(SCBus)", kErrNoScBus);
  if (mntClusterSlotInfo(sync_path_.Get(), &cluster_, &xmit_slot_) == 0) return RuntimeFail("mntClusterSlotInfo()");
  // 6. The events, and two event buffers outstanding.
  const std::span<const std::uint8_t, 6> address(reinterpret_cast<const std::uint8_t*>(&async_addr_), 6);
  Mmb reply;
  // SendSync hands back the sent buffer itself as the reply. Its type must be the detect reply
  // type, or start-up fails with invalid data.
  if (const std::uint32_t e = SendSync(kMsgDetectEvents, DetectEventsBody(address, kStartEvents), reply); e != 0)
    return InitFail("DetectEvents", e);
  if (reply->hdr.type != kMsgDetectEventsReply) return InitFail("DetectEvents reply", platform::ERROR_INVALID_DATA);
  events_detected_ = true;
  // Two event buffers are posted here. Resubmit replaces each returned buffer with a new one,
  // which keeps the count at two.
  for (int i = 0; i < 2; ++i)
    if (const std::uint32_t e = SubmitEventBuffer(); e != 0) return InitFail("SubmitEventBuffer()", e);
  // 7.
  state_ = kStateNull;
  operation_ = -1;
  return 0;
}

// The thread steps with an infinite wait until Step returns kEnd.
void Device::StartThread() { thread_ = std::thread([this] { ThreadLoop(); }); }

void Device::ThreadLoop() {
  while (Step(platform::kInfiniteWait) != StepResult::kEnd) {
  }
}

// The exit key is posted before the join so the thread's wait ends. The lock is released during
// the join so the thread can finish a step that takes it. When Exit runs on the device's own
// thread it detaches instead, because a thread joining itself throws std::system_error.
void Device::Exit() {
  std::unique_lock lock(lock_);
  if (exited_) return;
  exited_ = true;
  if (log_level_ >= 1)
    Log("Voip Exit(0x%x): sent async=%u sync=%u, event buffers=%u resubmitted=%u, received=%u reflected=%u, "
        "allocated=%zu",
        static_cast<unsigned>(handle_), sent_async_, sent_sync_, buffers_submitted_, buffers_resubmitted_, received_,
        reflected_, outstanding_.size());
  if (port_ != nullptr) (void)port_->Post(0, kKeyExit, nullptr);
  if (thread_.joinable()) {
    lock.unlock();
    if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
    else thread_.detach();
    lock.lock();
  }
  // Calls are disabled and the start events cancelled only if detect events succeeded. The cancel
  // list is the types of kStartEvents.
  if (events_detected_) {
    if (calls_enabled_) (void)DisableCalls();
    std::array<std::uint32_t, kStartEvents.size()> types{};
    std::transform(kStartEvents.begin(), kStartEvents.end(), types.begin(), [](EventLabel e) { return e.type; });
    (void)CancelEvents(types);
  }
  // A failed unuse is logged but does not stop the rest of the shutdown.
  if (comp_in_use_ && mntCompUnuse(sync_path_.Get(), &nettsc_) == 0) (void)RuntimeFail("mntCompUnuse()");
  if (exit_notify_) {
    (void)mntSetExitNotify(sync_path_.Get(), 0);
    (void)mntSetExitNotify(async_path_.Get(), 0);
  }
  if (cluster_allocated_ && mntClusterFree(sync_path_.Get(), &cluster_) == 0) (void)RuntimeFail("mntClusterFree()");
  if (socket_started_) platform::WSACleanup();
  (void)sync_path_.Close();
  (void)async_path_.Close();
  // The paths are closed: the buffers still out with the runtime do not come back.
  FreeOutstanding();
  // The port is released last, after the thread that waited on it is gone.
  port_.reset();
}

// FreeOutstanding deletes every send still recorded and empties the set.
void Device::FreeOutstanding() {
  for (AsyncSend* send : outstanding_) delete send;
  outstanding_.clear();
}

// The lock is held for the whole send. On success the sent buffer is moved into reply. A null
// buffer or a failed send logs and returns the runtime's last error and leaves reply as it was.
std::uint32_t Device::SendSync(std::uint32_t type, std::span<const std::uint8_t> body, Mmb& reply) {
  std::scoped_lock lock(lock_);
  Mmb mmb = NewMessage(type, nettsc_, body);
  if (mmb == nullptr || mntSendMessage(sync_path_.Get(), mmb.get(), nullptr) == 0) {
    const unsigned long error = Dm3Error();
    Log("Voip SendMessage(0x%x, %u) failed with error %lu '%s'", static_cast<unsigned>(handle_), type, error,
        Dm3ErrorText(error));
    return static_cast<std::uint32_t>(error);
  }
  ++sent_sync_;
  reply = std::move(mmb);
  return 0;
}

// The overlapped record points at both the buffer and its own AsyncSend, so a completion can find
// the whole send. The send stays in outstanding_ until Resubmit or FreeOutstanding deletes it. On
// a failed send it is deleted at once.
std::uint32_t Device::SendAsync(std::uint32_t type, std::span<const std::uint8_t> body) {
  std::scoped_lock lock(lock_);
  auto* send = new AsyncSend;
  send->mmb = NewMessage(type, nettsc_, body);
  send->overlapped.mmb = send->mmb.get();
  send->overlapped.user = send;
  if (send->mmb == nullptr || mntSendMessage(async_path_.Get(), send->mmb.get(), &send->overlapped) == 0) {
    const unsigned long error = Dm3Error();
    Log("Voip SendMessage(0x%x, %u) failed with error %lu '%s'", static_cast<unsigned>(handle_), type, error,
        Dm3ErrorText(error));
    delete send;
    return static_cast<std::uint32_t>(error);
  }
  outstanding_.insert(send);
  ++sent_async_;
  return 0;
}

// Only successful submits are counted.
std::uint32_t Device::SubmitEventBuffer() {
  const std::uint32_t e = SendAsync(kMsgEvent, {});
  if (e == 0) ++buffers_submitted_;
  return e;
}

// lock_ is recursive, so the nested lock taken in SendAsync does not block. If the new send fails,
// one fewer event buffer stays posted.
std::uint32_t Device::Resubmit(AsyncSend* send) {
  std::scoped_lock lock(lock_);
  outstanding_.erase(send);
  delete send;
  const std::uint32_t e = SendAsync(kMsgEvent, {});
  if (e == 0) ++buffers_resubmitted_;
  return e;
}

// The reply buffer is dropped when this returns; only the send's result matters.
std::uint32_t Device::CancelEvents(std::span<const std::uint32_t> types) {
  Mmb reply;
  return SendSync(kMsgCancelEvents, CancelEventsBody(types), reply);
}

// The call id comes from the last event received.
std::uint32_t Device::SendCallIdReason(std::uint32_t type, std::uint32_t reason) {
  return SendAsync(type, CallIdReasonBody(last_event_.CallId(), reason));
}

}  // namespace voip
