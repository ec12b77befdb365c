// The line-control test fixture.
#include "linectl_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "common/binding/runtime_files.h"
#include "common/log.h"
#include "linectl/qrvlx_ctrl.h"

namespace linectl_test {

namespace {
// One mutex guards both the target pointer and the captured lines, because the sink can be called
// from whatever thread writes debug output while the test reads Lines().
std::mutex g_mutex;
std::vector<std::string>* g_lines = nullptr;
// Each text becomes one entry as given; while no capture is active the pointer is null and the
// text is dropped.
void Sink(const char* text) {
  std::lock_guard lock(g_mutex);
  if (g_lines != nullptr) g_lines->push_back(text);
}
std::vector<std::string> g_captured;
}  // namespace

// The buffer is shared, so a new capture clears whatever an earlier one left, and only one capture
// is meaningful at a time.
LogCapture::LogCapture() {
  std::lock_guard lock(g_mutex);
  g_captured.clear();
  g_lines = &g_captured;
  SetDebugOutputSink(&Sink);
}

// The sink is removed before the pointer is cleared, so any later output is no longer delivered
// here.
LogCapture::~LogCapture() {
  SetDebugOutputSink(nullptr);
  std::lock_guard lock(g_mutex);
  g_lines = nullptr;
}

// Returns a copy taken under the lock, so the caller can search it while logging goes on.
std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(g_mutex);
  return g_captured;
}

platform::Control* PlaceLine(platform::Container& form, const std::string& name, std::int16_t line) {
  platform::Control* c = form.Create(qrvlx::kQrvlxProgID, name);
  EXPECT_NE(c, nullptr);
  if (c == nullptr) return nullptr;
  EXPECT_TRUE(c->SetProperty("ErrorPopup", platform::Variant(false)).has_value());
  if (line != 0) {
    auto assigned = c->SetProperty("PhoneLine", platform::Variant(line));
    EXPECT_TRUE(assigned.has_value()) << assigned.error().description;
  }
  return c;
}

std::string FarEnd(const std::string& command) {
  using FarEndFn = int (*)(const char*, char*, size_t);
  // The library is loaded once per process on the first call and never closed, so the function
  // pointer stays valid; a load failure throws.
  static FarEndFn fn = [] {
    const std::string path = DialAPIRuntimePath("LIBDXXMT.DLL").string();
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    if (lib == nullptr) throw std::runtime_error("cannot load " + path);
    return reinterpret_cast<FarEndFn>(dlsym(lib, "qrvlx_farend_command"));
  }();
  // The zero-filled buffer means that a reply the function leaves empty comes back as an empty
  // string.
  char reply[512] = {};
  fn(command.c_str(), reply, sizeof reply);
  return reply;
}

// QRVLX_TIME_SCALE is overwritten for the whole process and is not put back by the destructor.
Environment::Environment() : prompter(std::make_shared<platform::ui::ScriptedPrompter>()) {
  setenv("QRVLX_TIME_SCALE", "20", 1);
  scope_ = std::make_unique<platform::ui::ScopedPrompter>(prompter);
}

Environment::~Environment() = default;

void EventLog::Attach(qrvlx::app::Form& form) {
  // The entry is the line's name and the event joined by a colon; the event's arguments are
  // ignored.
  form.OnEvent([this](qrvlx::app::Line& line, const std::string& event, std::vector<qrvlx::app::Value>&) {
    events.push_back(line.Name() + ":" + event);
  });
}

// Counts exact matches only, so "Line1:IncomingCall" does not match a "Line2" event.
std::size_t EventLog::Count(const std::string& event) const {
  return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

bool WaitFor(qrvlx::app::Form& form, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return form.RunUntil(done, limit);
}

}  // namespace linectl_test
