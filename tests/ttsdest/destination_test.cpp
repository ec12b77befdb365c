// The audio destination through COM against the simulated boards: the server, channel
// numbering, format negotiation, the methods in every state, volume, free space,
// bookmarks, and what the caller hears.
#include <dlfcn.h>

#include <cstring>
#include <fstream>

#include "platform/kernel/registry.h"
#include "platform/kernel/root.h"
#include "platform/window/window.h"

#include "dxxxlib.h"
#include "tests/support/test_main.h"
#include "tests/ttsdest/destination_fixture.h"
#include "ttsdest/companding.h"
#include "ttsdest/ttsdest.h"

namespace ttsdest_test {
namespace {

using platform::E_FAIL;
using platform::S_OK;

// The server library is loaded directly instead of through COM, so its exported entry points can
// be called with wrong class and interface IDs and the unload answer checked around each reference
// and lock.
TEST_F(DestinationTest, TheServerHandsOutItsOneClass) {
  void* library = dlopen(TTSDEST_LIBRARY_PATH, RTLD_NOW);
  ASSERT_NE(library, nullptr);
  auto get = reinterpret_cast<platform::DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
  auto can_unload = reinterpret_cast<platform::DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(get, nullptr);
  void* object = nullptr;
  // Only the one class ID is served: another class ID fails with E_FAIL, and for the served class
  // any interface other than IClassFactory gets E_NOINTERFACE.
  EXPECT_EQ(get(CLSID_MMAudioDest, platform::IID_IClassFactory, &object), E_FAIL);
  EXPECT_EQ(get(ttsdest::CLSID_KorrinAudioDest, IID_IAudio, &object), platform::E_NOINTERFACE);
  ComPtr<platform::IClassFactory> factory;
  ASSERT_EQ(get(ttsdest::CLSID_KorrinAudioDest, platform::IID_IClassFactory, factory.PutVoid()), S_OK);

  ComPtr<IAudio> audio;
  // Any non-null outer unknown asks for aggregation, which the factory refuses with
  // CLASS_E_NOAGGREGATION; the factory pointer only serves as some non-null value here.
  auto* outer = reinterpret_cast<platform::IUnknown*>(factory.Get());
  EXPECT_EQ(factory->CreateInstance(outer, IID_IAudio, audio.PutVoid()), platform::CLASS_E_NOAGGREGATION);
  // LockServer(0) before any LockServer(1) has nothing to release, so it fails instead of taking
  // the lock count below zero.
  EXPECT_EQ(factory->LockServer(0), E_FAIL) << "an unlock without a lock";
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITTSCentralA, audio.PutVoid()), platform::E_NOINTERFACE);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IAudio, audio.PutVoid()), S_OK);
  // A live object keeps the library loaded, so DllCanUnloadNow answers S_FALSE.
  EXPECT_EQ(can_unload(), platform::S_FALSE);
  // Every interface leads to the same object.
  ComPtr<IAudioDest> dest;
  ComPtr<IAudioMultiMediaDevice> device;
  ComPtr<platform::IUnknown> unknown_a, unknown_b;
  ASSERT_EQ(audio->QueryInterface(IID_IAudioDest, dest.PutVoid()), S_OK);
  ASSERT_EQ(dest->QueryInterface(IID_IAudioMultiMediaDevice, device.PutVoid()), S_OK);
  ASSERT_EQ(device->QueryInterface(platform::IID_IUnknown, unknown_a.PutVoid()), S_OK);
  ASSERT_EQ(audio->QueryInterface(platform::IID_IUnknown, unknown_b.PutVoid()), S_OK);
  // COM identity: the IUnknown reached from IAudioMultiMediaDevice and the one reached from IAudio
  // must be the same pointer, or the interfaces would belong to different objects.
  EXPECT_EQ(unknown_a.Get(), unknown_b.Get());
  EXPECT_EQ(device->SetLogFunction(nullptr, nullptr), platform::E_NOTIMPL);
  EXPECT_EQ(device->CustomMessage(0, SDATA{}), platform::E_NOTIMPL);
  // Every object pointer is released while the factory is still held; the S_OK that follows shows
  // the held factory does not keep the library loaded, only live objects and server locks do.
  audio.Reset(), dest.Reset(), device.Reset(), unknown_a.Reset(), unknown_b.Reset();
  EXPECT_EQ(can_unload(), S_OK);
  // A server lock alone makes DllCanUnloadNow answer S_FALSE again until the matching
  // LockServer(0).
  EXPECT_EQ(factory->LockServer(1), S_OK);
  EXPECT_EQ(can_unload(), platform::S_FALSE);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  dlclose(library);
}

