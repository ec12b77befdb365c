// The audio destination's test fixture; see destination_fixture.h.
#include "tests/ttsdest/destination_fixture.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "common/binding/runtime_files.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/root.h"
#include "platform/window/window.h"
#include "tests/support/capture.h"
#include "ttsdest/ttsdest.h"

namespace ttsdest_test {

// The same sink pointer answers IUnknown and the notify-sink interface, adding a reference; any
// other interface gets null and E_NOINTERFACE, as COM requires.
HRESULT RecordingSink::QueryInterface(REFIID iid, void** object) {
  if (iid == platform::IID_IUnknown || iid == IID_IAudioDestNotifySink) {
    *object = static_cast<IAudioDestNotifySink*>(this);
    AddRef();
    return platform::S_OK;
  }
  *object = nullptr;
  return platform::E_NOINTERFACE;
}

// Each callback only counts or records under mutex_, and the getters take the same lock, so values
// the test reads are consistent whichever thread made the callback.
HRESULT RecordingSink::AudioStop(WORD) {
  std::lock_guard lock(mutex_);
  ++stops_;
  return platform::S_OK;
}
HRESULT RecordingSink::AudioStart() {
  std::lock_guard lock(mutex_);
  ++starts_;
  return platform::S_OK;
}
HRESULT RecordingSink::FreeSpace(DWORD, BOOL) {
  std::lock_guard lock(mutex_);
  ++free_space_;
  return platform::S_OK;
}
// Marks are kept in arrival order, with the flushed flag turned into a bool.
HRESULT RecordingSink::BookMark(DWORD mark_id, BOOL flushed) {
  std::lock_guard lock(mutex_);
  marks_.push_back({mark_id, flushed != 0});
  return platform::S_OK;
}
int RecordingSink::starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}
int RecordingSink::stops() const {
  std::lock_guard lock(mutex_);
  return stops_;
}
int RecordingSink::free_space_reports() const {
  std::lock_guard lock(mutex_);
  return free_space_;
}
std::vector<RecordingSink::Mark> RecordingSink::marks() const {
  std::lock_guard lock(mutex_);
  return marks_;
}

