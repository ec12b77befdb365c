// The fixture of the voice-method tests.
#include "voice_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "common/binding/runtime_files.h"
#include "channels/voice_clock.h"
#include "linectl/voice_actions.h"

namespace voice_test {

namespace {

// Loads the runtime library on first use through a static local, so initialisation runs once. It
// throws if the library cannot be loaded, and the handle is kept open for the rest of the process.
void* Runtime() {
  static void* lib = [] {
    const std::string path = DialAPIRuntimePath("LIBDXXMT.DLL").string();
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) throw std::runtime_error("cannot load " + path);
    return handle;
  }();
  return lib;
}

template <class Fn>
Fn Entry(const char* name) {
  return reinterpret_cast<Fn>(dlsym(Runtime(), name));
}

// Sends "STATUS 1", splits the reply on whitespace and returns the text after "field=" in the
// first word that starts with it; for example, a word "captures=3" gives "3". If no word matches,
// the result is empty.
std::string StatusField(const std::string& field) {
  std::istringstream status(FarEnd("STATUS 1"));
  std::string word;
  while (status >> word)
    if (word.rfind(field + "=", 0) == 0) return word.substr(field.size() + 1);
  return {};
}

}  // namespace

// The entry point is looked up once. The reply is written into a zeroed 512-byte buffer whose size
// is passed along, so a longer reply is limited to the buffer.
std::string FarEnd(const std::string& command) {
  static auto fn = Entry<int (*)(const char*, char*, size_t)>("qrvlx_farend_command");
  char reply[512] = {};
  fn(command.c_str(), reply, sizeof reply);
  return reply;
}

long long FarEndNowMs() {
  static auto fn = Entry<long long (*)()>("qrvlx_farend_now_ms");
  return fn();
}

// Byte i is (i * seed + 3) & 0xFF; with seed 7 the bytes begin 3, 10, 17. Different seeds give
// different content, so two files in one play can be told apart.
Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * seed + 3) & 0xFF);
  return b;
}

// Resets the far end and sets its scale before the form exists, and installs the clock before the
// form is created, so the line starts against a fresh far end.
void VoiceLine::SetUp() {
  ASSERT_EQ(FarEnd("RESET"), "OK");
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  // Controlled play measures its segments on the simulated clock of the lines.
  qrvlx::SetVoiceClock(&FarEndNowMs);
  form_ = std::make_unique<qrvlx::app::Form>(true);
  form_->OnEvent([this](qrvlx::app::Line&, const std::string& event, std::vector<Value>&) { events_.push_back(event); });
  line_ = form_->AddLine("Line1");
  ASSERT_NE(line_, nullptr);
  ASSERT_TRUE(line_->Set("ErrorPopup", false).has_value());
  auto assigned = line_->SetPhoneLine(1);
  ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
}

// Undoes SetUp in reverse order: the form goes first, so nothing uses the clock after it is
// removed.
void VoiceLine::TearDown() {
  form_.reset();
  qrvlx::SetVoiceClock(nullptr);
}

// Waits for IncomingCall for up to 20 seconds before going off hook.
void VoiceLine::Answer() {
  ASSERT_EQ(FarEnd("RING 1 rings=1"), "OK");
  ASSERT_TRUE(form_->RunUntil(
      [this] { return std::find(events_.begin(), events_.end(), "IncomingCall") != events_.end(); },
      std::chrono::seconds(20)));
  auto off = line_->OffHook();
  ASSERT_TRUE(off.has_value()) << off.error().description;
}

int VoiceLine::CallMethod(const std::string& method, std::vector<Value> args, Value* result, std::string* errorText) {
  auto r = line_->Call(method, std::move(args));
  if (!r) {
    if (errorText != nullptr) *errorText = r.error().description;
    return r.error().number;
  }
  if (result != nullptr) *result = *r;
  return 0;
}

// If the STATUS reply has no captures field, the count is 0.
int VoiceLine::Captures() {
  const std::string n = StatusField("captures");
  return n.empty() ? 0 : std::stoi(n);
}

// For n = 1 the file is "/0001-play.wav" under the capture directory the far end reports.
Bytes VoiceLine::CaptureHeader(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/%04d-play.wav", n);
  return Read(StatusField("dir") + name);
}

Bytes VoiceLine::Capture(int n) { return DataChunk(CaptureHeader(n)); }

Bytes VoiceLine::CaptureFile(const std::string& name) { return Read(StatusField("dir") + "/" + name); }

std::string VoiceLine::CaptureLog() {
  std::ifstream in(StatusField("dir") + "/capture.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace voice_test