class TwoBoards : public DestinationTest {
  // Two voice boards of four channels each, so channel numbers should run 1 to 8, with 5 to 8 on
  // the second board.
  std::string BoardSet() const override { return "[Voice1]\nChannels=4\n[Voice2]\nChannels=4\n"; }
};

TEST_F(TwoBoards, ChannelsAreNumberedAcrossTheBoards) {
  struct Case {
    DWORD n;
    HRESULT result;
    DWORD read_back;
  };
  // Numbering is one-based and spans both boards: 5 is the first channel of the second board and
  // reads back as 5, while 0 and 9 fall outside 1..8 and get AUDERR_BADDEVICEID.
  const Case cases[] = {{1, S_OK, 1}, {4, S_OK, 4}, {5, S_OK, 5}, {8, S_OK, 8},
                        {9, AUDERR_BADDEVICEID, 0}, {0, AUDERR_BADDEVICEID, 0}};
  ComPtr<IAudioMultiMediaDevice> device;
  ASSERT_EQ(Create(&device), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(device->DeviceNumSet(c.n), c.result);
    // A refused number leaves no read-back to check; the next case sets its own number regardless.
    if (c.result != S_OK) continue;
    DWORD n = 0;
    EXPECT_EQ(device->DeviceNumGet(&n), S_OK);
    EXPECT_EQ(n, c.read_back);
  }
  EXPECT_EQ(device->DeviceNumGet(nullptr), platform::E_INVALIDARG);
}

TEST_F(TwoBoards, ChannelFiveSpeaksOnLineFive) {
  Dest d = Negotiated(5, Pcm(8000, 8));
  ASSERT_EQ(d.audio->Claim(), S_OK);
  ASSERT_EQ(d.audio->Start(), S_OK);
  // Once the channel is claimed its number is fixed; DeviceNumSet returns AUDERR_WAVEDEVICEBUSY
  // instead of moving to another channel.
  EXPECT_EQ(d.device->DeviceNumSet(1), AUDERR_WAVEDEVICEBUSY) << "the channel is claimed";
  // 4000 bytes at 8000 Hz 8-bit is half a second of audio; the capture must hold these bytes
  // unchanged.
  std::vector<std::uint8_t> audio(4000, 200);
  ASSERT_EQ(d.dest->DataSet(audio.data(), static_cast<DWORD>(audio.size())), S_OK);
  PumpUntil([&] { return d.sink->stops() == 1; });
  EXPECT_EQ(LatestPlay(5), audio);
}

class NoVoiceBoard : public DestinationTest {
  // A digital interface board with time slots and no voice board, so there is no channel to speak
  // on.
  std::string BoardSet() const override { return "[DTI1]\nTimeSlots=24\n"; }
};

TEST_F(NoVoiceBoard, CreationFails) {
  ComPtr<IAudioMultiMediaDevice> device;
  // Creation itself fails, and the out pointer stays empty instead of holding an object.
  EXPECT_EQ(Create(&device), E_FAIL);
  EXPECT_FALSE(device);
}

