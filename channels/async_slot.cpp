// The line's asynchronous-request mailslot.
#include "channels/async_slot.h"

#include <cstdio>
#include <span>

#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"

namespace qrvlx {

std::string AsyncSlotName(int line) {
  char name[64];
  std::snprintf(name, sizeof name, "\\\\.\\mailslot\\Quorvel\\Async\\Line%03d", line);
  return name;
}

void CreateLineAsyncSlot(int line) { CreateAsyncSlotInRecord(line, line); }

// The slot is named after `line` but stored in the record `record`, so a line's slot can live in
// another line's record. A missing record does nothing and logs nothing.
void CreateAsyncSlotInRecord(int record, int line) {
  ScChan* c = Chan(record);
  if (c == nullptr) return;
  const std::string name = AsyncSlotName(line);
  auto slot = platform::CreateMailslot(name, kAsyncMessageSize, 0);
  // On failure, any watch and slot the record already had are dropped too. The record is then left
  // with no slot at all, not with the previous one.
  if (!slot) {
    LogPrintf("CreateMailslot(%s) failed with %ld\n", name.c_str(), static_cast<long>(slot.error()));
    c->AsyncWatch.Stop();
    (void)c->AsyncSlot.close();
    return;
  }
  // The watch is stopped before the slot is replaced, because it watches the old slot's native
  // handle.
  c->AsyncWatch.Stop();
  c->AsyncSlot = std::move(*slot);
  // A waiting message ticks the holder's timer at once; the 200 ms timer stays.
  if (c->hWnd != 0) {
    // A record with no window gets no watch. Its slot is then read only when the holder's own 200
    // ms timer ticks.
    c->AsyncWatch = platform::DescriptorWatch(c->AsyncSlot.native_handle(), c->hWnd, platform::WM_TIMER, kTimerId, 0);
  }
  LogPrintf("Quorvl:CreateMailslot(%s) returns Handle = 0x%x\n", name.c_str(), static_cast<unsigned>(line));
}

void CloseLineAsyncSlot(int line) { CloseAsyncSlotInRecord(line); }

void CloseAsyncSlotInRecord(int record) {
  if (ScChan* c = Chan(record)) {
    c->AsyncWatch.Stop();
    (void)c->AsyncSlot.close();
  }
}

Status ReadAsyncMessage(LineOwner*, int line, void* message) { return ReadAsyncMessageFrom(line, line, message); }

Status ReadAsyncMessageFrom(int record, int line, void* message) {
  ScChan* c = Chan(record);
  if (c == nullptr || !c->AsyncSlot.is_open() || message == nullptr) return kErrAsyncRead;
  std::span<std::byte> buffer(static_cast<std::byte*>(message), kAsyncMessageSize);
  auto read = c->AsyncSlot.Read(buffer);
  c->AsyncWatch.Rearm();  // one message per tick: the next one ticks again
  if (!read) {
    // The slot was created with read time-out 0, so an empty slot ends the read with
    // ERROR_SEM_TIMEOUT. That case returns 20081 without logging.
    if (read.error() == platform::ERROR_SEM_TIMEOUT) return kErrAsyncNothing;
    LogPrintf("[Line %d] Error %d reading AsyncMessage\n", line, static_cast<int>(read.error()));
    return kErrAsyncRead;
  }
  // A message shorter than 1036 bytes counts as a read error. The part already copied stays in
  // `message`.
  if (*read != kAsyncMessageSize) {
    LogPrintf("[Line %d] Read partial AsyncMessage %d!=%d\n", line, static_cast<int>(*read),
              static_cast<int>(kAsyncMessageSize));
    return kErrAsyncRead;
  }
  return 0;
}

}  // namespace qrvlx
