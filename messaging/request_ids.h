// The process's three request-ID counters. Each hands out 1, 2, 3 ... (16 bits);
// 0 is never handed out, as it marks a message that is not asynchronous.
#pragma once

#include <cstdint>

namespace qrvlx::messaging {

std::uint16_t NextLineHubAsyncId();    // a line control's HubAsyncRequest
std::uint16_t NextLineQrvlxAsyncId();  // a line control's QRvlxAsyncRequest
std::uint16_t NextHubAsyncId();        // the hub's QRvlxAsyncRequest

}  // namespace qrvlx::messaging
