// The link's process-wide state and its messages to the simulator (private to the
// simulator link).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "channels/dxapi.h"
#include "common/named_mutex.h"
#include "platform/window/types.h"

namespace simulator {

using qrvlx::LineOwner;
using qrvlx::Status;

inline constexpr int kSimulatedLine = 1;
inline constexpr const char* kSimulatorClass = "DLTHIDDEN";
inline constexpr const char* kLineMutexName = "Quorvel Dialette Mutex";
inline constexpr std::size_t kMaxQueuedDigits = 64;

// Command codes (see simulator.h).
enum Command : int {
  kSimulatorCloses = 2,
  kKeyPressed = 3,
  kRing = 4,
  kFarEndHangup = 5,
  kOwnerWindow = 6,
  kHookState = 7,
  kAssigned = 8,
  kQueueText = 9,
  kAnnounce = 10,
};

struct LinkState {
  platform::HWND simWindow = 0;    // 0 while no simulator is known
  platform::HWND ownerWindow = 0;  // the window of the control holding line 1
  LineOwner* owner = nullptr;      // the control holding line 1
  std::unique_ptr<NamedMutex> lineMutex;  // owned while a control holds line 1
  long long lastDigitMs = 0;       // line clock at the last key
  int hookState = 0;               // 1 off hook
  bool hangupEventPending = false;
  bool bitsEventPending = false;
  std::uint32_t transmitBits = 0;
  std::uint32_t receiveBits = 0;
  std::string lastDialled;  // the last number dialled with call progress analysis
  int lastResult = 0;
  int lastReason = 0;
};
LinkState& Link();

// Sends a command to the simulator's window. A simulator that is gone, stopped or
// does not answer in time costs nothing: the message is lost.
void SendToSimulator(int code, platform::LPARAM value);
// Code 9 with the digit queue's text, or "<empty>".
void SendQueueText();

// Gives up line 1 (the owner only): see the .cpp.
void ReleaseLine(LineOwner* control);

}  // namespace simulator
