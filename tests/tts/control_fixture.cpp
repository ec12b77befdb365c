// The TTS control's test fixture; see control_fixture.h.
#include "tests/tts/control_fixture.h"

#include <algorithm>
#include <fstream>

#include "platform/com/com.h"
#include "platform/kernel/root.h"
#include "speech.h"

// The control library's registration entry point.
extern "C" platform::HRESULT DllRegisterServer();

namespace tts_test {

// COM is set up first and both libraries registered before the prompter is installed. Only then is
// the run-mode form made, so controls placed on it find everything ready.
void ControlTest::SetUp() {
  ASSERT_GE(platform::CoInitialize(nullptr), 0);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), platform::S_OK);
  ASSERT_EQ(DllRegisterServer(), platform::S_OK);
  scope_ = std::make_unique<platform::ui::ScopedPrompter>(prompter_);
  form_ = std::make_unique<platform::Container>(true);
  form_->OnEvent([this](platform::Control&, const std::string&, const platform::EventInfo& event,
                        std::span<platform::Variant> args) {
    // Each event is stored with its first argument as a number. It is 0 when there are no
    // arguments or the first one does not convert.
    events_.emplace_back(event.name, args.empty() ? 0 : args[0].ToLong().value_or(0));
  });
}

// Undoes SetUp in reverse order: the form, and its controls with it, goes while the prompter and
// COM are still up.
void ControlTest::TearDown() {
  form_.reset();
  scope_.reset();
  platform::CoUninitialize();
}

// Uses EXPECT and not ASSERT, so a failure still returns the null pointer; callers check it
// themselves.
platform::Control* ControlTest::PlaceTts(const std::string& name) {
  platform::Control* control = form_->Create(verbsapi::kVerbiskProgID, name);
  EXPECT_NE(control, nullptr);
  return control;
}

// On failure, records a test failure with the error's description and returns an empty Variant, so
// the test can go on.
platform::Variant ControlTest::Call(platform::Control* control, const std::string& method,
                                    std::vector<platform::Variant> args) {
  auto result = control->Call(method, std::move(args));
  EXPECT_TRUE(result.has_value()) << method << ": " << (result ? "" : result.error().description);
  return result ? *result : platform::Variant();
}

// A linear search for the exact name. When none matches, a failure is added and index 0 is
// returned.
std::int32_t ControlTest::EnglishIndex(platform::Control* control) {
  const std::int32_t count = *Call(control, "GetEngineCount").ToLong();
  for (std::int32_t i = 0; i < count; ++i) {
    if (*Call(control, "GetEngineName", {i}).ToString() == "English (Great Britain)") return i;
  }
  ADD_FAILURE() << "no British English voice";
  return 0;
}

// Keeps the order the events were recorded in.
std::vector<std::int32_t> ControlTest::Events(const std::string& name) const {
  std::vector<std::int32_t> values;
  for (const auto& [event, value] : events_) {
    if (event == name) values.push_back(value);
  }
  return values;
}

// Reads the whole log again on each call and drops a trailing \r from CRLF lines. A missing file
// gives an empty vector.
std::vector<std::string> ControlTest::LogLines() const {
  std::ifstream file(platform::MachineRoot() / "qrvlx.log");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::ranges::any_of(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace tts_test
