// Loading the runtime and driving it from a test.
#include "tests/runtimes/tapi/tapi_fixture.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kernel/root.h"
#include "platform/window/window.h"

namespace tapitest {
namespace {

// Every callback message in arrival order, shared by all tests of the process; SetUp and TearDown
// empty it.
std::vector<Message> received;

void Callback(std::uint32_t device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t p1,
              std::uintptr_t p2, std::uintptr_t p3) {
  received.push_back({device, message, instance, p1, p2, p3});
}

// Without QRVLX_BIN_DIR the library is looked for relative to the working directory.
std::filesystem::path RuntimePath() {
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  return std::filesystem::path(bin != nullptr ? bin : ".") / ".." / "lib" / "qrvlx" / "libtapi32.so";
}

template <class F>
void Bind(void* library, F& function, const char* name) {
  // A symbol the library lacks leaves the pointer null and records a failure instead of stopping
  // the loading.
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) ADD_FAILURE() << "no " << name << " in the runtime";
}

}  // namespace

std::vector<Message>& Received() { return received; }

// Loaded once, on first use, as a function-local static; when dlopen fails every pointer stays
// null and SetUp's check stops each test.
const Tapi& Runtime() {
  static const Tapi tapi = [] {
    Tapi t;
    void* library = dlopen(RuntimePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      ADD_FAILURE() << "cannot load " << RuntimePath() << ": " << dlerror();
      return t;
    }
// #name turns the member name into the exported symbol name.
#define TAPITEST_BIND(name) Bind(library, t.name, #name);
    TAPITEST_BIND(lineInitialize) TAPITEST_BIND(lineShutdown) TAPITEST_BIND(lineNegotiateAPIVersion)
    TAPITEST_BIND(lineNegotiateExtVersion) TAPITEST_BIND(lineGetDevCaps) TAPITEST_BIND(lineOpen)
    TAPITEST_BIND(lineClose) TAPITEST_BIND(lineSetStatusMessages) TAPITEST_BIND(lineGetID)
    TAPITEST_BIND(lineGetNumRings) TAPITEST_BIND(lineSetNumRings) TAPITEST_BIND(lineGetCallInfo)
    TAPITEST_BIND(lineMakeCall) TAPITEST_BIND(lineDial) TAPITEST_BIND(lineAnswer) TAPITEST_BIND(lineDrop)
    TAPITEST_BIND(lineHold) TAPITEST_BIND(lineUnhold) TAPITEST_BIND(lineSwapHold) TAPITEST_BIND(linePark)
    TAPITEST_BIND(lineUnpark) TAPITEST_BIND(lineBlindTransfer) TAPITEST_BIND(lineSetupTransfer)
    TAPITEST_BIND(lineCompleteTransfer) TAPITEST_BIND(lineForward) TAPITEST_BIND(lineSecureCall)
    TAPITEST_BIND(linePickup) TAPITEST_BIND(lineRedirect) TAPITEST_BIND(lineSetupConference)
    TAPITEST_BIND(linePrepareAddToConference) TAPITEST_BIND(lineAddToConference)
    TAPITEST_BIND(lineMonitorDigits) TAPITEST_BIND(lineGenerateDigits) TAPITEST_BIND(lineGenerateTone)
    TAPITEST_BIND(lineDeallocateCall)
#undef TAPITEST_BIND
    Bind(library, t.farend, "qrvlx_tapi_farend_command");
    return t;
  }();
  return tapi;
}

void TapiTest::SetUp() {
  // Stops the test when the runtime could not be loaded.
  ASSERT_NE(t.lineInitialize, nullptr);
  received.clear();
}

void TapiTest::TearDown() {
  // Only an application that Start initialized is shut down.
  if (app_ != 0) {
    EXPECT_EQ(t.lineShutdown(app_), 0);
  }
  // What the runtime still posts to the destroyed window is dropped with it.
  received.clear();
}

void TapiTest::Start(const char* ini, bool open, std::uint32_t media) {
  // With nullptr, any tapi.ini already in the Windows directory is used as it is.
  if (ini != nullptr) std::ofstream(platform::WindowsDirectory() / "tapi.ini") << ini;
  ASSERT_EQ(t.lineInitialize(&app_, nullptr, Callback, "test", &devices_), 0);
  // The far end answers SCALE by echoing the value it now uses.
  ASSERT_EQ(FarEnd("SCALE 1000"), "OK 1000");
  if (open) {
    // Instance 7 is what the callback reports for messages of this line.
    ASSERT_EQ(t.lineOpen(app_, 0, &line_, 0x20002, 0, 7, LINECALLPRIVILEGE_OWNER, media, nullptr), 0);
  }
}

std::string TapiTest::FarEnd(const std::string& command) {
  char reply[2048];
  // The reply is written into a 2048-byte buffer and read back up to its NUL.
  t.farend(command.c_str(), reply, sizeof reply);
  return reply;
}

bool TapiTest::PumpUntil(const std::function<bool()>& done) {
  // Gives up after 30 seconds; only a satisfied condition counts as success.
  return platform::PumpMessagesUntil(done, std::chrono::seconds(30)) == platform::PumpResult::kDone;
}

std::int32_t TapiTest::Reply(std::int32_t id) {
  // Only a positive value is a request id; an error returned directly fails here.
  EXPECT_GT(id, 0);
  std::optional<std::int32_t> result;
  PumpUntil([&] {
    for (const Message& m : received)
      if (m.id == LINE_REPLY && static_cast<std::int32_t>(m.p1) == id) result = static_cast<std::int32_t>(m.p2);
    return result.has_value();
  });
  EXPECT_TRUE(result.has_value()) << "no reply to request " << id;
  // On timeout 1 is returned, which never equals 0 or a negative LINEERR code, so the caller's
  // check fails too.
  return result.value_or(1);
}

// States of `call` in arrival order, repeats included.
std::vector<std::uint32_t> TapiTest::StatesOf(HCALL call) const {
  std::vector<std::uint32_t> states;
  for (const Message& m : received)
    if (m.id == LINE_CALLSTATE && m.device == call) states.push_back(static_cast<std::uint32_t>(m.p1));
  return states;
}

bool TapiTest::WaitState(HCALL call, std::uint32_t state) {
  // True once the state appears anywhere in the call's history, not only as its latest state.
  return PumpUntil([&] {
    for (std::uint32_t s : StatesOf(call))
      if (s == state) return true;
    return false;
  });
}

HCALL TapiTest::Offered() {
  HCALL call = 0;
  // The latest OFFERING call in the whole history wins; 0 on timeout.
  PumpUntil([&] {
    for (const Message& m : received)
      if (m.id == LINE_CALLSTATE && m.p1 == LINECALLSTATE_OFFERING) call = m.device;
    return call != 0;
  });
  return call;
}

}  // namespace tapitest
