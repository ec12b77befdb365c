// A test's view of the TAPI runtime: the library loaded by name from the runtime
// folder, its functions bound by name, a machine root with a tapi.ini, the messages
// the callback received, and the far end's commands.
#pragma once

#include <gtest/gtest.h>
#include <tapi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/test_main.h"

namespace tapitest {

// The runtime's functions, bound by name.
struct Tapi {
#define TAPITEST_FN(name) decltype(&::name) name = nullptr;
  TAPITEST_FN(lineInitialize) TAPITEST_FN(lineShutdown) TAPITEST_FN(lineNegotiateAPIVersion)
  TAPITEST_FN(lineNegotiateExtVersion) TAPITEST_FN(lineGetDevCaps) TAPITEST_FN(lineOpen) TAPITEST_FN(lineClose)
  TAPITEST_FN(lineSetStatusMessages) TAPITEST_FN(lineGetID) TAPITEST_FN(lineGetNumRings)
  TAPITEST_FN(lineSetNumRings) TAPITEST_FN(lineGetCallInfo) TAPITEST_FN(lineMakeCall) TAPITEST_FN(lineDial)
  TAPITEST_FN(lineAnswer) TAPITEST_FN(lineDrop) TAPITEST_FN(lineHold) TAPITEST_FN(lineUnhold)
  TAPITEST_FN(lineSwapHold) TAPITEST_FN(linePark) TAPITEST_FN(lineUnpark) TAPITEST_FN(lineBlindTransfer)
  TAPITEST_FN(lineSetupTransfer) TAPITEST_FN(lineCompleteTransfer) TAPITEST_FN(lineForward)
  TAPITEST_FN(lineSecureCall) TAPITEST_FN(linePickup) TAPITEST_FN(lineRedirect) TAPITEST_FN(lineSetupConference)
  TAPITEST_FN(linePrepareAddToConference) TAPITEST_FN(lineAddToConference) TAPITEST_FN(lineMonitorDigits)
  TAPITEST_FN(lineGenerateDigits) TAPITEST_FN(lineGenerateTone) TAPITEST_FN(lineDeallocateCall)
#undef TAPITEST_FN
  int (*farend)(const char*, char*, size_t) = nullptr;
};

// Loads the runtime once per process (it stays loaded, as the product's does).
const Tapi& Runtime();

// Two lines that answer everything; tests write their own where they need more.
inline constexpr const char* kTwoLines =
    "[Line1]\nName=Sim line 1\nProviderInfo=Quorvel simulator\nSwitchInfo=Sim switch\nAddress=2001\n"
    "MediaModes=0x1C\nOpenMediaModes=0x0C\n"
    "[Line2]\nName=Sim line 2\nAddress=2002\nWaveClasses=wave\nIdSize=3\nToneGeneration=no\n";

struct Message {
  std::uint32_t device;
  std::uint32_t id;
  std::uintptr_t instance, p1, p2, p3;
};

class TapiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes <root>/windows/tapi.ini, initialises and opens line `device` (0-based).
  void Start(const char* ini = kTwoLines, bool open = true, std::uint32_t media = LINEMEDIAMODE_INTERACTIVEVOICE);
  // A far-end command's reply.
  std::string FarEnd(const std::string& command);
  // Dispatches this thread's messages until `done` holds (false if it never did
  // within a generous real-time guard, which only keeps a broken test from hanging).
  bool PumpUntil(const std::function<bool()>& done);
  // Waits for the reply to request `id`; its result.
  std::int32_t Reply(std::int32_t id);
  // Waits for a call state of the call; true when it came.
  bool WaitState(HCALL call, std::uint32_t state);
  // The call states the call has been reported in, in order.
  std::vector<std::uint32_t> StatesOf(HCALL call) const;
  // The first offered call (waits for it).
  HCALL Offered();

  const Tapi& t = Runtime();
  testing_support::TempRoot root_;
  testing_support::ScopedEnv scale_{"QRVLX_TIME_SCALE", std::string("1000")};
  HLINEAPP app_ = 0;
  std::uint32_t devices_ = 0;
  HLINE line_ = 0;
};

// Every message the callback got, in order (the test thread's only).
std::vector<Message>& Received();

}  // namespace tapitest
