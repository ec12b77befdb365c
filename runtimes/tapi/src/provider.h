// The simulated provider's state: applications, line devices, calls and the switch
// behind them, under one lock. Every entry point takes the lock, changes the state
// and queues the messages the change causes; the applications' windows deliver them.
#pragma once

#include <tapi.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/mutex.h"
#include "platform/window/types.h"
#include "runtimes/tapi/src/device_config.h"
#include "runtimes/tapi/src/line_audio.h"
#include "runtimes/tapi/src/switch_clock.h"

#define TAPISIM_API extern "C" __attribute__((visibility("default")))

namespace tapisim {

// What the switch did with a call, as the far end's STATUS names it.
enum class Role { kIncoming, kOutgoing, kConsult, kConference, kUnparked, kPickedUp };
const char* RoleName(Role role);
// A call state's name in lower case ("connected"), "0x.." for none or several.
std::string StateName(std::uint32_t state);

struct Call {
  HCALL handle = 0;
  std::size_t line = 0;  // index of the line device
  Role role = Role::kOutgoing;
  std::uint32_t state = 0;
  std::string party;  // the far party's number ("" before a number is dialled)
  std::string ani, dnis, caller_name;
  std::uint32_t reason = LINECALLREASON_DIRECT;
  std::uint32_t media_mode = LINEMEDIAMODE_INTERACTIVEVOICE;
  bool monitoring = false;
  bool secure = false;
  HCALL conference = 0;          // the conference call it belongs to
  std::uint32_t max_parties = 0;  // of a conference call
  std::uint64_t epoch = 0;       // changes with every state; timed events check it
  int rings = 0;
};

enum class OutcomeKind { kConnected, kBusy, kNoAnswer, kSilent };
struct Outcome {
  OutcomeKind kind = OutcomeKind::kConnected;
  SimTime delay = 2 * kSecond;
};

enum class FailMode { kResult, kReply, kNever };
struct Failure {
  FailMode mode = FailMode::kResult;
  std::int32_t error = LINEERR_OPERATIONFAILED;
};

struct LineDevice {
  DeviceConfig config;
  std::shared_ptr<LineAudio> audio;
  HLINE open_handle = 0;
  HLINEAPP app = 0;
  std::uintptr_t instance = 0;
  std::uint32_t num_rings = 1;
  std::uint32_t last_media_mode = 0;
  std::string digits_heard;  // generated or dialled on a connected call
  std::string tones_heard;   // "beep/300", "440+620/1000", ...
  std::string forward_to;
  std::uint32_t forward_rings = 0;
  int forwarded_calls = 0;
  platform::Mutex holder;  // machine-wide: one process holds the line open
};

struct Application {
  LINECALLBACK callback = nullptr;
  platform::HWND window = 0;
  std::deque<LINEMESSAGE> queue;
};

// A call ringing at another extension of a pickup group.
struct GroupOffer {
  std::string group;
  std::string address;
  std::string ani;
};

class Provider {
 public:
  static Provider& Get();

  std::mutex mutex;

  std::map<HLINEAPP, Application> apps;
  HLINEAPP next_app = 1;
  std::vector<LineDevice> lines;
  std::map<HCALL, Call> calls;
  HCALL next_call = 0x10001;
  HLINE next_line = 0x101;
  std::int32_t next_request = 1;

  std::map<std::string, Outcome> outcomes;   // by dialled number
  std::map<std::string, std::string> parked;  // address -> party
  std::vector<GroupOffer> offers;
  std::vector<std::string> transfers;  // "party>destination"
  std::vector<std::string> redirects;
  std::map<std::string, Failure> failures;  // by function name
  WaveNumbers wave;
  // Last, so that it goes first: its thread runs events on everything above.
  SwitchClock clock{mutex};

  // Line devices and their wave devices, read when the first application starts.
  void LoadDevices();
  void UnloadDevices();

  LineDevice* LineByHandle(HLINE line);
  Call* CallByHandle(HCALL call);
  Call& NewCall(std::size_t line, Role role, std::string party);

  // Queues a message for the application that has the line open.
  void Post(std::size_t line, std::uint32_t device, std::uint32_t message, std::uintptr_t p1,
            std::uintptr_t p2, std::uintptr_t p3);
  void PostReply(std::size_t line, std::int32_t id, std::int32_t result);
  // A call's new state; `mode` for DIALTONE, BUSY, SPECIALINFO and DISCONNECTED.
  // `privilege` tells a new call's owner that it owns it.
  void SetState(Call& call, std::uint32_t state, std::uint32_t mode = 0, std::uint32_t privilege = 0);
  // The switch places a call to `number`: it progresses as the number's outcome says.
  void Progress(Call& call, const std::string& number);
  // Drops every call of a line without a message (the line closes).
  void ForgetCalls(std::size_t line);
  // The next failure of a function, taken.
  std::optional<Failure> TakeFailure(const char* function);

 private:
  Provider() = default;
};

// An asynchronous request of a call or line: a failure the far end asked for
// comes first, then validation (a negative result), then the effect, whose result
// the LINE_REPLY carries after the states it caused.
template <class Validate, class Apply>
std::int32_t Request(const char* function, Validate validate, Apply apply) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  const auto failure = p.TakeFailure(function);
  if (failure && failure->mode == FailMode::kResult) return failure->error;
  std::size_t line = 0;
  if (std::int32_t error = validate(p, line); error != 0) return error;
  const std::int32_t id = p.next_request++;
  if (p.next_request <= 0) p.next_request = 1;
  if (!failure) p.PostReply(line, id, apply(p, line));
  else if (failure->mode == FailMode::kReply) p.PostReply(line, id, failure->error);
  return id;
}

// The calls a conference call has joined (the first call and the added parties).
std::uint32_t ConferenceMembers(const Provider& p, HCALL conference);

// A synchronous function's failure the far end asked for, or 0.
std::int32_t SyncFailure(Provider& p, const char* function);

}  // namespace tapisim
