// Taking and giving up the simulated line: the machine-wide "Quorvel Dialette
// Mutex" keeps one holder across processes, the line's async slot serves requests
// from other controls, and the simulator is told who holds the line.
#include "audio/sound_card.h"
#include "channels/async_slot.h"
#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "simulator/line_ops.h"
#include "simulator/link_state.h"

namespace simulator {

namespace {

// The line record's signalling patterns as every assignment starts them.
void SetDefaultBitPatterns(qrvlx::ScChan& chan) {
  chan.BitTransitionOn.Store(0);
  chan.BitTransitionOff.Store(0);
  chan.HangupBitsOn.Store(0);
  chan.HangupBitsOff.Store(0x1100);
  chan.RingBitsOn.Store(0x1100);
  chan.RingBitsOff.Store(0);
  chan.OnHookBits = 0;
  chan.OffHookBits = 0x1100;
}

}  // namespace

void ReleaseLine(LineOwner* control) {
  LinkState& link = Link();
  if (control == nullptr || link.owner != control) return;
  audio::WaveStop();
  link.owner = nullptr;
  link.hookState = 0;
  if (qrvlx::DialetteConnected()) SendToSimulator(kAssigned, 0);
  link.ownerWindow = 0;
  if (qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine)) {
    chan->hCtl = nullptr;
    chan->hWnd = 0;
  }
  qrvlx::CloseLineAsyncSlot(kSimulatedLine);
  if (link.lineMutex) link.lineMutex->Release();
  link.lineMutex.reset();
}

Status Assign(LineOwner* control, int line) {
  if (line == 0) {
    ReleaseLine(control);
    return 0;
  }
  if (line != kSimulatedLine) return 0;
  LinkState& link = Link();
  if (link.owner == control) return 0;
  if (link.owner != nullptr) ReleaseLine(link.owner);

  auto mutex = std::make_unique<NamedMutex>(kLineMutexName, NamedMutex::kTry);
  if (!mutex->IsOwned()) {
    return static_cast<Status>(
        qrvlx::ReportError(control, qrvlx::kErrAnotherHasLine, "Another Quorvel already has Dialette assigned."));
  }
  link.lineMutex = std::move(mutex);
  qrvlx::CreateLineAsyncSlot(kSimulatedLine);

  qrvlx::ScChan* chan = qrvlx::Chan(kSimulatedLine);
  if (chan != nullptr) {
    SetDefaultBitPatterns(*chan);
    chan->hCtl = control;
    chan->hWnd = control != nullptr ? control->Window() : 0;
  }
  link.owner = control;
  link.ownerWindow = control != nullptr ? control->Window() : 0;
  if (qrvlx::DialetteConnected()) {
    SendToSimulator(kOwnerWindow, static_cast<platform::LPARAM>(link.ownerWindow));
    SendToSimulator(kAssigned, 1);
  }
  return 0;
}

Status UnAssign(LineOwner* control, int line) {
  if (line == kSimulatedLine) ReleaseLine(control);
  return 0;
}

}  // namespace simulator
