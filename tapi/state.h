// The TAPI line state of the process (private to the back end). A process serves at
// most one TAPI line at a time; everything here exists once. All of it is used on
// the thread that initialised TAPI: TAPI's messages reach LineCallBack there while
// that thread dispatches window messages, so no locks are needed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "channels/line_owner.h"
#include "common/named_mutex.h"
#include "tapi/tapi_api.h"

namespace qrvlx {
struct ScChan;
}

namespace qrvlx::tapi {

inline constexpr std::size_t kVariableBlockSize = 4096;
inline constexpr std::size_t kMaxBufferedDigits = 63;
inline constexpr std::size_t kMaxStopDigits = 32;
inline constexpr int kMaxConferenceCalls = 20;

// A zeroed 4096-byte block for a variable-size TAPI structure, its total size set.
class VariableBlock {
 public:
  VariableBlock();
  template <typename T>
  T* As() {
    return reinterpret_cast<T*>(bytes_.get());
  }
  const char* Text(std::uint32_t offset) const { return reinterpret_cast<const char*>(bytes_.get()) + offset; }

 private:
  std::unique_ptr<std::uint64_t[]> bytes_;  // 8-byte aligned for any structure
};

struct TapiState {
  HLINEAPP hLineApp = 0;
  std::uint16_t NrDevs = 0;
  std::unique_ptr<VariableBlock> CallParams;  // used by every lineMakeCall
  HLINE hLine = 0;
  std::int32_t Device = -1;      // TAPI device number of the open line
  int AssignedLine = 0;          // internal TAPI line number, 0 = none
  LineOwner* Owner = nullptr;    // the control that assigned the line
  std::int32_t WaveIn = -1;
  std::int32_t WaveOut = -1;
  bool MonitorDigits = false;
  HCALL hCall = 0;               // offered, not yet answered
  HCALL CurrhCall = 0;           // the call the line works on
  HCALL HeldCall = 0;
  std::array<HCALL, kMaxConferenceCalls> ConfCalls{};  // 0: the conference call; 1..count: parties
  int ConfCount = 0;
  std::uint32_t SeenStates = 0;
  std::int32_t PendingRequest = -1;
  std::int32_t ReplyResult = 0;
  bool GeneratePending = false;
  bool Abort = false;
  bool Exiting = false;
  std::string DigitBuffer;       // at most 63 digits
  long long LastDigitMs = 0;     // line clock
  std::string StopDigits;        // at most 32
  std::string DigitResult;
  // The caller data handed to the owner (its ANI, DNIS and CallerName properties).
  std::string Ani;
  std::string Dnis;
  std::string CallerName;
  std::unique_ptr<NamedMutex> LineMutex;  // "Quorvel TAPI%d Mutex" while assigned
};

TapiState& Tapi();

// The TAPI record (MaxScChannels + 1) of the channel table, or nullptr.
ScChan* TapiRecord();

// A record's log level for the owner (0 without one).
int OwnerLogLevel();

// The call parameter fields the numeric parameters address.
LINECALLPARAMS* CallParams();

}  // namespace qrvlx::tapi
