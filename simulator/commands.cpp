// The simulator's commands arriving at a line control's window: it closes, a key,
// a ring, a far-end hang-up, its announcement. Each runs on the controls' thread,
// also between the pump steps of a play, record or GetDigits.
#include <cctype>

#include "audio/sound_card.h"
#include "audio/wave_line.h"
#include "channels/dxapi.h"
#include "channels/line_event.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/voice_clock.h"
#include "common/log.h"
#include "config/device_map.h"
#include "platform/window/window.h"
#include "simulator/link_state.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

constexpr int kErrQueueFull = 30014;

// When the receive bits changed: logs the change and posts BitTransition for the
// bits that went on or off and are watched.
void CheckBits(std::uint32_t before) {
  const std::uint32_t after = Link().receiveBits;
  if (after == before) return;
  const std::uint32_t on = after & ~before;
  const std::uint32_t off = before & ~after;
  LogPrintf("Quorvl:CheckBits(0x%lx => 0x%lx)\n", static_cast<unsigned long>(before), static_cast<unsigned long>(after));
  LogPrintf("        EventBits(0x%lx, 0x%lx)\n", static_cast<unsigned long>(on), static_cast<unsigned long>(off));
  const qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine);
  if (chan == nullptr) return;
  const auto watchedOn = static_cast<std::uint32_t>(chan->BitTransitionOn.Load());
  const auto watchedOff = static_cast<std::uint32_t>(chan->BitTransitionOff.Load());
  if ((on & watchedOn) != 0 || (off & watchedOff) != 0)
    qrvlx::PostEvent(kSimulatedLine, qrvlx::kEventBitTransition, static_cast<long>(on), static_cast<long>(off), 0, 0);
}

// Receive bits := (receive bits OR on) AND NOT off, then the bit check.
void ReceiveBits(std::int32_t on, std::int32_t off) {
  const std::uint32_t before = Link().receiveBits;
  Link().receiveBits = (before | static_cast<std::uint32_t>(on)) & ~static_cast<std::uint32_t>(off);
  CheckBits(before);
}

// The line held by the owner goes back to the table of its own kind: TAPI for a
// line in the TAPI range, Dialogic ("Win32") for board lines of any other kind.
void GiveBackOwnTable() {
  LineOwner* owner = Link().owner;
  qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine);
  if (owner == nullptr || chan == nullptr || chan->hCtl != owner) return;
  const bool tapi = qrvlx::IsTapiPhoneLine(kSimulatedLine);
  const bool isdn = config::FindDeviceEntry(config::TheDeviceMap(), kSimulatedLine, config::DEV_ISDN) != nullptr;
  qrvlx::SetDxApi(tapi ? qrvlx::kTapiApiName : qrvlx::kWin32ApiName, kSimulatedLine);
  chan->TelephonyType = tapi ? qrvlx::kTelephonyTapi : (isdn ? qrvlx::kTelephonyIsdn : qrvlx::kTelephonyWin32);
}

void SimulatorCloses() {
  GiveBackOwnTable();
  qrvlx::SetDialetteConnected(false);
}

void KeyPressed(platform::LPARAM value) {
  // Only a printable character joins the queue: a NUL would cut the queue's text.
  if (value < 0 || value > 0x7E || std::isgraph(static_cast<int>(value)) == 0) {
    LogPrintf("@X Quorvl:Dialette key 0x%lx is not a digit character, ignored.\n", static_cast<unsigned long>(value));
    return;
  }
  const char key = static_cast<char>(std::toupper(static_cast<int>(value)));
  audio::WaveLineState& line = audio::WaveLine();
  Link().lastDigitMs = qrvlx::VoiceNowMs();
  if (line.digitQueue.size() >= kMaxQueuedDigits) {
    ErrorBox(kErrQueueFull, "Dialette: Input digit queue full");
    return;
  }
  // The key joins the queue before its tone plays: a key that arrives while the
  // tone plays then queues behind it.
  const bool idle = !audio::WaveBusy();
  line.digitQueue.push_back(key);
  SendQueueText();
  if (line.stopTones.find(key) != std::string::npos) {
    line.stoppedByDigit = true;
    line.playStarted = false;
    audio::WaveStop();
  }
  if (idle && Link().owner != nullptr) (void)audio::WavePlayDtmf(Link().owner, std::string(1, key));
}

void Ring() {
  Link().bitsEventPending = true;
  const qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine);
  if (chan != nullptr) ReceiveBits(chan->RingBitsOn.Load(), chan->RingBitsOff.Load());
}

void FarEndHangup() {
  audio::WaveStop();
  Link().hangupEventPending = true;
  qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine);
  if (chan == nullptr) return;
  chan->HangupDetected.Store(1);
  chan->HangupErrorPending.Store(1);
  ReceiveBits(chan->HangupBitsOn.Load(), chan->HangupBitsOff.Load());
}

void Announce(platform::HWND window, platform::LPARAM value) {
  const auto sim = static_cast<platform::HWND>(value);
  // Only the simulator's own window is taken: anything else a peer names would
  // have the link send the line's state to a stranger.
  if (!platform::IsWindow(sim) || platform::FindWindow(kSimulatorClass, nullptr) != sim) {
    LogPrintf("@X Quorvl:Dialette announced window 0x%lx, which is not a running simulator; ignored.\n",
              static_cast<unsigned long>(sim));
    return;
  }
  LogPrintf("InitDialette(hWnd = %x(%x) hWndSim = %x(%x)\n", static_cast<unsigned>(window),
            platform::WindowProcessId(window), static_cast<unsigned>(sim), platform::WindowProcessId(sim));
  Link().simWindow = sim;
  SendQueueText();
  qrvlx::SetDialetteConnected(true);
}

}  // namespace

platform::LRESULT HandleSimulatorCommand(platform::HWND window, platform::WPARAM code, platform::LPARAM value) {
  switch (code) {
    case kSimulatorCloses:
      SimulatorCloses();
      break;
    case kKeyPressed:
      KeyPressed(value);
      break;
    case kRing:
      Ring();
      break;
    case kFarEndHangup:
      FarEndHangup();
      break;
    case kAnnounce:
      Announce(window, value);
      break;
    default:
      LogPrintf("@X Quorvl:Dialette command %lu unknown, ignored.\n", static_cast<unsigned long>(code));
      break;
  }
  return 0;
}

}  // namespace simulator
