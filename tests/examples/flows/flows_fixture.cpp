// The fixture of the example call-flow tests.
#include "flows_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace flows_test {
namespace {

// The simulated board runtime, loaded by this test before the form loads it: the
// same library, so its far end is the form's.
void* Runtime() {
  // The handle is made once per process, on the first call, by a static initialised from a lambda;
  // if the library cannot be loaded, that first call throws.
  static void* lib = [] {
    const auto path = std::filesystem::path(std::getenv("QRVLX_BIN_DIR")) / ".." / "lib" / "qrvlx" / "libdxxmt.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) throw std::runtime_error("cannot load " + path.string());
    return handle;
  }();
  return lib;
}

}  // namespace

std::string FarEnd(const std::string& command) {
  using Command = int (*)(const char*, char*, size_t);
  // The symbol is looked up only once. The reply buffer starts all zeros, so a reply that leaves
  // it untouched reads back as an empty string.
  static auto run = reinterpret_cast<Command>(dlsym(Runtime(), "qrvlx_farend_command"));
  char reply[512] = {};
  run(command.c_str(), reply, sizeof reply);
  return reply;
}

std::string Status(int line, const std::string& field) {
  // Splits the reply at whitespace and returns the rest of the first word that starts with
  // "field=". For example, field "captures" in "OK hook=on captures=3" gives "3". The result is
  // empty when no word matches.
  std::istringstream status(FarEnd("STATUS " + std::to_string(line)));
  std::string word;
  while (status >> word) {
    if (word.starts_with(field + "=")) return word.substr(field.size() + 1);
  }
  return {};
}

void FlowTest::SetUp() {
  // Both replies are checked before the form is made, so each test's form starts against a freshly
  // reset far end; a failed ASSERT returns from SetUp at once.
  ASSERT_EQ(FarEnd("RESET"), "OK");
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  form_ = std::make_unique<qrvlx::app::Form>(true);
  // Every event of every line is kept as (line name, event) in events_, which Answer searches.
  form_->OnEvent([this](qrvlx::app::Line& line, const std::string& event, std::vector<qrvlx::app::Value>&) {
    events_.emplace_back(line.Name(), event);
  });
}

// The form is released here, before the fixture's members such as dir_ are destroyed.
void FlowTest::TearDown() { form_.reset(); }

qrvlx::app::Line& FlowTest::Place(const std::string& name, std::int16_t number) {
  qrvlx::app::Line* line = form_->AddLine(name);
  EXPECT_NE(line, nullptr);
  EXPECT_TRUE(line->Set("ErrorPopup", false).has_value());
  auto assigned = line->SetPhoneLine(number);
  EXPECT_TRUE(assigned.has_value()) << assigned.error().description;
  return *line;
}

void FlowTest::Answer(qrvlx::app::Line& line, int number) {
  const std::pair<std::string, std::string> ring{line.Name(), "IncomingCall"};
  // The line's earlier IncomingCall entries are erased first, so an event left over from a
  // previous call cannot satisfy the wait below.
  std::erase(events_, ring);
  ASSERT_EQ(FarEnd("RING " + std::to_string(number) + " rings=1"), "OK");
  ASSERT_TRUE(form_->RunUntil([&] { return std::ranges::find(events_, ring) != events_.end(); },
                              std::chrono::seconds(30)));
  auto off = line.OffHook();
  ASSERT_TRUE(off.has_value()) << off.error().description;
}

std::string FlowTest::Prompt(const std::string& name, double seconds) {
  // At 4000 bytes a second, 1.5 seconds gives 6000 bytes. Each byte is (i * 7 + seed) & 0xFF, and
  // the seed comes from the name's hash, so prompts with different names get different bytes.
  Bytes data(static_cast<std::size_t>(seconds * 4000));
  const unsigned seed = static_cast<unsigned>(std::hash<std::string>{}(name));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
  const auto path = dir_.path() / (name + ".vox");
  testing_support::Write(path, data);
  return path.string();
}

int FlowTest::Captures(int line) {
  const std::string n = Status(line, "captures");
  // A STATUS reply without a captures word counts as 0 captures.
  return n.empty() ? 0 : std::stoi(n);
}

bool FlowTest::LastHeard(int line, const std::string& prompt) {
  char name[32];
  // The newest capture is named after the capture count in four digits, so 3 gives
  // "/0003-play.wav" under the line's dir. Only that file's data chunk is compared with the
  // prompt's raw bytes.
  std::snprintf(name, sizeof name, "/%04d-play.wav", Captures(line));
  return testing_support::DataChunk(testing_support::Read(Status(line, "dir") + name)) == testing_support::Read(prompt);
}

}  // namespace flows_test
