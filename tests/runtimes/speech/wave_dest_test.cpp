// The multimedia destination: an engine speaking to a wave device (the file back
// end, paced by the simulated clock) through the library's own destination.
#include <cstring>
#include <filesystem>

#include "platform/kernel/root.h"
#include "tests/runtimes/speech/speech_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wave_bytes.h"

namespace speech_test {
namespace {

namespace fs = std::filesystem;

TEST_F(SpeechTest, WaveDestinationPlaysTheSpeechWithWordsAsHeard) {
  testing_support::ScopedEnv audio("QRVLX_AUDIO", "file");
  testing_support::ScopedEnv scale("QRVLX_TIME_SCALE", "100");
  const std::string text = "Your call is important to us. Please stay on the line.";

  ComPtr<IAudioMultiMediaDevice> device;
  ASSERT_EQ(platform::CoCreateInstance(CLSID_MMAudioDest, nullptr, platform::CLSCTX_ALL, IID_IAudioMultiMediaDevice,
                                       device.PutVoid()),
            platform::S_OK);
  EXPECT_EQ(device->DeviceNumSet(1000), AUDERR_BADDEVICEID);
  ASSERT_EQ(device->DeviceNumSet(0), platform::S_OK);
  DWORD number = 99;
  ASSERT_EQ(device->DeviceNumGet(&number), platform::S_OK);
  EXPECT_EQ(number, 0u);

  // The destination's own rules before an engine drives it.
  ComPtr<IAudio> audio_of_device;
  ASSERT_EQ(device->QueryInterface(IID_IAudio, audio_of_device.PutVoid()), platform::S_OK);
  EXPECT_EQ(audio_of_device->Claim(), AUDERR_NEEDWAVEFORMAT);

  // What the engine gives a destination that hears everything at once.
  auto* recorder = new RecordingDestination(11025);
  auto* recorded = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(EnglishMode(), recorder, recorded);
    ASSERT_EQ(SpeakAndWait(engine.Get(), recorded, text), platform::S_OK);
  }

  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine;
    ASSERT_EQ(enumerator_->Select(EnglishMode().gModeID, engine.Put(), device.Get()), platform::S_OK);
    DWORD key = 0;
    ASSERT_EQ(engine->Register(static_cast<ITTSNotifySinkA*>(sinks), IID_ITTSNotifySinkA, &key), platform::S_OK);
    SDATA format{};
    ASSERT_EQ(audio_of_device->WaveFormatGet(&format), platform::S_OK);
    ASSERT_EQ(format.dwSize, sizeof(WaveFormat));
    WaveFormat negotiated;
    std::memcpy(&negotiated, format.pData, sizeof negotiated);
    platform::CoTaskMemFree(format.pData);
    EXPECT_EQ(negotiated.nSamplesPerSec, 11025u);
    EXPECT_EQ(negotiated.wBitsPerSample, 16);
    EXPECT_EQ(audio_of_device->WaveFormatSet(SDATA{&negotiated, sizeof negotiated}), platform::S_OK)
        << "a destination not claimed takes a new format";

    ASSERT_EQ(SpeakAndWait(engine.Get(), sinks, text), platform::S_OK);
    // Every word is reported as heard while the device plays, none flushed.
    EXPECT_EQ(sinks->Values(RecordingSinks::kWord), recorded->Values(RecordingSinks::kWord));
    EXPECT_FALSE(sinks->Values(RecordingSinks::kWord).empty());
    QWORD total = 0, played = 0;
    ASSERT_EQ(audio_of_device->TotalGet(&total), platform::S_OK);
    ASSERT_EQ(audio_of_device->PosnGet(&played), platform::S_OK);
    EXPECT_EQ(played, total) << "the stop came before the audio was played";
  }
  audio_of_device.Reset();
  device.Reset();
  sinks->Release();

  // The file back end wrote the stream, the newest of its folder: all of the
  // engine's audio.
  fs::path out = platform::MachineRoot() / "wave" / "out";
  fs::path newest;
  for (const auto& entry : fs::directory_iterator(out)) newest = std::max(newest, entry.path());
  ASSERT_FALSE(newest.empty());
  testing_support::Bytes wav = testing_support::Read(newest);
  ASSERT_GT(wav.size(), 44u);
  unsigned byte_rate = wav[28] | (wav[29] << 8) | (wav[30] << 16) | (static_cast<unsigned>(wav[31]) << 24);
  double duration = static_cast<double>(testing_support::DataChunk(wav).size()) / byte_rate;
  double given = static_cast<double>(recorder->samples.size()) / 11025;
  EXPECT_NEAR(duration, given, 0.01);
  recorder->Release();
  recorded->Release();
}

}  // namespace
}  // namespace speech_test