TEST_F(DestinationTest, NegotiationFollowsTheProbeAndTheRegistry) {
  struct Case {
    const char* name;
    const char* format;  // AudioFormat values; nullptr: no key
    const char* speed;
    DWORD rate;
    WORD bits;
    HRESULT result;
  };
  // With no AudioFormat values the result follows what the board probe found: 11025 Hz 16-bit and
  // 8000 Hz 8-bit are taken, 22050 Hz and 12-bit are not. Values match regardless of case ("pcm",
  // "8khz"), and a value too long, an unknown format or an unknown speed leaves 11025 Hz accepted
  // as if no key were set.
  const Case cases[] = {
      {"22050 Hz", nullptr, nullptr, 22050, 16, AUDERR_WAVEFORMATNOTSUPPORTED},
      {"11025 Hz 16-bit", nullptr, nullptr, 11025, 16, S_OK},
      {"8000 Hz 8-bit", nullptr, nullptr, 8000, 8, S_OK},
      {"12-bit", nullptr, nullptr, 8000, 12, AUDERR_WAVEFORMATNOTSUPPORTED},
      {"registered ANY", "ANY", "ANY", 11025, 16, S_OK},
      {"fixed 8 kHz refuses 11025", "PCM", "8KHZ", 11025, 16, AUDERR_WAVEFORMATNOTSUPPORTED},
      {"fixed 8 kHz takes 8000", "pcm", "8khz", 8000, 16, S_OK},
      {"PCM at any speed", "PCM", "ANY", 11025, 16, S_OK},
      {"a value too long is not read", "MULAWMULAW", "8KHZ", 11025, 16, S_OK},
      {"an unknown format", "GSM", "8KHZ", 11025, 16, S_OK},
      {"an unknown speed", "PCM", "44KHZ", 11025, 16, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::registry::DeleteTree(std::string(ttsdest::kAudioDestClassKey) + "\\AudioFormat");
    // The subkey is deleted first in each case so values written by an earlier case cannot carry
    // over; a case with a null format then runs with no key at all.
    if (c.format != nullptr) {
      SetClassValue("AudioFormat", "Format", c.format);
      SetClassValue("AudioFormat", "Speed", c.speed);
    }
    ComPtr<IAudioMultiMediaDevice> device;
    ASSERT_EQ(Create(&device), S_OK);
    ASSERT_EQ(device->DeviceNumSet(1), S_OK);
    ComPtr<IAudio> audio;
    ASSERT_EQ(device->QueryInterface(IID_IAudio, audio.PutVoid()), S_OK);
    WaveFormat f = Pcm(c.rate, c.bits);
    EXPECT_EQ(audio->WaveFormatSet(SDATA{&f, sizeof f}), c.result);
    if (c.result != S_OK) continue;
    // A format can be set once per object: a second WaveFormatSet, even of the same format,
    // returns AUDERR_WAVEDEVICEBUSY.
    EXPECT_EQ(audio->WaveFormatSet(SDATA{&f, sizeof f}), AUDERR_WAVEDEVICEBUSY);
    SDATA got{};
    ASSERT_EQ(audio->WaveFormatGet(&got), S_OK);
    ASSERT_EQ(got.dwSize, sizeof(WaveFormat));
    EXPECT_EQ(std::memcmp(got.pData, &f, sizeof f), 0);
    // WaveFormatGet returns a block of its own, checked to be a byte-for-byte copy of the format
    // set, which the caller frees with CoTaskMemFree.
    platform::CoTaskMemFree(got.pData);
  }
}

TEST_F(DestinationTest, TheRingHoldsAboutEightSeconds) {
  struct Case {
    DWORD rate;
    WORD bits;
    DWORD free_bytes;
  };
  // Eight seconds of bytes: 8000 Hz × 1 byte × 8 = 64000 and 8000 Hz × 2 bytes × 8 = 128000; for
  // 11025 Hz 8-bit the expected 88064 is 86 × 1024, just under 11025 × 8 = 88200.
  for (const Case c : {Case{8000, 8, 64000}, Case{11025, 8, 88064}, Case{8000, 16, 128000}}) {
    SCOPED_TRACE(c.free_bytes);
    Dest d = Negotiated(1, Pcm(c.rate, c.bits));
    DWORD free_bytes = 0;
    // eof starts at 1 so the check that FreeSpace writes 0 cannot pass on the initial value.
    BOOL eof = 1;
    ASSERT_EQ(d.dest->FreeSpace(&free_bytes, &eof), S_OK);
    EXPECT_EQ(free_bytes, c.free_bytes);
    EXPECT_EQ(eof, 0);
    ASSERT_EQ(d.audio->Claim(), S_OK);
    std::vector<std::uint8_t> too_much(c.free_bytes + 1, 128);
    // A block one byte larger than the whole ring is refused whole with AUDERR_NOTENOUGHDATA, not
    // partly queued, as the FreeSpace after it confirms.
    EXPECT_EQ(d.dest->DataSet(too_much.data(), static_cast<DWORD>(too_much.size())), AUDERR_NOTENOUGHDATA);
    // A null eof pointer is accepted when only the free byte count is wanted.
    ASSERT_EQ(d.dest->FreeSpace(&free_bytes, nullptr), S_OK);
    EXPECT_EQ(free_bytes, c.free_bytes) << "a refused block adds nothing";
    // The first 1000 bytes of the same buffer fit, so TotalGet counts 1000 queued bytes while
    // PosnGet stays 0 until Start lets the channel take them.
    EXPECT_EQ(d.dest->DataSet(too_much.data(), 1000), S_OK);
    QWORD total = 0, position = 0;
    EXPECT_EQ(d.audio->TotalGet(&total), S_OK);
    EXPECT_EQ(d.audio->PosnGet(&position), S_OK);
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(position, 0u) << "nothing has gone to the channel before Start";
  }
}

TEST_F(DestinationTest, MethodsFollowTheStates) {
  enum Method { kWaveFormatSet, kClaim, kUnClaim, kStart, kStop, kDataSet };
  const HRESULT need = AUDERR_NEEDWAVEFORMAT, busy = AUDERR_WAVEDEVICEBUSY, claimed = AUDERR_ALREADYCLAIMED,
                not_claimed = AUDERR_NOTCLAIMED, started = AUDERR_ALREADYSTARTED;
  // Rows: the methods; columns: states 0, 1, 2, 3, 129, 130.
  const HRESULT expected[6][6] = {
      {S_OK, busy, busy, busy, busy, busy},
      {need, S_OK, claimed, claimed, S_OK, claimed},
      {need, not_claimed, S_OK, S_OK, not_claimed, S_OK},
      {need, not_claimed, S_OK, started, not_claimed, S_OK},
      {need, S_OK, S_OK, S_OK, S_OK, S_OK},
      {need, not_claimed, S_OK, S_OK, not_claimed, S_OK},
  };
  // Each state is reached by applying the steps below in order: 0 nothing, 1 format set, 2
  // claimed, 3 started, 129 started then unclaimed, 130 started, unclaimed and claimed again; each
  // table row gives a method's result in these six states.
  const int states[] = {0, 1, 2, 3, 129, 130};
  const char* names[] = {"WaveFormatSet", "Claim", "UnClaim", "Start", "Stop", "DataSet"};
  for (int m = 0; m < 6; ++m) {
    for (int s = 0; s < 6; ++s) {
      SCOPED_TRACE(std::string(names[m]) + " in state " + std::to_string(states[s]));
      ComPtr<IAudioMultiMediaDevice> device;
      // Every method-and-state cell gets a fresh object on channel 1, so one cell's calls cannot
      // change another's starting state.
      ASSERT_EQ(Create(&device), S_OK);
      ASSERT_EQ(device->DeviceNumSet(1), S_OK);
      ComPtr<IAudio> audio;
      ComPtr<IAudioDest> dest;
      ASSERT_EQ(device->QueryInterface(IID_IAudio, audio.PutVoid()), S_OK);
      ASSERT_EQ(device->QueryInterface(IID_IAudioDest, dest.PutVoid()), S_OK);
      WaveFormat f = Pcm(8000, 8);
      const int state = states[s];
      if (state >= 1) {
        ASSERT_EQ(audio->WaveFormatSet(SDATA{&f, sizeof f}), S_OK);
      }
      if (state >= 2) {
        ASSERT_EQ(audio->Claim(), S_OK);
      }
      if (state >= 3) {
        ASSERT_EQ(audio->Start(), S_OK);
      }
      if (state >= 129) {
        ASSERT_EQ(audio->UnClaim(), S_OK);
      }
      // From the table: after UnClaim a started object is no longer started, so in state 130 Start
      // succeeds again, while in 129 Start and DataSet get AUDERR_NOTCLAIMED; Stop returns S_OK in
      // every state once a format is set.
      if (state == 130) {
        ASSERT_EQ(audio->Claim(), S_OK);
      }
      // A single byte is enough for DataSet here; only its return code is checked.
      std::uint8_t byte = 128;
      HRESULT result = S_OK;
      switch (m) {
        case kWaveFormatSet: result = audio->WaveFormatSet(SDATA{&f, sizeof f}); break;
        case kClaim: result = audio->Claim(); break;
        case kUnClaim: result = audio->UnClaim(); break;
        case kStart: result = audio->Start(); break;
        case kStop: result = audio->Stop(); break;
        case kDataSet: result = dest->DataSet(&byte, 1); break;
      }
      EXPECT_EQ(result, expected[m][s]);
    }
  }
}

TEST_F(DestinationTest, VolumeLevelsMapToTheChannelsTable) {
  struct Case {
    DWORD level;
    HRESULT set;
    DWORD read_back;
  };
  // The table loaded at the claim runs -30..-3 dB below the origin and 1..10 above it.
  const Case cases[] = {
      {0, S_OK, 0},                  // index -10: -30 dB, below -29
      {1, S_OK, (-27 * 1598 + 47941) & 0xFFFF},  // index -9
      {3120, S_OK, (-24 * 1598 + 47941) & 0xFFFF},  // index -8
      {62400, S_OK, 0xFFFF},         // index 10
      {0xFFFF, S_OK, 0xFFFF},        // index 10
      {0x10000, E_FAIL, 0},
  };
  Dest d = Negotiated(1, Pcm(8000, 8));
  DWORD level = 0;
  // LevelSet needs the open channel that Claim provides, so before the claim it fails with E_FAIL.
  EXPECT_EQ(d.audio->LevelSet(1000), E_FAIL) << "no channel before the claim";
  ASSERT_EQ(d.audio->Claim(), S_OK);
  ASSERT_EQ(d.audio->LevelGet(&level), S_OK);
  EXPECT_EQ(level, 47941u) << "the origin, 0 dB";
  // Read-backs are the origin 47941 plus 1598 per dB, cut to 16 bits: index -9 (-27 dB) reads
  // 47941 - 43146 = 4795 and index -8 (-24 dB) reads 47941 - 38352 = 9589; the bottom entry reads
  // 0 and the top reads 0xFFFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Levels above 0xFFFF are refused with E_FAIL and leave no read-back to check.
    EXPECT_EQ(d.audio->LevelSet(c.level), c.set);
    if (c.set != S_OK) continue;
    ASSERT_EQ(d.audio->LevelGet(&level), S_OK);
    EXPECT_EQ(level, c.read_back);
  }
}

