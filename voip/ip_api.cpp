// The ip_ calls: the handle table, handle checks, the last error and the result lines.
#include "voip/ip_api.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/last_error.h"
#include "voip/resources.h"

namespace voip {

namespace {

// Slot i holds the device object of handle i + 1; the array and every lookup go through
// g_table_lock.
std::mutex g_table_lock;
std::array<std::shared_ptr<Device>, kHandleSlots> g_slots;

// Out-of-range handles give null. The returned shared_ptr keeps the object alive for the caller
// even if ip_Close empties the slot meanwhile.
std::shared_ptr<Device> Find(int handle) {
  std::scoped_lock lock(g_table_lock);
  if (handle < 1 || handle > kHandleSlots) return nullptr;
  return g_slots[static_cast<std::size_t>(handle - 1)];
}

// Ends a call: last error, and the "return" line with log level 1 or on failure.
bool Finish(int level, const std::string& call, std::uint32_t error) {
  // Set on every call, so a success leaves 0 as the thread's last error.
  platform::SetLastError(error);
  if (level >= 1 || error != 0) {
    char text[256];
    Log("%s return %s %s", call.c_str(), error == 0 ? "True" : "False", ErrorText(error, text, sizeof text));
  }
  return error == 0;
}

std::string Call(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts any text beyond 511 characters.
std::string Call(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Runs `op` on the handle's device object, or fails with the invalid-handle error.
template <typename Op>
bool OnDevice(int handle, const std::string& call, Op op) {
  const std::shared_ptr<Device> device = Find(handle);
  if (device == nullptr) {
    Log("Invalid DM3 Device handle 0x%x. ", static_cast<unsigned>(handle));
    return Finish(DefaultLogLevel(), call, platform::ERROR_INVALID_HANDLE);
  }
  // The device's own log level decides the return line, while an unknown handle uses the default
  // level.
  return Finish(device->LogLevel(), call, op(*device));
}

}  // namespace

int ip_GetNumberOfResources() { return CountResources(); }

// Takes the lowest free slot: with handles 1 and 3 open, the new handle is 2. The slot is reserved
// under the lock, but Initialize runs outside it. A full table reports ERROR_NOT_ENOUGH_MEMORY,
// and every failure returns 0.
int ip_Open(bool auto_poll, IpCallback callback) {
  const std::string call = Call("ip_Open(%s, 0x%lx)", auto_poll ? "AutoPoll" : "ManualPoll",
                                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(callback)));
  int handle = 0;
  std::shared_ptr<Device> device;
  {
    std::scoped_lock lock(g_table_lock);
    for (int i = 0; i < kHandleSlots; ++i) {
      if (g_slots[static_cast<std::size_t>(i)] == nullptr) {
        handle = i + 1;
        device = std::make_shared<Device>(handle, callback);
        g_slots[static_cast<std::size_t>(i)] = device;
        break;
      }
    }
  }
  if (device == nullptr) {
    (void)Finish(DefaultLogLevel(), call, platform::ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const std::uint32_t error = device->Initialize(handle);
  // On failure the object is exited and its slot emptied, so the handle can be handed out again.
  if (error != 0) {
    device->Exit();
    std::scoped_lock lock(g_table_lock);
    g_slots[static_cast<std::size_t>(handle - 1)].reset();
    (void)Finish(DefaultLogLevel(), call, error);
    return 0;
  }
  // With auto_poll a thread is started at once; otherwise no thread is started here, and
  // ip_ProcessEvents calls Step.
  if (auto_poll) device->StartThread();
  (void)Finish(device->LogLevel(), call, 0);
  return handle;
}

bool ip_Close(int handle) {
  std::shared_ptr<Device> device = Find(handle);
  const std::string call = Call("ip_Close(0x%x)", static_cast<unsigned>(handle));
  if (device == nullptr) {
    Log("Invalid DM3 Device handle 0x%x. ", static_cast<unsigned>(handle));
    return Finish(DefaultLogLevel(), call, platform::ERROR_INVALID_HANDLE);
  }
  // Exit runs before the slot is emptied; a caller that got the object from Find earlier keeps it
  // until its own call returns.
  device->Exit();
  {
    std::scoped_lock lock(g_table_lock);
    g_slots[static_cast<std::size_t>(handle - 1)].reset();
  }
  return Finish(device->LogLevel(), call, 0);
}

bool ip_ProcessEvents(int handle, unsigned timeout_ms) {
  // The step's own result is the call's; its last error says what ended it.
  const std::shared_ptr<Device> device = Find(handle);
  if (device == nullptr) {
    Log("Invalid DM3 Device handle 0x%x. ", static_cast<unsigned>(handle));
    return Finish(DefaultLogLevel(), Call("ip_ProcessEvents(0x%x, %u)", static_cast<unsigned>(handle), timeout_ms),
                  platform::ERROR_INVALID_HANDLE);
  }
  // Only kTrue gives true; kFalse and kEnd both give false, and no return line is logged for a
  // valid handle.
  const bool ok = device->Step(timeout_ms) == StepResult::kTrue;
  platform::SetLastError(0);
  return ok;
}

bool ip_EnableCalls(int handle) {
  return OnDevice(handle, Call("ip_EnableCalls(0x%x)", static_cast<unsigned>(handle)),
                  [](Device& d) { return d.EnableCalls(); });
}

bool ip_DisableCalls(int handle) {
  return OnDevice(handle, Call("ip_DisableCalls(0x%x)", static_cast<unsigned>(handle)),
                  [](Device& d) { return d.DisableCalls(); });
}

bool ip_MakeCall(int handle, const char* address, long* result_cell) {
  // A null address becomes "", which MakeCall passes to the resolver.
  const char* a = address != nullptr ? address : "";
  return OnDevice(handle, Call("ip_MakeCall(0x%x, %s, 0x%lx)", static_cast<unsigned>(handle), a,
                               static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(result_cell))),
                  [a, result_cell](Device& d) { return d.MakeCall(a, result_cell); });
}

bool ip_AnswerCall(int handle) {
  return OnDevice(handle, Call("ip_AnswerCall(0x%x)", static_cast<unsigned>(handle)),
                  [](Device& d) { return d.AnswerCall(); });
}

bool ip_RejectCall(int handle, int reason) {
  return OnDevice(handle, Call("ip_RejectCall(0x%x, %d)", static_cast<unsigned>(handle), reason),
                  [reason](Device& d) { return d.RejectCall(static_cast<std::uint32_t>(reason)); });
}

bool ip_DropCall(int handle, int reason) {
  return OnDevice(handle, Call("ip_DropCall(0x%x, %d)", static_cast<unsigned>(handle), reason),
                  [reason](Device& d) { return d.DropCall(static_cast<std::uint32_t>(reason)); });
}

bool ip_ReleaseCall(int handle, int reason) {
  return OnDevice(handle, Call("ip_ReleaseCall(0x%x, %d)", static_cast<unsigned>(handle), reason),
                  [reason](Device& d) { return d.ReleaseCall(static_cast<std::uint32_t>(reason)); });
}

bool ip_GetXmitTimeslot(int handle, long* slot) {
  return OnDevice(handle, Call("ip_GetXmitTimeslot(0x%x)", static_cast<unsigned>(handle)), [slot](Device& d) {
    // A null slot pointer fails with ERROR_INVALID_PARAMETER; otherwise XmitSlot's value is
    // written.
    if (slot == nullptr) return static_cast<std::uint32_t>(platform::ERROR_INVALID_PARAMETER);
    *slot = d.XmitSlot();
    return std::uint32_t{0};
  });
}

bool ip_Listen(int handle, long slot) {
  // The slot is kept with the device, so it may be given before the call connects.
  return OnDevice(handle, Call("ip_Listen(0x%x, %ld)", static_cast<unsigned>(handle), slot),
                  [slot](Device& d) { return d.Listen(slot); });
}

bool ip_Unlisten(int handle) {
  return OnDevice(handle, Call("ip_Unlisten(0x%x)", static_cast<unsigned>(handle)),
                  [](Device& d) { return d.Unlisten(); });
}

bool ip_SendUserData(int handle, const char* text) {
  // A null text is sent as "". The log line shows at most 256 characters, but the whole text is
  // sent.
  const char* t = text != nullptr ? text : "";
  return OnDevice(handle, Call("ip_SendUserData(0x%x, %.256s)", static_cast<unsigned>(handle), t),
                  [t](Device& d) { return d.SendUserData(t); });
}

bool ip_SendUserCommand(int handle, const char* text) {
  const char* t = text != nullptr ? text : "";
  return OnDevice(handle, Call("ip_SendUserCommand(0x%x, %.256s)", static_cast<unsigned>(handle), t),
                  [t](Device& d) { return d.SendUserCommand(t); });
}

bool ip_GetUserData(int handle, char* buffer, std::size_t size) {
  // A null buffer or a size of 0 fails with ERROR_INVALID_PARAMETER from CopyText.
  return OnDevice(handle, Call("ip_GetUserData(0x%x, ..., %zu)", static_cast<unsigned>(handle), size),
                  [buffer, size](Device& d) { return d.GetUserData(buffer, size); });
}

bool ip_GetUserCommand(int handle, char* buffer, std::size_t size) {
  return OnDevice(handle, Call("ip_GetUserCommand(0x%x, ..., %zu)", static_cast<unsigned>(handle), size),
                  [buffer, size](Device& d) { return d.GetUserCommand(buffer, size); });
}

bool ip_GetParameter(int handle, int id, void* buffer, std::size_t size) {
  // The lambda captures id, buffer and size by value, and the parameter data passes through
  // untouched.
  return OnDevice(handle, Call("ip_GetParameter(0x%x, %d, ..., %zu)", static_cast<unsigned>(handle), id, size),
                  [=](Device& d) { return d.GetParameter(id, buffer, size); });
}

bool ip_SetParameter(int handle, int id, const void* value, std::size_t size) {
  return OnDevice(handle, Call("ip_SetParameter(0x%x, %d, ..., %zu)", static_cast<unsigned>(handle), id, size),
                  [=](Device& d) { return d.SetParameter(id, value, size); });
}

// Sets only the default level, which these calls use when no device object is found or ip_Open
// fails. The writer applies to every log line.
void ip_SetLog(int level) { SetDefaultLogLevel(level); }
void ip_SetLogPfn(LogWriter writer) { SetLogWriter(writer); }

}  // namespace voip
