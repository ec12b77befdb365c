// The request-ID counters.
#include "messaging/request_ids.h"

#include <atomic>

namespace qrvlx::messaging {

namespace {

// fetch_add is atomic, so concurrent callers get distinct ids. The uint16_t cast turns 65535 + 1
// into 0, which loops round to take 1.
std::uint16_t Next(std::atomic<std::uint16_t>& counter) {
  for (;;) {
    const std::uint16_t id = static_cast<std::uint16_t>(counter.fetch_add(1) + 1);
    if (id != 0) return id;  // after 65535 the count goes on at 1
  }
}

// Each kind of request has its own counter, numbering independently from a first id of 1.
std::atomic<std::uint16_t> g_lineHub{0};
std::atomic<std::uint16_t> g_lineQrvlx{0};
std::atomic<std::uint16_t> g_hub{0};

}  // namespace

std::uint16_t NextLineHubAsyncId() { return Next(g_lineHub); }
std::uint16_t NextLineQrvlxAsyncId() { return Next(g_lineQrvlx); }
std::uint16_t NextHubAsyncId() { return Next(g_hub); }

}  // namespace qrvlx::messaging
