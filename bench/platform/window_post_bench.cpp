// Post-to-dispatch latency between two threads, against a condition-variable hand-off.
//
// Each iteration is one round trip: this thread posts to a window of the other
// thread, whose procedure posts back to a window of this thread, and this thread
// dispatches the answer. The floor does the same hand-off with a mutex, a condition
// variable and a flag per direction, which is what any queue between threads costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/platform/post_round_trip.h"
#include "platform/window/window.h"

namespace {

using namespace platform;

void BM_PostRoundTrip(benchmark::State& state) { bench::PostRoundTrip(state); }
BENCHMARK(BM_PostRoundTrip)->UseRealTime();

void BM_ConditionVariableRoundTrip(benchmark::State& state) {
  struct Side {
    std::mutex mutex;
    std::condition_variable cv;
    bool full = false;
    bool stop = false;
  };
  Side to_peer, to_here;
  std::thread peer([&] {
    for (;;) {
      {
        std::unique_lock lock(to_peer.mutex);
        to_peer.cv.wait(lock, [&] { return to_peer.full || to_peer.stop; });
        if (to_peer.stop) return;
        to_peer.full = false;
      }
      {
        std::lock_guard lock(to_here.mutex);
        to_here.full = true;
      }
      to_here.cv.notify_one();
    }
  });
  for (auto _ : state) {
    {
      std::lock_guard lock(to_peer.mutex);
      to_peer.full = true;
    }
    to_peer.cv.notify_one();
    std::unique_lock lock(to_here.mutex);
    to_here.cv.wait(lock, [&] { return to_here.full; });
    to_here.full = false;
  }
  {
    std::lock_guard lock(to_peer.mutex);
    to_peer.stop = true;
  }
  to_peer.cv.notify_one();
  peer.join();
}
BENCHMARK(BM_ConditionVariableRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
