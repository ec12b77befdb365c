// Handle, parameter and message types of the window stand-in.
//
// Window handles are plain 64-bit numbers that mean the same thing in every process
// of the machine root: the owning process id in the high half and a number within
// that process in the low half, so a handle passed in a message parameter can be
// posted and sent to from any process. Message parameters are 64 bits wide.
#pragma once

#include <cstdint>

namespace platform {

using HWND = std::uint64_t;
using UINT = std::uint32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;
using UINT_PTR = std::uint64_t;
using LONG_PTR = std::int64_t;
using ATOM = std::uint16_t;
using BOOL = int;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, std::uint32_t time);

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uint32_t time = 0;  // milliseconds of the steady clock when the message was taken
};

// Messages the stand-in itself produces or gives a meaning to.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_TIMER = 0x0113;  // 275
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// RegisterWindowMessage hands out ids from this range, like global atoms.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// GetWindowLongPtr / SetWindowLongPtr index of the application's value.
inline constexpr int GWLP_USERDATA = -21;

}  // namespace platform
