// The TAPI line fixture.
#include "tapi_line_fixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "channels/voice_clock.h"
#include "common/binding/runtime_files.h"
#include "platform/kernel/root.h"
#include "tapi/tapi_api.h"

namespace tapi_test {

namespace {

// Reads the simulator's clock through the far end; a reply that does not start with "OK " counts
// as 0 ms.
long long FarEndNowMs() {
  const std::string reply = FarEnd("NOW");
  return reply.rfind("OK ", 0) == 0 ? std::stoll(reply.substr(3)) : 0;
}

}  // namespace

std::string FarEnd(const std::string& command) {
  using FarEndFn = int (*)(const char*, char*, size_t);
  // Resolved once per process: the provider library is loaded by its runtime path with every
  // symbol bound now, and a library that cannot be loaded throws instead of failing later.
  static FarEndFn fn = [] {
    const std::string path = DialAPIRuntimePath("TAPI32.DLL").string();
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    if (lib == nullptr) throw std::runtime_error("cannot load " + path);
    return reinterpret_cast<FarEndFn>(dlsym(lib, "qrvlx_tapi_farend_command"));
  }();
  // The reply buffer starts zeroed, so whatever the command writes comes back as a string ending
  // at its first NUL.
  char reply[2048] = {};
  fn(command.c_str(), reply, sizeof reply);
  return reply;
}

// The binding is reset so each test loads the provider afresh, and events are attached before any
// line exists so none is missed.
void TapiLineTest::SetUp() {
  setenv("QRVLX_TIME_SCALE", "1000", 1);
  qrvlx::tapi::ResetBinding();
  events_.Attach(form_);
}

// Line1 is removed only when Start placed it; the voice clock is cleared so no later test reads
// the far end's time.
void TapiLineTest::TearDown() {
  if (line_ != nullptr) form_.Remove("Line1");
  qrvlx::SetVoiceClock(nullptr);
  std::filesystem::remove(platform::WindowsDirectory() / "tapi.ini");
}

void TapiLineTest::Start(const char* ini) {
  // tapi.ini must exist before the control is added, because the devices are read at its start-up.
  std::ofstream(platform::WindowsDirectory() / "tapi.ini") << ini;
  line_ = form_.AddLine("Line1");
  ASSERT_NE(line_, nullptr);
  ASSERT_TRUE(line_->Set("ErrorPopup", false).has_value());
  ASSERT_EQ(FarEnd("SCALE 1000"), "OK 1000");
  // The clock follows the far end only after the scale is set, so the line's timing and the
  // simulator's run at the same rate.
  qrvlx::SetVoiceClock(&FarEndNowMs);
  const auto first = line_->GetPhonelineInfo(7);
  ASSERT_TRUE(first.has_value());
  first_ = static_cast<std::int16_t>(*first);
  const auto assigned = line_->SetPhoneLine(first_);
  ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
}

// Counts add up over the whole test, so callers pass the count they expect in total, for example
// before + 1.
bool TapiLineTest::WaitForEvent(const std::string& event, std::size_t count) {
  return linectl_test::WaitFor(form_, [&] { return events_.Count("Line1:" + event) >= count; });
}

int TapiLineTest::Run(const std::string& method, std::vector<qrvlx::app::Value> args, std::string* text,
                      qrvlx::app::Value* result) {
  auto r = line_->Call(method, std::move(args));
  if (r) {
    if (result != nullptr) *result = *r;
    return 0;
  }
  // The text is filled only on failure; on success only *result changes, and only when it is
  // given.
  if (text != nullptr) *text = r.error().description;
  return r.error().number;
}

void TapiLineTest::Answer(const std::string& ani) {
  // The count is taken before ringing so an earlier call's IncomingCall cannot satisfy the wait.
  const std::size_t before = events_.Count("Line1:IncomingCall");
  ASSERT_EQ(FarEnd("RING 1 ani=" + ani + " dnis=2001 name=Bob"), "OK");
  ASSERT_TRUE(WaitForEvent("IncomingCall", before + 1));
  ASSERT_EQ(Run("OffHook"), 0);
}

bool TapiLineTest::StatusHas(const std::string& text) {
  const std::string status = FarEnd("STATUS 1");
  if (status.find(text) != std::string::npos) return true;
  // The failure is recorded without stopping the test, and the message quotes the whole status for
  // comparison.
  ADD_FAILURE() << "\"" << text << "\" not in " << status;
  return false;
}

}  // namespace tapi_test
