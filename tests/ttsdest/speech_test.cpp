// The speech library's engine speaking through the destination onto a board channel:
// what the caller hears is the engine's speech, in the negotiated format.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/window/window.h"
#include "tests/ttsdest/destination_fixture.h"

namespace ttsdest_test {
namespace {

using platform::S_OK;

class EngineSink final : public platform::RefCounted<ITTSNotifySinkA, ITTSBufNotifySink> {
 public:
  int starts = 0, stops = 0;
  std::vector<DWORD> words;
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == platform::IID_IUnknown || iid == IID_ITTSNotifySinkA) {
      *object = static_cast<ITTSNotifySinkA*>(this);
    } else if (iid == IID_ITTSBufNotifySink) {
      *object = static_cast<ITTSBufNotifySink*>(this);
    } else {
      *object = nullptr;
      return platform::E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  HRESULT AttribChanged(DWORD) override { return S_OK; }
  HRESULT AudioStart(QWORD) override {
    ++starts;
    return S_OK;
  }
  HRESULT AudioStop(QWORD) override {
    ++stops;
    return S_OK;
  }
  HRESULT Visual(QWORD, CHAR, CHAR, DWORD, PTTSMOUTH) override { return S_OK; }
  HRESULT TextDataDone(QWORD, DWORD) override { return S_OK; }
  HRESULT TextDataStarted(QWORD) override { return S_OK; }
  HRESULT BookMark(QWORD, DWORD) override { return S_OK; }
  HRESULT WordPosition(QWORD, DWORD offset) override {
    words.push_back(offset);
    return S_OK;
  }

 private:
  ~EngineSink() override = default;
};

TEST_F(DestinationTest, TheEngineSpeaksOntoTheChannel) {
  // The library stays loaded for the program: unloaded, it would take with it the
  // OpenMP runtime its resampler brought in, whose start-up block then counts as lost.
  ASSERT_NE(dlopen(SPEECH_LIBRARY_PATH, RTLD_NOW | RTLD_NODELETE), nullptr);
  ASSERT_EQ(platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH), S_OK);
  ComPtr<ITTSEnumA> modes;
  ASSERT_EQ(platform::CoCreateInstance(CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL, IID_ITTSEnumA,
                                       modes.PutVoid()),
            S_OK);
  TTSMODEINFOA mode{};
  ULONG fetched = 0;
  bool english = false;
  while (!english && modes->Next(1, &mode, &fetched) == S_OK && fetched == 1)
    english = std::string(mode.szModeName) == "English (Great Britain)";
  ASSERT_TRUE(english);

  ComPtr<IAudioMultiMediaDevice> device;
  ASSERT_EQ(Create(&device), S_OK);
  ASSERT_EQ(device->DeviceNumSet(1), S_OK);
  ComPtr<platform::IUnknown> destination;
  ASSERT_EQ(device->QueryInterface(platform::IID_IUnknown, destination.PutVoid()), S_OK);
  ComPtr<ITTSCentralA> engine;
  ASSERT_EQ(modes->Select(mode.gModeID, engine.Put(), destination.Get()), S_OK);
  auto sink = ComPtr<EngineSink>::Attach(new EngineSink);
  DWORD key = 0;
  ASSERT_EQ(engine->Register(static_cast<ITTSNotifySinkA*>(sink.Get()), IID_ITTSNotifySinkA, &key), S_OK);

  std::string text = "Hello caller, your account is ready.";
  ASSERT_EQ(engine->TextData(CHARSET_TEXT, 0, SDATA{text.data(), static_cast<DWORD>(text.size() + 1)},
                             static_cast<ITTSBufNotifySink*>(sink.Get()), IID_ITTSBufNotifySink),
            S_OK);
  PumpUntil([&] { return sink->stops == 1; });
  EXPECT_EQ(sink->starts, 1);
  ASSERT_FALSE(sink->words.empty());
  EXPECT_TRUE(std::is_sorted(sink->words.begin(), sink->words.end()));

  // The engine offers 11025 Hz first, which the channel plays as 8-bit PCM. The
  // engine's text is done once its last word was reached; the play itself ends when
  // the channel has sent the rest (a play may also have ended empty-handed while
  // the engine was still synthesising its first clause).
  std::string format;
  std::vector<std::uint8_t> heard;
  PumpUntil([&] {
    heard = LongestPlay(1, &format);
    return heard.size() > 11025;
  });
  EXPECT_EQ(format, "pcm");
  const double seconds = static_cast<double>(heard.size()) / 11025;
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 6.0);
  double energy = 0;
  for (std::uint8_t b : heard) energy += (b - 128.0) * (b - 128.0);
  EXPECT_GT(std::sqrt(energy / static_cast<double>(heard.size())), 3.0) << "the capture holds speech";
  engine.Reset();
}

}  // namespace
}  // namespace ttsdest_test