TEST_F(DestinationTest, TimesCountFromTheCreation) {
  Dest d = Negotiated(1, Pcm(8000, 8));
  // 8000 samples at the negotiated 8000 Hz is one second, and FILETIME counts 100-nanosecond
  // units, so the two converted times must differ by exactly 10,000,000.
  QWORD zero = 0, second = 8000;
  FILETIME at0{}, at1{};
  ASSERT_EQ(d.audio->ToFileTime(&zero, &at0), S_OK);
  ASSERT_EQ(d.audio->ToFileTime(&second, &at1), S_OK);
  // The two 32-bit halves are joined into one 64-bit count so the difference carries across the
  // halves.
  const auto value = [](const FILETIME& t) { return (static_cast<QWORD>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  EXPECT_EQ(value(at1) - value(at0), 10'000'000u);
  // A null output pointer is refused with E_INVALIDARG.
  EXPECT_EQ(d.audio->ToFileTime(&zero, nullptr), platform::E_INVALIDARG);
}

TEST_F(DestinationTest, FlushReportsEveryQueuedBookmarkAsFlushed) {
  Dest d = Negotiated(1, Pcm(8000, 8));
  // Claimed but never started, so the three 800-byte blocks and their bookmarks stay queued for
  // Flush to drop.
  ASSERT_EQ(d.audio->Claim(), S_OK);
  std::vector<std::uint8_t> audio(800, 128);
  for (DWORD id : {7u, 8u, 9u}) {
    ASSERT_EQ(d.dest->DataSet(audio.data(), static_cast<DWORD>(audio.size())), S_OK);
    ASSERT_EQ(d.dest->BookMark(id), S_OK);
  }
  ASSERT_EQ(d.audio->Flush(), S_OK);
  // Flush reports the marks as it drops them, in queue order 7, 8, 9, each flagged flushed;
  // afterwards the ring is empty again, 64000 free bytes at 8000 Hz 8-bit.
  const auto marks = d.sink->marks();
  ASSERT_EQ(marks.size(), 3u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(marks[i].id, 7 + i);
    EXPECT_TRUE(marks[i].flushed);
  }
  DWORD free_bytes = 0;
  ASSERT_EQ(d.dest->FreeSpace(&free_bytes, nullptr), S_OK);
  EXPECT_EQ(free_bytes, 64000u);
}

TEST_F(DestinationTest, ABookmarkBeforeAnyDataIsReachedAtOnce) {
  Dest d = Negotiated(1, Pcm(8000, 8));
  // Set before the claim with nothing queued, the mark sits at the read position; after Claim it
  // is reported without any Start, as reached and not flushed.
  ASSERT_EQ(d.dest->BookMark(42), S_OK);
  ASSERT_EQ(d.audio->Claim(), S_OK);
  PumpUntil([&] { return !d.sink->marks().empty(); });
  EXPECT_EQ(d.sink->marks()[0].id, 42u);
  EXPECT_FALSE(d.sink->marks()[0].flushed);
}

// 16-bit audio reaches a PCM channel as the high byte of each sample moved to
// unsigned; bookmarks are reached as the channel takes the audio before them.
TEST_F(DestinationTest, SixteenBitAudioIsPlayedAsItsHighBytes) {
  Dest d = Negotiated(1, Pcm(11025, 16));
  ASSERT_EQ(d.audio->Claim(), S_OK);
  ASSERT_EQ(d.audio->Start(), S_OK);
  std::vector<std::int16_t> samples(11025);
  std::vector<std::uint8_t> heard(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples step by 37 from -32768 across the 16-bit range; the expected byte is the
    // arithmetic-shifted high byte plus 128, e.g. sample 1 is 37 - 32768 = -32731, >> 8 gives
    // -128, plus 128 gives 0.
    samples[i] = static_cast<std::int16_t>((static_cast<int>(i * 37) % 65536) - 32768);
    heard[i] = static_cast<std::uint8_t>(((samples[i] >> 8) + 128) & 0xFF);
  }
  // DataSet takes bytes, twice the sample count; 11025 samples at 11025 Hz is one second.
  ASSERT_EQ(d.dest->DataSet(samples.data(), static_cast<DWORD>(samples.size() * 2)), S_OK);
  ASSERT_EQ(d.dest->BookMark(1), S_OK);
  // Waits for both the end of the play and the bookmark, since their notifications may arrive in
  // either order.
  PumpUntil([&] { return d.sink->stops() == 1 && !d.sink->marks().empty(); });
  EXPECT_EQ(d.sink->starts(), 1);
  // Free-space reports come as the channel drains the ring during the play.
  EXPECT_GT(d.sink->free_space_reports(), 0);
  std::string format;
  EXPECT_EQ(LatestPlay(1, &format), heard);
  // The channel plays 8-bit PCM, so the capture log's format word is "pcm" although 16-bit samples
  // were handed in.
  EXPECT_EQ(format, "pcm");
  EXPECT_EQ(d.sink->marks()[0].id, 1u);
}

TEST_F(DestinationTest, StopEndsThePlayAndTheRestPlaysAfterIt) {
  Dest d = Negotiated(1, Pcm(8000, 8));
  ASSERT_EQ(d.audio->Claim(), S_OK);
  ASSERT_EQ(d.audio->Start(), S_OK);
  // 40000 bytes is five seconds at 8000 Hz 8-bit, so the play is still running when Stop comes.
  std::vector<std::uint8_t> audio(40000, 90);
  ASSERT_EQ(d.dest->DataSet(audio.data(), static_cast<DWORD>(audio.size())), S_OK);
  // The channel has taken audio once the engine is told of free space.
  PumpUntil([&] { return d.sink->free_space_reports() > 0; });
  ASSERT_EQ(d.audio->Stop(), S_OK);
  // The play ends and, the ring still holding audio, the thread plays again.
  PumpUntil([&] { return d.sink->stops() >= 2; });
  // At least two AudioStart and AudioStop pairs: the stopped play and the one that plays the rest
  // of the ring.
  EXPECT_GE(d.sink->starts(), 2);
}

TEST_F(DestinationTest, ACallersDigitEndsTheSpeechForGood) {
  FarEnd("RING 1 rings=1");
  const int line_dev = dx_open("dxxxB1C1", 0);
  ASSERT_GT(line_dev, 0);
  ASSERT_EQ(dx_sethook(line_dev, DX_OFFHOOK, EV_SYNC), 0);
  Dest d = Negotiated(1, Pcm(8000, 8));
  ASSERT_EQ(d.audio->Claim(), S_OK);
  ASSERT_EQ(d.audio->Start(), S_OK);
  // 60000 bytes is 7.5 seconds at 8000 Hz 8-bit; a capture shorter than it shows the digit cut the
  // play off.
  std::vector<std::uint8_t> audio(60000, 90);
  ASSERT_EQ(d.dest->DataSet(audio.data(), static_cast<DWORD>(audio.size())), S_OK);
  ASSERT_EQ(d.dest->BookMark(5), S_OK);
  // The far end answers "OK" when it takes the command.
  ASSERT_EQ(FarEnd("DIGITS 1 7 after=500"), "OK");
  PumpUntil([&] { return d.sink->stops() == 1 && !d.sink->marks().empty(); });
  // Nothing more is played: the ring was dropped with its bookmark flushed.
  EXPECT_EQ(d.sink->starts(), 1);
  // The bookmark queued behind the audio is reported flushed, not reached.
  EXPECT_TRUE(d.sink->marks()[0].flushed);
  DWORD free_bytes = 0;
  ASSERT_EQ(d.dest->FreeSpace(&free_bytes, nullptr), S_OK);
  // Free space back at the full 64000 shows the rest of the audio was dropped, not kept for a
  // later Start.
  EXPECT_EQ(free_bytes, 64000u);
  EXPECT_LT(LatestPlay(1).size(), audio.size());
  // The destination ends its play on the digit but does not consume it: the line's digit buffer
  // still holds one digit.
  EXPECT_EQ(ATDX_BUFDIGS(line_dev), 1) << "the digit stays for the application";
  dx_close(line_dev);
}

TEST_F(DestinationTest, ABusyChannelEndsThePlayOnce) {
  // A second handle on the same channel, later put into an asynchronous digit wait, keeps the
  // channel busy while the destination is used.
  const int other = dx_open("dxxxB1C1", 0);
  ASSERT_GT(other, 0);
  DV_DIGIT digits{};
  DV_TPT wait{};
  wait.tp_type = IO_EOT;
  wait.tp_termno = DX_MAXTIME;
  wait.tp_length = 6000;
  // The destination chooses and negotiates its channel before the wait starts, while the channel
  // is still free.
  Dest d = Negotiated(1, Pcm(8000, 8));
  ASSERT_EQ(dx_getdig(other, &wait, &digits, EV_ASYNC), 0);
  {
    // A channel busy when it is chosen plays none of the probed formats.
    ComPtr<IAudioMultiMediaDevice> busy;
    ASSERT_EQ(Create(&busy), S_OK);
    // A second object meeting the busy channel at DeviceNumSet gets AUDERR_BADDEVICEID; it is
    // released at the closing brace before the play.
    EXPECT_EQ(busy->DeviceNumSet(1), AUDERR_BADDEVICEID);
  }
  ASSERT_EQ(d.audio->Claim(), S_OK);
  // The audio and its bookmark are queued before the play can fail.
  std::vector<std::uint8_t> audio(8000, 90);
  // 8000 bytes is one second of audio at 8000 Hz 8-bit, queued with bookmark 3 before Start.
  ASSERT_EQ(d.dest->DataSet(audio.data(), static_cast<DWORD>(audio.size())), S_OK);
  ASSERT_EQ(d.dest->BookMark(3), S_OK);
  ASSERT_EQ(d.audio->Start(), S_OK);
  ASSERT_EQ(d.dest->DataSet(audio.data(), 1), S_OK);
  PumpUntil([&] { return d.sink->stops() == 1 && !d.sink->marks().empty(); });
  // The failed play still gives exactly one AudioStart and one AudioStop, and the bookmark queued
  // before it is reported flushed.
  EXPECT_EQ(d.sink->starts(), 1);
  EXPECT_TRUE(d.sink->marks()[0].flushed);
  // Stopping the digit wait synchronously frees the channel before its handle is closed.
  dx_stopch(other, EV_SYNC);
  dx_close(other);
}

// ---- a board that plays mu-law only (its own process: the formats a channel
// was found to play are the process's) ----

// Returns 0 when speech reached the mu-law channel companded, else the failed step.
int MuLawBoard(const std::vector<std::string>&) {
  // The machine (and its registry) is the test program's: no setting of another test.
  (void)platform::registry::DeleteTree(ttsdest::kAudioDestClassKey);
  // A mu-law-only voice board of four channels, written before anything here loads the runtime.
  std::ofstream(platform::WindowsDirectory() / "dialogic.ini") << "[Voice1]\nChannels=4\nFormats=mulaw\n";
  // The far end is reset and must echo "SCALE 20" as "OK 20"; each failed step returns its own
  // code, so the parent test's exit status names it.
  if (FarEnd("RESET") != "OK" || FarEnd("SCALE 20") != "OK 20") return 1;
  // The child starts COM and registers the server itself, as no fixture SetUp runs in this
  // function.
  if (platform::CoInitialize(nullptr) != S_OK || platform::RegisterServerLibrary(TTSDEST_LIBRARY_PATH) != S_OK) return 2;
  ComPtr<IAudioMultiMediaDevice> device;
  if (platform::CoCreateInstance(ttsdest::CLSID_KorrinAudioDest, nullptr, platform::CLSCTX_INPROC_SERVER,
                                 IID_IAudioMultiMediaDevice, device.PutVoid()) != S_OK)
    return 3;
  if (device->DeviceNumSet(1) != S_OK) return 4;
  ComPtr<IAudio> audio;
  ComPtr<IAudioDest> dest;
  if (device->QueryInterface(IID_IAudio, audio.PutVoid()) != S_OK) return 5;
  if (device->QueryInterface(IID_IAudioDest, dest.PutVoid()) != S_OK) return 5;
  WaveFormat eleven = Pcm(11025, 16);
  WaveFormat eight = Pcm(8000, 16);
  // 11025 Hz would be PCM's first row; here only mu-law rows play.
  auto sink = ComPtr<RecordingSink>::Attach(new RecordingSink);
  // 8000 Hz 16-bit is requested on a channel without PCM, so the audio has to be companded to
  // mu-law on its way to the channel.
  if (audio->WaveFormatSet(SDATA{&eight, sizeof eight}) != S_OK) return 6;
  if (audio->PassNotify(static_cast<IAudioDestNotifySink*>(sink.Get()), IID_IAudioDestNotifySink) != S_OK) return 7;
  if (audio->Claim() != S_OK || audio->Start() != S_OK) return 8;
  std::vector<std::int16_t> samples(8000);
  std::vector<std::uint8_t> heard(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>((static_cast<int>(i * 97) % 65536) - 32768);
    // The expected bytes take the same high-byte-to-unsigned step as on a PCM channel, then the
    // destination's own 8-bit-to-mu-law table.
    heard[i] = ttsdest::kMulawOfPcm8[static_cast<std::uint8_t>((samples[i] >> 8) + 128)];
  }
  if (dest->DataSet(samples.data(), static_cast<DWORD>(samples.size() * 2)) != S_OK) return 9;
  // Waits at most a minute for the first AudioStop; a timeout gives step 10.
  if (platform::PumpMessagesUntil([&] { return sink->stops() == 1; }, std::chrono::minutes(1)) !=
      platform::PumpResult::kDone)
    return 10;
  std::string format;
  if (LatestPlay(1, &format) != heard) return 11;
  // The capture log must name the 8 kHz mu-law format, not "pcm".
  if (format != "mulaw8k") return 12;
  // A second object on channel 2 of the same board must also accept 11025 Hz 16-bit; a refusal is
  // step 14.
  ComPtr<IAudioMultiMediaDevice> other;
  ComPtr<IAudio> other_audio;
  if (platform::CoCreateInstance(ttsdest::CLSID_KorrinAudioDest, nullptr, platform::CLSCTX_INPROC_SERVER,
                                 IID_IAudioMultiMediaDevice, other.PutVoid()) != S_OK ||
      other->DeviceNumSet(2) != S_OK || other->QueryInterface(IID_IAudio, other_audio.PutVoid()) != S_OK)
    return 13;
  if (other_audio->WaveFormatSet(SDATA{&eleven, sizeof eleven}) != S_OK) return 14;
  return 0;
}

// Returns 0 when a play whose transfer size the runtime refuses still ends with
// AudioStop and its bookmark flushed (the Transfer key is read once a process).
int RefusedTransferSize(const std::vector<std::string>&) {
  // With dialogic.ini removed, the runtime's own board set is used, as with the fixture's empty
  // BoardSet.
  std::filesystem::remove(platform::WindowsDirectory() / "dialogic.ini");
  if (FarEnd("RESET") != "OK" || FarEnd("SCALE 20") != "OK 20") return 1;
  if (platform::CoInitialize(nullptr) != S_OK || platform::RegisterServerLibrary(TTSDEST_LIBRARY_PATH) != S_OK) return 2;
  const std::string transfer = std::string(ttsdest::kAudioDestClassKey) + "\\Transfer";
  // TransferSize is written before any object is created, since the key is read once a process;
  // SetString must return 0 for the step to pass.
  if (!platform::registry::CreateKey(transfer) || platform::registry::SetString(transfer, "TransferSize", "9") != 0)
    return 3;
  ComPtr<IAudioMultiMediaDevice> device;
  ComPtr<IAudio> audio;
  ComPtr<IAudioDest> dest;
  if (platform::CoCreateInstance(ttsdest::CLSID_KorrinAudioDest, nullptr, platform::CLSCTX_INPROC_SERVER,
                                 IID_IAudioMultiMediaDevice, device.PutVoid()) != S_OK ||
      device->DeviceNumSet(1) != S_OK || device->QueryInterface(IID_IAudio, audio.PutVoid()) != S_OK ||
      device->QueryInterface(IID_IAudioDest, dest.PutVoid()) != S_OK)
    return 4;
  WaveFormat f = Pcm(8000, 8);
  auto sink = ComPtr<RecordingSink>::Attach(new RecordingSink);
  if (audio->WaveFormatSet(SDATA{&f, sizeof f}) != S_OK ||
      audio->PassNotify(static_cast<IAudioDestNotifySink*>(sink.Get()), IID_IAudioDestNotifySink) != S_OK ||
      audio->Claim() != S_OK)
    return 5;
  // The audio and its bookmark are queued before the play can fail.
  std::vector<std::uint8_t> data(8000, 90);
  // Both this step and the Start step after it return code 6.
  if (dest->DataSet(data.data(), static_cast<DWORD>(data.size())) != S_OK || dest->BookMark(3) != S_OK) return 6;
  if (audio->Start() != S_OK || dest->DataSet(data.data(), 1) != S_OK) return 6;
  if (platform::PumpMessagesUntil([&] { return sink->stops() == 1 && !sink->marks().empty(); },
                                  std::chrono::minutes(1)) != platform::PumpResult::kDone)
    return 7;
  // The flag is kept so the Transfer key is deleted on this path before the result is returned.
  const bool flushed = sink->marks()[0].flushed;
  (void)platform::registry::DeleteTree(transfer);
  return flushed ? 0 : 8;
}

// Registration runs during static initialization, before any test, so a spawned child can find its
// entry point by name; each test asserts it succeeded.
const bool registered = testing_support::RegisterChild("mulaw_board", MuLawBoard) &&
                        testing_support::RegisterChild("refused_transfer", RefusedTransferSize);

TEST(RefusedTransferSize, ThePlayStillEndsAndItsBookmarksAreFlushed) {
  ASSERT_TRUE(registered);
  // A non-zero exit status is the number of the child's failed step.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("refused_transfer")), 0);
}

TEST(MuLawOnlyBoard, SpeechIsCompandedForTheChannel) {
  ASSERT_TRUE(registered);
  // The mu-law check runs in a child process, so the formats it finds stay out of this process.
  const pid_t child = testing_support::SpawnChild("mulaw_board");
  EXPECT_EQ(testing_support::WaitChild(child), 0);
}

}  // namespace
}  // namespace ttsdest_test
