// The event handlers the runtime calls on its own thread: voice, analog and T1/E1
// devices. They find the line of the event's device, update the line's record and
// either end the operation the control waits for (SetTermEvent) or post a line event
// (PostEvent). They never call into the control.
#pragma once

namespace dialogic {

// The nine completion and status events of voice devices, in registration order.
inline constexpr unsigned long kVoxEvents[9] = {0x81, 0x82, 0x83, 0x85, 0x86, 0x84, 0x88, 0x8A, 0x89};
// The analog device's events: TDX_CST, TDX_SETHOOK, TDX_ERROR.
inline constexpr unsigned long kLsiEvents[3] = {0x86, 0x87, 0x89};

long VoxEventHandler(unsigned long ehandle);
long LsiEventHandler(unsigned long ehandle);
long DtiEventHandler(unsigned long ehandle);

}  // namespace dialogic
