// An IPLink device object: one IP channel of a DM3 board, with its two message paths,
// its completion port, its NetTSC and SCBus components, its call state and its
// parameters. Application calls arrive on the caller's thread; events are read by the
// event step, on the device's own thread for auto-poll objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "platform/kernel/completion_port.h"
#include "voip/dm3.h"
#include "voip/parameters.h"
#include "voip/received.h"

namespace voip {

// The application's callback: (handle, code, data).
using IpCallback = void (*)(int handle, int code, long data);

// Callback codes.
enum CallbackCode : int {
  kCbOffered = 1,
  kCbCleared = 2,
  kCbUserInput = 4,
  kCbNonStdCmd = 8,
  kCbMakeCall = 16,
  kCbAnswer = 32,
  kCbReject = 64,
  kCbDrop = 128,
  kCbFailure = -1,
};

// Call states.
enum CallState : std::uint32_t {
  kStateNull = 4656,
  kStateConnected = 4658,
  kStateDisconnected = 4662,
  kStateFailed = 4664,
  kStateIdle = 4665,
  kStateOffered = 4667,
};

// Errors of the layer.
inline constexpr std::uint32_t kErrNoDm3 = 27000;
inline constexpr std::uint32_t kErrNoScBus = 27001;
inline constexpr std::uint32_t kErrState = 27003;

// The make-call result cell's values.
inline constexpr long kMakeCallConnected = 256;
inline constexpr long kMakeCallCleared = 512;
inline constexpr long kMakeCallFailed = -1;

// Completion keys of the device's port.
inline constexpr std::uintptr_t kKeyVoip = 2;  // IOCOMPLETE_VOIP
inline constexpr std::uintptr_t kKeyExit = 3;  // IOCOMPLETE_EXIT

// The outcome of one event step.
enum class StepResult {
  kTrue,   // handled, or the wait timed out
  kFalse,  // an ignored event or a failed answer to one: the thread goes on
  kEnd,    // the exit request or a failed wait: the thread ends
};

const char* CallStateName(std::uint32_t state);

class Device {
 public:
  Device(int handle, IpCallback callback);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  // Start-up for the device number (slot + 1); 0 or the error (already logged).
  [[nodiscard]] std::uint32_t Initialize(int device_number);
  // Starts the auto-poll thread.
  void StartThread();
  // Shuts the device object down (see the exit order in device.cpp).
  void Exit();

  StepResult Step(std::uint32_t timeout_ms);

  // Call operations: 0 or the error.
  [[nodiscard]] std::uint32_t EnableCalls();
  [[nodiscard]] std::uint32_t DisableCalls();
  [[nodiscard]] std::uint32_t MakeCall(std::string_view address, long* result_cell);
  [[nodiscard]] std::uint32_t AnswerCall();
  [[nodiscard]] std::uint32_t RejectCall(std::uint32_t reason);
  [[nodiscard]] std::uint32_t DropCall(std::uint32_t reason);
  [[nodiscard]] std::uint32_t ReleaseCall(std::uint32_t reason);
  [[nodiscard]] std::uint32_t Listen(long slot);
  [[nodiscard]] std::uint32_t Unlisten();
  [[nodiscard]] std::uint32_t SendUserData(std::string_view text);
  [[nodiscard]] std::uint32_t SendUserCommand(std::string_view text);
  [[nodiscard]] std::uint32_t GetUserData(char* buffer, std::size_t size);
  [[nodiscard]] std::uint32_t GetUserCommand(char* buffer, std::size_t size);
  [[nodiscard]] std::uint32_t GetParameter(int id, void* buffer, std::size_t size);
  [[nodiscard]] std::uint32_t SetParameter(int id, const void* value, std::size_t size);

  long XmitSlot() const { return xmit_slot_; }
  int Handle() const { return handle_; }
  int LogLevel() const { return log_level_; }
  std::uint32_t State() const { return state_.load(); }

 private:
  // An asynchronous send: the overlapped record that comes back through the completion
  // port, and the buffer it carries.
  struct AsyncSend {
    MNT_OVERLAPPED overlapped{};
    Mmb mmb;
  };

  [[nodiscard]] std::uint32_t InitFail(const char* what, std::uint32_t error);
  [[nodiscard]] std::uint32_t RuntimeFail(const char* what);
  [[nodiscard]] std::uint32_t ExpectState(const char* operation, std::uint32_t expected);
  [[nodiscard]] std::uint32_t SendSync(std::uint32_t type, std::span<const std::uint8_t> body, Mmb& reply);
  [[nodiscard]] std::uint32_t SendAsync(std::uint32_t type, std::span<const std::uint8_t> body);
  [[nodiscard]] std::uint32_t SubmitEventBuffer();
  [[nodiscard]] std::uint32_t Resubmit(AsyncSend* send);
  [[nodiscard]] std::uint32_t CancelEvents(std::span<const std::uint32_t> types);
  [[nodiscard]] std::uint32_t SendCallIdReason(std::uint32_t type, std::uint32_t reason);
  [[nodiscard]] std::uint32_t StartListening();
  void StopListening();
  void ReadCallInfo();
  StepResult HandleEvent(const MNT_MMB& mmb);
  void SetMakeCallResult(long value);
  void Callback(int code, long data);
  void ThreadLoop();
  void FreeOutstanding();

  const int handle_;
  const IpCallback callback_;
  int device_number_ = 0;
  unsigned board_ = 0;
  unsigned instance_ = 0;
  int log_level_ = 0;

  Path sync_path_;
  Path async_path_;
  MNT_COMP_ADDR sync_addr_{};
  MNT_COMP_ADDR async_addr_{};
  platform::CompletionPortHandle port_;
  MNT_COMP_ADDR cluster_{};
  MNT_COMP_ADDR nettsc_{};
  MNT_COMP_ADDR scbus_{};
  bool cluster_allocated_ = false;
  bool comp_in_use_ = false;
  bool exit_notify_ = false;
  bool events_detected_ = false;
  bool socket_started_ = false;
  long xmit_slot_ = -1;

  std::atomic<std::uint32_t> state_{kStateNull};
  int operation_ = -1;
  std::uint32_t event_channel_ = 0;
  Event last_event_;
  long* make_call_cell_ = nullptr;
  long listen_slot_ = -1;
  bool slot_assigned_ = false;
  bool cluster_active_ = false;
  bool calls_enabled_ = false;

  Parameters params_;
  std::string user_input_;
  std::string user_command_;

  // Message counters.
  unsigned sent_async_ = 0, sent_sync_ = 0, buffers_submitted_ = 0, buffers_resubmitted_ = 0, received_ = 0,
           reflected_ = 0;
  std::set<AsyncSend*> outstanding_;

  std::recursive_mutex lock_;
  std::thread thread_;
  bool exited_ = false;
};

}  // namespace voip
