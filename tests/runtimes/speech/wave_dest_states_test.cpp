// The multimedia destination's rules, driven directly as an engine would drive it.
#include <functional>

#include "platform/com/ref_counted.h"
#include "tests/runtimes/speech/speech_fixture.h"
#include "tests/support/scoped_env.h"

namespace speech_test {
namespace {

// Records what the destination reports.
class DestSink final : public platform::RefCounted<IAudioDestNotifySink> {
 public:
  // Each reported bookmark as (id, flushed), in arrival order.
  std::vector<std::pair<DWORD, BOOL>> marks;
  // The sink has a single interface base, so this serves for both IUnknown and
  // IAudioDestNotifySink.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == platform::IID_IUnknown || iid == IID_IAudioDestNotifySink) {
      *object = this;
      AddRef();
      return platform::S_OK;
    }
    *object = nullptr;
    return platform::E_NOINTERFACE;
  }
  HRESULT AudioStop(WORD) override { return platform::S_OK; }
  HRESULT AudioStart() override { return platform::S_OK; }
  HRESULT FreeSpace(DWORD, BOOL) override { return platform::S_OK; }
  // Only bookmarks are recorded; the other notifications are accepted and ignored.
  HRESULT BookMark(DWORD id, BOOL flushed) override {
    marks.push_back({id, flushed});
    return platform::S_OK;
  }

 private:
  ~DestSink() override = default;
};

TEST_F(SpeechTest, WaveDestinationKeepsItsStateRules) {
  // The process chooses its sound driver once; the other test of the destination
  // wants the file driver.
  testing_support::ScopedEnv audio("QRVLX_AUDIO", "file");
  ComPtr<IAudio> dest;
  ASSERT_EQ(platform::CoCreateInstance(CLSID_MMAudioDest, nullptr, platform::CLSCTX_ALL, IID_IAudio, dest.PutVoid()),
            platform::S_OK);
  ComPtr<IAudioDest> data;
  ASSERT_EQ(dest->QueryInterface(IID_IAudioDest, data.PutVoid()), platform::S_OK);
  ComPtr<IAudioMultiMediaDevice> device;
  ASSERT_EQ(dest->QueryInterface(IID_IAudioMultiMediaDevice, device.PutVoid()), platform::S_OK);
  auto* sink = new DestSink();
  // The same object passed under the wrong IID is refused, so the destination goes by the IID
  // given, not by what the object is.
  EXPECT_EQ(dest->PassNotify(sink, IID_IAudioDest), AUDERR_INVALIDNOTIFYSINK);
  ASSERT_EQ(dest->PassNotify(static_cast<IAudioDestNotifySink*>(sink), IID_IAudioDestNotifySink), platform::S_OK);

  // 100 silent samples, 200 bytes per call. Only "data before start" succeeds, which is where the
  // total of 200 checked below comes from.
  std::vector<std::int16_t> block(100, 0);
  auto set = [&] { return data->DataSet(block.data(), static_cast<DWORD>(block.size() * 2)); };
  DWORD room = 0;
  QWORD position = 0;
  struct Step {
    const char* name;
    std::function<HRESULT()> call;
    HRESULT result;
  };
  // refused has a format tag other than 1; pcm is 8000 Hz mono 16-bit, 16000 bytes a second with a
  // block align of 2.
  WaveFormat refused{0x55, 1, 8000, 1000, 1, 0, 0};
  WaveFormat pcm{1, 1, 8000, 16000, 2, 16, 0};
  // Each step's expected result depends on the state the earlier steps left: format before claim,
  // claim before data and start, start before stop. Reordering the steps changes the results.
  // "data too large" asks for twice the bytes the queue holds at 16000 a second.
  const Step steps[] = {
      {"claim without format", [&] { return dest->Claim(); }, AUDERR_NEEDWAVEFORMAT},
      {"data without format", set, AUDERR_NEEDWAVEFORMAT},
      {"free space without format", [&] { return data->FreeSpace(&room, nullptr); }, AUDERR_NEEDWAVEFORMAT},
      {"position without format", [&] { return dest->PosnGet(&position); }, AUDERR_NEEDWAVEFORMAT},
      {"format refused", [&] { return dest->WaveFormatSet(SDATA{&refused, sizeof refused}); },
       AUDERR_WAVEFORMATNOTSUPPORTED},
      {"format", [&] { return dest->WaveFormatSet(SDATA{&pcm, sizeof pcm}); }, platform::S_OK},
      {"unclaim unclaimed", [&] { return dest->UnClaim(); }, AUDERR_NOTCLAIMED},
      {"start unclaimed", [&] { return dest->Start(); }, AUDERR_NOTCLAIMED},
      {"data unclaimed", set, AUDERR_NOTCLAIMED},
      {"claim", [&] { return dest->Claim(); }, platform::S_OK},
      {"claim again", [&] { return dest->Claim(); }, AUDERR_ALREADYCLAIMED},
      {"format while claimed", [&] { return dest->WaveFormatSet(SDATA{&pcm, sizeof pcm}); }, AUDERR_WAVEDEVICEBUSY},
      {"device while claimed", [&] { return device->DeviceNumSet(0); }, AUDERR_WAVEDEVICEBUSY},
      {"mark 1", [&] { return data->BookMark(1); }, platform::S_OK},
      {"data before start", set, platform::S_OK},
      {"mark 2", [&] { return data->BookMark(2); }, platform::S_OK},
      {"data too large", [&] { return data->DataSet(block.data(), 2 * 16000 * kMMAudioDestQueueSeconds); }, AUDERR_NOTENOUGHDATA},
      {"mark 3", [&] { return data->BookMark(3); }, platform::S_OK},
      {"flush", [&] { return dest->Flush(); }, platform::S_OK},
      {"start", [&] { return dest->Start(); }, platform::S_OK},
      {"start again", [&] { return dest->Start(); }, AUDERR_ALREADYSTARTED},
      {"stop", [&] { return dest->Stop(); }, platform::S_OK},
      {"unclaim", [&] { return dest->UnClaim(); }, platform::S_OK},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.call(), step.result);
  }
  // The flush reported every queued mark, in order, as flushed: none was heard.
  EXPECT_EQ(sink->marks, (std::vector<std::pair<DWORD, BOOL>>{{1, 1}, {2, 1}, {3, 1}}));
  // After the flush and the stop the queue holds nothing, so the whole queue, 16000 bytes a second
  // times kMMAudioDestQueueSeconds, is free.
  ASSERT_EQ(data->FreeSpace(&room, nullptr), platform::S_OK);
  EXPECT_EQ(room, 16000u * kMMAudioDestQueueSeconds) << "flushed data still takes room";
  QWORD total = 0;
  ASSERT_EQ(dest->TotalGet(&total), platform::S_OK);
  // The total counts the 200 bytes accepted even though they were flushed.
  EXPECT_EQ(total, 200u);

  FILETIME at{}, later{};
  // 16000 bytes is one second at pcm's byte rate; FILETIME counts 100-nanosecond ticks, so the
  // difference should be 10,000,000.
  QWORD zero = 0, second = 16000;
  ASSERT_EQ(dest->ToFileTime(&zero, &at), platform::S_OK);
  ASSERT_EQ(dest->ToFileTime(&second, &later), platform::S_OK);
  auto ticks = [](const FILETIME& t) { return (QWORD{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  EXPECT_EQ(ticks(later) - ticks(at), 10'000'000u) << "one second of audio is one second later";
  // Drops the reference this test got from new.
  sink->Release();
}

}  // namespace
}  // namespace speech_test