namespace {

// Loads the board runtime once per process on first use and never closes it; a failed load throws,
// so no far-end command runs without it.
void* Runtime() {
  static void* lib = [] {
    const std::string path = DialAPIRuntimePath("LIBDXXMT.DLL").string();
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) throw std::runtime_error("cannot load " + path);
    return handle;
  }();
  return lib;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The symbol is looked up once; replies are cut to 1023 characters plus the terminator.
std::string FarEnd(const std::string& command) {
  using Fn = int (*)(const char*, char*, size_t);
  static auto fn = reinterpret_cast<Fn>(dlsym(Runtime(), "qrvlx_farend_command"));
  char reply[1024] = {};
  fn(command.c_str(), reply, sizeof reply);
  return reply;
}

// The STATUS reply is whitespace-separated key=value words; for "dir=/tmp/x captures=3", field
// "captures" gives "3". rfind at position 0 is a prefix test, and an absent field gives an empty
// string.
std::string StatusField(int line, const std::string& field) {
  std::istringstream status(FarEnd("STATUS " + std::to_string(line)));
  std::string word;
  while (status >> word)
    if (word.rfind(field + "=", 0) == 0) return word.substr(field.size() + 1);
  return {};
}

// The newest capture is named from the captures count, so 3 gives "0003-play.wav". The format
// comes from capture.log lines read as time, kind, file and format, and the last matching line
// wins.
std::vector<std::uint8_t> LatestPlay(int line, std::string* format) {
  const std::string dir = StatusField(line, "dir");
  const int n = std::stoi(StatusField(line, "captures"));
  char name[32];
  std::snprintf(name, sizeof name, "%04d-play.wav", n);
  if (format != nullptr) {
    std::ifstream log(dir + "/capture.log");
    std::string text;
    while (std::getline(log, text)) {
      std::istringstream words(text);
      std::string ms, kind, file, fmt;
      words >> ms >> kind >> file >> fmt;
      if (kind == "play" && file == name) *format = fmt;
    }
  }
  const std::vector<std::uint8_t> wave = ReadFile(dir + "/" + name);
  // The capture's header ends with the "data" chunk's size; the bytes heard follow.
  for (std::size_t at = 12; at + 8 <= wave.size(); ++at) {
    if (std::string(wave.begin() + static_cast<long>(at), wave.begin() + static_cast<long>(at) + 4) == "data")
      return std::vector<std::uint8_t>(wave.begin() + static_cast<long>(at) + 8, wave.end());
  }
  return {};
}

std::vector<std::uint8_t> LongestPlay(int line, std::string* format) {
  return testing_support::LongestCapturedPlay(StatusField(line, "dir"), format);
}

// Mono PCM, format tag 1; for 8000 Hz and 16 bits, block align is 2 and the average rate is 16000
// bytes per second.
WaveFormat Pcm(DWORD rate, WORD bits) {
  WaveFormat f{};
  f.wFormatTag = 1;
  f.nChannels = 1;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// The board set is written to dialogic.ini, or the file is removed when it is empty, before the
// far end is reset and scaled. The class key is deleted so values set by an earlier test do not
// carry over, and its result is ignored because the key may not exist.
void DestinationTest::SetUp() {
  const std::string boards = BoardSet();
  const auto ini = platform::WindowsDirectory() / "dialogic.ini";
  if (boards.empty()) {
    std::filesystem::remove(ini);
  } else {
    std::ofstream(ini) << boards;
  }
  ASSERT_EQ(FarEnd("RESET"), "OK");
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  (void)platform::registry::DeleteTree(ttsdest::kAudioDestClassKey);
  ASSERT_EQ(platform::CoInitialize(nullptr), platform::S_OK);
  ASSERT_EQ(platform::RegisterServerLibrary(TTSDEST_LIBRARY_PATH), platform::S_OK);
}

// COM is released and the ini removed, so the next test's SetUp starts without this test's board
// set.
void DestinationTest::TearDown() {
  platform::CoUninitialize();
  std::filesystem::remove(platform::WindowsDirectory() / "dialogic.ini");
}

HRESULT DestinationTest::Create(ComPtr<IAudioMultiMediaDevice>* device) {
  return platform::CoCreateInstance(ttsdest::CLSID_KorrinAudioDest, nullptr, platform::CLSCTX_INPROC_SERVER,
                                    IID_IAudioMultiMediaDevice, device->PutVoid());
}

// Sets the channel, fetches IAudio and IAudioDest, sets the format, and attaches a fresh
// RecordingSink. It uses EXPECT, so a failure leaves a partly filled Dest; it returns early only
// when creation gave no device.
DestinationTest::Dest DestinationTest::Negotiated(DWORD channel, const WaveFormat& format) {
  Dest d;
  EXPECT_EQ(Create(&d.device), platform::S_OK);
  if (!d.device) return d;
  EXPECT_EQ(d.device->DeviceNumSet(channel), platform::S_OK);
  EXPECT_EQ(d.device->QueryInterface(IID_IAudio, d.audio.PutVoid()), platform::S_OK);
  EXPECT_EQ(d.device->QueryInterface(IID_IAudioDest, d.dest.PutVoid()), platform::S_OK);
  WaveFormat f = format;
  EXPECT_EQ(d.audio->WaveFormatSet(SDATA{&f, sizeof f}), platform::S_OK);
  // Attach takes over the reference that new created, without adding a second one.
  d.sink = ComPtr<RecordingSink>::Attach(new RecordingSink);
  EXPECT_EQ(d.audio->PassNotify(static_cast<IAudioDestNotifySink*>(d.sink.Get()), IID_IAudioDestNotifySink),
            platform::S_OK);
  return d;
}

void DestinationTest::PumpUntil(const std::function<bool()>& done) {
  ASSERT_EQ(platform::PumpMessagesUntil(done, std::chrono::minutes(1)), platform::PumpResult::kDone);
}

// The subkey is created under the class key before the string is set; an ASSERT failure returns
// only from this helper.
void DestinationTest::SetClassValue(const std::string& sub_key, const std::string& name, const std::string& value) {
  const std::string key = std::string(ttsdest::kAudioDestClassKey) + "\\" + sub_key;
  ASSERT_TRUE(platform::registry::CreateKey(key).has_value());
  ASSERT_EQ(platform::registry::SetString(key, name, value), 0u);
}

}  // namespace ttsdest_test
