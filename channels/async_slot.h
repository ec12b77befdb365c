// The line's asynchronous-request mailslot "\\.\mailslot\Quorvel\Async\Line%03d":
// created at assignment, read one whole message per timer tick of the owner.
#pragma once

#include <cstddef>
#include <string>

#include "channels/dxapi.h"

namespace qrvlx {

inline constexpr std::size_t kAsyncMessageSize = 1036;  // one MailMessage
inline constexpr unsigned kErrAsyncRead = 20080;
inline constexpr unsigned kErrAsyncNothing = 20081;

std::string AsyncSlotName(int line);  // "\\\\.\\mailslot\\Quorvel\\Async\\Line%03d"

// Creates the line's slot in its record (messages of at most 1036 bytes, read time-out
// 0), logging "Quorvl:CreateMailslot(%s) returns Handle = 0x%x\n" or, on failure,
// "CreateMailslot(%s) failed with %ld\n" (the slot then stays closed).
void CreateLineAsyncSlot(int line);
void CloseLineAsyncSlot(int line);
// The same for a line whose slot lives in another record (the TAPI record).
void CreateAsyncSlotInRecord(int record, int line);
void CloseAsyncSlotInRecord(int record);

// Operation 67: 0 a full message was read into `message` (kAsyncMessageSize bytes),
// 20080 no slot, partial message or read error, 20081 nothing waiting.
Status ReadAsyncMessage(LineOwner* control, int line, void* message);
Status ReadAsyncMessageFrom(int record, int line, void* message);

}  // namespace qrvlx
