// The provider's state: devices, calls, states and the switch's call progress.
#include "runtimes/tapi/src/provider.h"

#include <cstdio>

#include "runtimes/tapi/src/farend_server.h"

namespace tapisim {

// The function-local static is built on first use, and C++ makes that initialisation thread-safe.
// Since the constructor is private, this is the only instance.
Provider& Provider::Get() {
  static Provider provider;
  return provider;
}

const char* RoleName(Role role) {
  switch (role) {
    case Role::kIncoming: return "incoming";
    case Role::kOutgoing: return "outgoing";
    case Role::kConsult: return "consult";
    case Role::kConference: return "conference";
    case Role::kUnparked: return "unparked";
    case Role::kPickedUp: return "pickedup";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

std::string StateName(std::uint32_t state) {
  // The array's order must follow the call state bits: entry n names the state 1 << n.
  static constexpr const char* kNames[] = {
      "idle", "offering", "accepted", "dialtone", "dialing", "ringback", "busy", "specialinfo",
      "connected", "proceeding", "onhold", "conferenced", "onholdpendconf", "onholdpendtransfer",
      "disconnected", "unknown"};
  // Only a single set bit matches. 0x100 is bit 8, giving "connected". Zero or several bits, such
  // as 0x6, fall through to hex.
  for (std::size_t bit = 0; bit < std::size(kNames); ++bit)
    if (state == (1u << bit)) return kNames[bit];
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", state);
  return text;
}

void Provider::LoadDevices() {
  std::vector<DeviceConfig> configs = ReadDeviceConfigs();
  lines.clear();
  std::vector<std::shared_ptr<LineAudio>> audio;
  for (std::size_t i = 0; i < configs.size(); ++i) {
    LineDevice line;
    line.config = std::move(configs[i]);
    // Line numbers start at 1, so the first device's audio folder is tapi1.
    line.audio = std::make_shared<LineAudio>(static_cast<int>(i + 1), clock);
    line.num_rings = line.config.rings;
    audio.push_back(line.audio);
    lines.push_back(std::move(line));
  }
  // With no lines configured, no wave driver is registered.
  if (!audio.empty()) wave = RegisterLineWaveDevices(std::move(audio));
}

void Provider::UnloadDevices() {
  UnregisterLineWaveDevices(wave.registration);
  // Resetting wave makes registration -1, so a second unload unregisters nothing.
  wave = WaveNumbers{};
  lines.clear();
  calls.clear();
  parked.clear();
  offers.clear();
  transfers.clear();
  redirects.clear();
}

LineDevice* Provider::LineByHandle(HLINE line) {
  // Closed lines have open_handle 0, so handle 0 must not match them.
  if (line == 0) return nullptr;
  for (LineDevice& l : lines)
    if (l.open_handle == line) return &l;
  return nullptr;
}

Call* Provider::CallByHandle(HCALL call) {
  auto it = calls.find(call);
  return it == calls.end() ? nullptr : &it->second;
}

Call& Provider::NewCall(std::size_t line, Role role, std::string party) {
  Call call;
  // Handles rise from next_call. The returned reference stays valid until the map entry is erased.
  call.handle = next_call++;
  call.line = line;
  call.role = role;
  call.party = std::move(party);
  return calls[call.handle] = std::move(call);
}

void Provider::SetState(Call& call, std::uint32_t state, std::uint32_t mode, std::uint32_t privilege) {
  call.state = state;
  // Bumping epoch on every state cancels any timer that captured the earlier value.
  ++call.epoch;
  Post(call.line, call.handle, LINE_CALLSTATE, state, mode, privilege);
}

void Provider::PostReply(std::size_t line, std::int32_t id, std::int32_t result) {
  // A negative error code passes through uint32, so it arrives as its two's-complement value.
  // Device 0 lets Post use the line's open handle.
  Post(line, 0, LINE_REPLY, static_cast<std::uintptr_t>(id), static_cast<std::uint32_t>(result), 0);
}

void Provider::Progress(Call& call, const std::string& number) {
  call.party = number;
  SetState(call, LINECALLSTATE_PROCEEDING);
  auto found = outcomes.find(number);
  // A number with no outcome gets Outcome{}: connected after two seconds.
  const Outcome outcome = found != outcomes.end() ? found->second : Outcome{};
  const HCALL handle = call.handle;
  // The epoch is captured after PROCEEDING, so any later state change or deallocation makes the
  // timer do nothing.
  const std::uint64_t epoch = call.epoch;
  clock.After(outcome.delay, [this, handle, epoch, outcome] {
    Call* c = CallByHandle(handle);
    if (c == nullptr || c->epoch != epoch) return;
    switch (outcome.kind) {
      case OutcomeKind::kConnected: SetState(*c, LINECALLSTATE_CONNECTED); break;
      case OutcomeKind::kBusy: SetState(*c, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION); break;
      case OutcomeKind::kNoAnswer: {
        SetState(*c, LINECALLSTATE_RINGBACK);
        // The far end gives up ringing after half a minute.
        const std::uint64_t ringing = c->epoch;
        clock.After(30 * kSecond, [this, handle, ringing] {
          Call* r = CallByHandle(handle);
          if (r != nullptr && r->epoch == ringing) SetState(*r, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
        });
        break;
      }
      // The call stays proceeding.
      case OutcomeKind::kSilent: break;
    }
  });
}

void Provider::ForgetCalls(std::size_t line) {
  std::erase_if(calls, [line](const auto& entry) { return entry.second.line == line; });
}

// Each failure is one-shot: taking it erases it, so the next call of the function succeeds.
std::optional<Failure> Provider::TakeFailure(const char* function) {
  auto it = failures.find(function);
  if (it == failures.end()) return std::nullopt;
  Failure failure = it->second;
  failures.erase(it);
  return failure;
}

std::uint32_t ConferenceMembers(const Provider& p, HCALL conference) {
  std::uint32_t count = 0;
  for (const auto& [handle, call] : p.calls)
    if (call.conference == conference && call.state == LINECALLSTATE_CONFERENCED) ++count;
  return count;
}

std::int32_t SyncFailure(Provider& p, const char* function) {
  auto failure = p.TakeFailure(function);
  // The failure's mode is ignored here; only its error is returned.
  return failure ? failure->error : 0;
}

}  // namespace tapisim
