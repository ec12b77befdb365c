// The engine layer's test fixture; see layer_fixture.h.
#include "tests/tts/layer_fixture.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/com/com.h"
#include "platform/window/window.h"
#include "speech.h"

namespace tts_test {

namespace {

// CaptureTrace and Traces() both take this lock, so a line appended through the layer's trace
// output never overlaps the copy a test reads.
std::mutex g_trace_lock;
// Trace lines since the last SetUp cleared them; one list shared by every fixture instance in the
// process.
std::vector<std::string> g_traces;

// Installed as the layer's trace output in SetUp; copies each line into g_traces under the lock.
void CaptureTrace(const char* text) {
  std::lock_guard lock(g_trace_lock);
  g_traces.emplace_back(text);
}

}  // namespace

// Filters the events in arrival order, so events word 0, complete 0, word 6 give Values("word") =
// {0, 6}.
std::vector<long> Notifications::Values(const std::string& kind) const {
  std::vector<long> values;
  for (const Event& e : events) {
    if (e.kind == kind) values.push_back(e.value);
  }
  return values;
}

int Notifications::Count(const std::string& kind) const { return static_cast<int>(Values(kind).size()); }

// Each callback casts the user pointer passed to TTSSpeak back to its Notifications and appends an
// event of its own kind; the handle argument is ignored.
void Notifications::Word(int, long value, void* user) { static_cast<Notifications*>(user)->events.push_back({"word", value}); }
void Notifications::BookMark(int, long value, void* user) {
  static_cast<Notifications*>(user)->events.push_back({"bookmark", value});
}
void Notifications::Complete(int, long value, void* user) {
  static_cast<Notifications*>(user)->events.push_back({"complete", value});
}
void Notifications::Attribute(int, long value, void* user) {
  static_cast<Notifications*>(user)->events.push_back({"attribute", value});
}

void LayerTest::SetUp() {
  // S_FALSE when a test's own TTSInit left COM initialised on this thread.
  ASSERT_GE(platform::CoInitialize(nullptr), 0);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), platform::S_OK);
  {
    // The old lines are cleared before the trace output is redirected, so Traces() holds only this
    // test's lines.
    std::lock_guard lock(g_trace_lock);
    g_traces.clear();
  }
  TTSSetTraceOutput(&CaptureTrace, false);
  SetLog(1);
  ASSERT_EQ(TTSInit(), 0) << TTSErrorName(-1);
}

// TTSExit runs before the trace output is removed and before COM is uninitialised, so lines
// written while the layer shuts down are still captured.
void LayerTest::TearDown() {
  EXPECT_EQ(TTSExit(), 0);
  TTSSetTraceOutput(nullptr, false);
  platform::CoUninitialize();
}

// Returns the first engine index whose name matches exactly; when none matches, the test is failed
// and 0 is returned.
int LayerTest::EnglishIndex() {
  int count = 0;
  EXPECT_EQ(TTSGetEngineCount(&count), 0);
  for (int i = 0; i < count; ++i) {
    char name[128];
    EXPECT_EQ(TTSGetEngineName(name, sizeof name, i), 0);
    if (std::string(name) == "English (Great Britain)") return i;
  }
  ADD_FAILURE() << "no British English voice";
  return 0;
}

void LayerTest::WaitForCompletes(Notifications& seen, int completes) {
  const auto result = platform::PumpMessagesUntil([&] { return seen.Count("complete") >= completes; },
                                                  std::chrono::minutes(1));
  ASSERT_EQ(result, platform::PumpResult::kDone) << "the speech never completed";
}

// Completions are counted before speaking, so a reused Notifications that already holds 1
// completion waits for 2; a refused call (non-zero result) returns at once without pumping.
int LayerTest::SpeakAndWait(int handle, const std::string& text, Notifications& seen, int start, int tagged) {
  const int completes = seen.Count("complete");
  const int result = TTSSpeak(handle, text.c_str(), static_cast<int>(text.size()), start, tagged,
                              &Notifications::Attribute, &Notifications::BookMark, &Notifications::Complete,
                              &Notifications::Word, &seen);
  if (result == 0) WaitForCompletes(seen, completes + 1);
  return result;
}

// Returns a copy taken under the lock.
std::vector<std::string> LayerTest::Traces() const {
  std::lock_guard lock(g_trace_lock);
  return g_traces;
}

}  // namespace tts_test
