/*
 * Times one cross-thread round trip per iteration: a peer thread's window answers each WM_PING by
 * posting it back to this thread's window, whose procedure sets the flag ending the dispatch loop.
 * WM_CLOSE stops the peer's message loop before both windows are destroyed.
 */
#include "bench/platform/post_round_trip.h"

#include <atomic>
#include <thread>

#include "platform/window/window.h"

namespace bench {

using namespace platform;

namespace {
constexpr UINT WM_PING = WM_USER + 1;
}  // namespace

void PostRoundTrip(benchmark::State& state) {
  bool answered = false;
  HWND here = CreateWindow("BenchHere", "", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_PING) answered = true;
    return 0;
  });
  std::atomic<HWND> there{0};
  std::thread peer([&] {
    HWND own = CreateWindow("BenchThere", "", [&](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (message == WM_PING) PostMessage(here, WM_PING, w, l);
      if (message == WM_CLOSE) PostQuitMessage(0);
      return 0;
    });
    there = own;
    there.notify_one();
    RunMessageLoop();
    DestroyWindow(own);
  });
  // Blocks until the peer has published its window, so no ping is posted before it exists.
  there.wait(0);
  for (auto _ : state) {
    answered = false;
    PostMessage(there, WM_PING, 1, 2);
    MSG msg;
    while (!answered && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  }
  PostMessage(there, WM_CLOSE, 0, 0);
  peer.join();
  DestroyWindow(here);
}

}  // namespace bench
