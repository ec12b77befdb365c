// The link's state, discovery, shut-down and the messages to the simulator.
#include "simulator/link_state.h"

#include "audio/wave_line.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "platform/window/atoms.h"
#include "platform/window/send_timeout.h"
#include "platform/window/window.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

// A simulator that has not answered by then is treated as gone for this message; a
// stopped one is given up on at once.
constexpr platform::UINT kSendLimitMs = 1000;

}  // namespace

LinkState& Link() {
  static LinkState state;
  return state;
}

platform::UINT DlmCommandMessage() {
  static const platform::UINT message = platform::RegisterWindowMessage("DLM_COMMAND");
  return message;
}

void SendToSimulator(int code, platform::LPARAM value) {
  const platform::HWND sim = Link().simWindow;
  if (sim == 0) return;
  platform::LRESULT ignored = 0;
  (void)platform::SendMessageTimeout(sim, DlmCommandMessage(), static_cast<platform::WPARAM>(code), value,
                                     platform::SMTO_ABORTIFHUNG, kSendLimitMs, &ignored);
}

void SendQueueText() {
  if (Link().simWindow == 0) return;
  const std::string& queue = audio::WaveLine().digitQueue;
  const platform::ATOM atom = platform::GlobalAddAtom(queue.empty() ? "<empty>" : queue);
  if (atom == 0) return;
  SendToSimulator(kQueueText, atom);
  // Whatever became of the send, the text is the simulator's to read only while the
  // send lasts; one that read nothing in time shows that it could not.
  (void)platform::GlobalDeleteAtom(atom);
}

void DiscoverSimulator() {
  const platform::HWND sim = platform::FindWindow(kSimulatorClass, nullptr);
  if (sim == 0) {
    LogPuts("Quorvl:Dialette not found.\n");
    Link().simWindow = 0;
    qrvlx::SetDialetteConnected(false);
    return;
  }
  LogPrintf("Quorvl:Dialette running (0x%lx).\n", static_cast<unsigned long>(sim));
  Link().simWindow = sim;
  SendQueueText();
  qrvlx::SetDialetteConnected(true);
}

void ResetSimulatedLine() {
  LinkState& link = Link();
  const platform::HWND sim = link.simWindow;
  link = LinkState{};
  link.simWindow = sim;
  audio::WaveLine() = audio::WaveLineState{};
}

void ShutdownSimulatorLink() {
  if (Link().owner != nullptr) ReleaseLine(Link().owner);
  Link().simWindow = 0;
  qrvlx::SetDialetteConnected(false);
}

}  // namespace simulator
