// The ip_ calls of the IPLink layer. Each sets the thread's last error (0 on success)
// and returns true or false unless stated; handles are 1..1024.
#pragma once

#include <cstddef>

#include "voip/device.h"
#include "voip/log.h"

namespace voip {

inline constexpr int kHandleSlots = 1024;

int ip_GetNumberOfResources();
// A handle, or 0 when the device object could not be made.
int ip_Open(bool auto_poll, IpCallback callback);
bool ip_Close(int handle);
bool ip_ProcessEvents(int handle, unsigned timeout_ms);
bool ip_EnableCalls(int handle);
bool ip_DisableCalls(int handle);
bool ip_MakeCall(int handle, const char* address, long* result_cell);
bool ip_AnswerCall(int handle);
bool ip_RejectCall(int handle, int reason);
bool ip_DropCall(int handle, int reason);
bool ip_ReleaseCall(int handle, int reason);
bool ip_GetXmitTimeslot(int handle, long* slot);
bool ip_Listen(int handle, long slot);
bool ip_Unlisten(int handle);
bool ip_SendUserData(int handle, const char* text);
bool ip_SendUserCommand(int handle, const char* text);
bool ip_GetUserData(int handle, char* buffer, std::size_t size);
bool ip_GetUserCommand(int handle, char* buffer, std::size_t size);
bool ip_GetParameter(int handle, int id, void* buffer, std::size_t size);
bool ip_SetParameter(int handle, int id, const void* value, std::size_t size);
void ip_SetLog(int level);
void ip_SetLogPfn(LogWriter writer);

}  // namespace voip
