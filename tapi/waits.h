// The waits of the TAPI back end. TAPI's messages arrive while the thread dispatches
// window messages, so each wait is a loop that dispatches them. The deadlines are on
// the line clock (channels/voice_clock.h), and a wait wakes at its deadline even when
// no message comes, so a minute of simulated time ends on time.
#pragma once

#include <cstdint>

#include "channels/dxapi.h"
#include "tapi/tapi_api.h"

namespace qrvlx::tapi {

inline constexpr unsigned kErrTapi = 20999;
inline constexpr long long kReplyLimitMs = 60'000;

// Dispatches one window message, waiting for one until the line clock reaches the
// deadline (a negative deadline: without limit). False when the thread was asked to
// quit (the request is posted again for the outer loop).
bool DispatchOneMessage(long long deadlineMs);

// Waits for the LINE_REPLY of an asynchronous request; 0 or the error reported to the
// line's owner.
Status WaitForReply(std::int32_t requestId);

// Waits until one of the call states of the mask has been seen; 1 on time-out.
int WaitForCallState(std::uint32_t mask);

// Drops a call and forgets it (0 does nothing): a failing lineDrop is returned as its
// negative result with the handle kept; otherwise the reply wait's status.
long DropCall(HCALL& call);

// Waits for the LINE_GENERATE of a digit or tone generation (no time limit).
Status GenerateWait();

// Waits a number of tenths of a second; true as soon as the line reports an abort or a
// hang-up. More than 36000 tenths return false at once.
bool PumpWait(LineOwner* control, int line, long tenths);

}  // namespace qrvlx::tapi
