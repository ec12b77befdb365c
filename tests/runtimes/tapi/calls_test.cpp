// Calls: a caller rings, is answered, presses keys, hears a play and hangs up; the
// line records what the caller says; a dialled number progresses as its outcome says;
// a deallocated call gets no more messages.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/kernel/root.h"
#include "platform/wave/wave.h"
#include "platform/window/window.h"
#include "tests/runtimes/tapi/tapi_fixture.h"
#include "tests/support/wave_bytes.h"

namespace tapitest {
namespace {

using testing_support::Bytes;

// Asks lineGetID for the line's id in device class `cls` and copies at most the first 4 bytes of
// the returned string into a zeroed integer, so a shorter id leaves the high bytes zero.
std::uint32_t WaveId(const Tapi& t, HLINE line, const char* cls) {
  // Aligned so the VARSTRING cast is valid; zeroed so unused bytes read as 0.
  alignas(8) unsigned char buffer[256] = {};
  auto* id = reinterpret_cast<VARSTRING*>(buffer);
  // dwTotalSize tells the runtime how much room the variable part may use.
  id->dwTotalSize = sizeof buffer;
  EXPECT_EQ(t.lineGetID(line, 0, 0, LINECALLSELECT_LINE, id, cls), 0);
  std::uint32_t number = 0;
  std::memcpy(&number, buffer + id->dwStringOffset, std::min<std::uint32_t>(id->dwStringSize, 4));
  return number;
}

// 8000 samples a second, mono, 8 bits: one byte per sample, so the byte rate equals the sample
// rate and a block is one byte; 1600 bytes last 0.2 s.
platform::WAVEFORMATEX Pcm8k() {
  platform::WAVEFORMATEX f;
  f.wFormatTag = platform::WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 8000;
  f.nAvgBytesPerSec = 8000;
  f.nBlockAlign = 1;
  f.wBitsPerSample = 8;
  return f;
}

// A window of the test thread that counts the wave notifications it gets.
struct WaveWindow {
  // Every message the window gets is appended in arrival order, not only wave ones.
  std::vector<platform::UINT> seen;
  // Declared after `seen`, so `seen` is already constructed when the lambda, which captures
  // `this`, receives its first message.
  platform::HWND hwnd = platform::CreateWindow(
      "TapiTestWave", "", [this](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
        seen.push_back(m);
        return platform::DefWindowProc(h, m, w, l);
      });
  ~WaveWindow() { platform::DestroyWindow(hwnd); }
  // Linear search over everything seen so far; order and repeats are ignored.
  bool Saw(platform::UINT message) const { return std::find(seen.begin(), seen.end(), message) != seen.end(); }
};

// Reads the whole file; a file that cannot be opened yields an empty string, so a later find
// simply fails.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using CallsTest = TapiTest;

TEST_F(CallsTest, ACallerIsOfferedAnsweredHearsThePlayAndHangsUp) {
  Start();
  ASSERT_EQ(FarEnd("RING 1 ani=5551234 dnis=2001 name=\"J Smith\""), "OK");
  const HCALL call = Offered();
  ASSERT_NE(call, 0u);
  // The ring's LINE_LINEDEVSTATE comes last of the three messages checked below, so waiting for it
  // means the other two have arrived.
  ASSERT_TRUE(PumpUntil([&] {
    return std::any_of(Received().begin(), Received().end(), [](const Message& m) { return m.id == LINE_LINEDEVSTATE; });
  }));
  // Offered (to its owner), its ids, then the first ring, all for the line's instance.
  ASSERT_GE(Received().size(), 3u);
  EXPECT_EQ(Received()[0].id, LINE_CALLSTATE);
  // p3 of the offering state carries the privilege the receiver holds on the call.
  EXPECT_EQ(Received()[0].p3, static_cast<std::uintptr_t>(LINECALLPRIVILEGE_OWNER));
  EXPECT_EQ(Received()[1].id, LINE_CALLINFO);
  // p1 flags which call-info fields changed: both caller and called ids.
  EXPECT_EQ(Received()[1].p1, static_cast<std::uintptr_t>(LINECALLINFOSTATE_CALLERID | LINECALLINFOSTATE_CALLEDID));
  EXPECT_EQ(Received()[2].p1, static_cast<std::uintptr_t>(LINEDEVSTATE_RINGING));
  // p3 of the ring message is the ring count, 1 for the first ring.
  EXPECT_EQ(Received()[2].p3, 1u);
  // 7 is the instance Start passes to lineOpen.
  for (const Message& m : Received()) EXPECT_EQ(m.instance, 7u);

  alignas(8) unsigned char buffer[4096] = {};
  auto* info = reinterpret_cast<LINECALLINFO*>(buffer);
  info->dwTotalSize = sizeof buffer;
  ASSERT_EQ(t.lineGetCallInfo(call, info), 0);
  // Each string lies NUL-terminated at its offset, counted from the start of the buffer.
  EXPECT_STREQ(reinterpret_cast<char*>(buffer + info->dwCallerIDOffset), "5551234");
  EXPECT_STREQ(reinterpret_cast<char*>(buffer + info->dwCallerIDNameOffset), "J Smith");
  EXPECT_STREQ(reinterpret_cast<char*>(buffer + info->dwCalledIDOffset), "2001");

  // The state a request causes comes before its reply.
  const std::int32_t answer = t.lineAnswer(call, nullptr, 0);
  ASSERT_EQ(Reply(answer), 0);
  // Iterators into one vector, so comparing them below compares arrival order.
  const auto connected = std::find_if(Received().begin(), Received().end(), [&](const Message& m) {
    return m.id == LINE_CALLSTATE && m.device == call && m.p1 == LINECALLSTATE_CONNECTED;
  });
  const auto replied = std::find_if(Received().begin(), Received().end(), [](const Message& m) { return m.id == LINE_REPLY; });
  ASSERT_NE(connected, Received().end());
  EXPECT_LT(connected, replied);

  // Monitoring is turned on before the DIGITS command so that the keys arrive while it is on.
  ASSERT_EQ(t.lineMonitorDigits(call, LINEDIGITMODE_DTMF), 0);
  ASSERT_EQ(FarEnd("DIGITS 1 12#"), "OK");
  std::string digits;
  ASSERT_TRUE(PumpUntil([&] {
    // Rebuilt from the whole history on every poll, since Received() only grows; the key's
    // character is the low byte of p1.
    digits.clear();
    for (const Message& m : Received())
      if (m.id == LINE_MONITORDIGITS && m.device == call) digits += static_cast<char>(m.p1 & 0xFF);
    return digits.size() == 3;
  }));
  EXPECT_EQ(digits, "12#");

  // The far end hears the play byte for byte.
  Bytes played(1600);
  // A varying pattern, so a lost, repeated or reordered byte shows: byte 0 is 3, byte 1 is 10,
  // byte 37 is 262 mod 256 = 6.
  for (std::size_t i = 0; i < played.size(); ++i) played[i] = static_cast<unsigned char>(i * 7 + 3);
  WaveWindow window;
  platform::HWAVEOUT out = nullptr;
  const platform::WAVEFORMATEX format = Pcm8k();
  // The wave device is the one the line names for "wave/out"; notifications go to the test window.
  ASSERT_EQ(platform::waveOutOpen(&out, WaveId(t, line_, "wave/out"), &format, window.hwnd, 0, platform::CALLBACK_WINDOW), 0u);
  platform::WAVEHDR header;
  header.lpData = reinterpret_cast<char*>(played.data());
  header.dwBufferLength = static_cast<platform::DWORD>(played.size());
  ASSERT_EQ(platform::waveOutPrepareHeader(out, &header, sizeof header), 0u);
  ASSERT_EQ(platform::waveOutWrite(out, &header, sizeof header), 0u);
  // The header must come back done before it can be unprepared.
  ASSERT_TRUE(PumpUntil([&] { return window.Saw(platform::MM_WOM_DONE); }));
  ASSERT_EQ(platform::waveOutUnprepareHeader(out, &header, sizeof header), 0u);
  ASSERT_EQ(platform::waveOutClose(out), 0u);
  // The far end's files are checked only after the close notification.
  ASSERT_TRUE(PumpUntil([&] { return window.Saw(platform::MM_WOM_CLOSE); }));
  const auto folder = platform::MachineRoot() / "farend" / "tapi1";
  // Only the data chunk of the stored WAVE file is compared, so its header does not matter.
  EXPECT_EQ(testing_support::DataChunk(testing_support::Read(folder / "0001-play.wav")), played);
  // The log line names the file and its length, 1600 bytes.
  EXPECT_NE(ReadText(folder / "capture.log").find(" play 0001-play.wav 1600\n"), std::string::npos);

  ASSERT_EQ(FarEnd("HANGUP 1"), "OK");
  // The far end's hangup only disconnects the call; lineDrop then takes it to IDLE.
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_DISCONNECTED));
  ASSERT_EQ(Reply(t.lineDrop(call, nullptr, 0)), 0);
  EXPECT_EQ(StatesOf(call).back(), static_cast<std::uint32_t>(LINECALLSTATE_IDLE));
  EXPECT_EQ(t.lineDeallocateCall(call), 0);
  // After the first deallocation the handle is no longer valid.
  EXPECT_EQ(t.lineDeallocateCall(call), LINEERR_INVALCALLHANDLE);
}

TEST_F(CallsTest, ARecordingHoldsWhatTheCallerSpoke) {
  Start();
  // 800 bytes are 0.1 s at 8000 bytes a second.
  Bytes spoken(800);
  for (std::size_t i = 0; i < spoken.size(); ++i) spoken[i] = static_cast<unsigned char>(i * 13 + 1);
  const auto file = platform::MachineRoot() / "speech.wav";
  testing_support::Write(file, testing_support::Wave(spoken, 8000));
  ASSERT_EQ(FarEnd("SPEAK 1 " + file.string()), "OK");
  // What is not a WAVE file cannot be spoken.
  testing_support::Write(platform::MachineRoot() / "noise.raw", spoken);
  // rfind("ERR", 0) == 0 means the reply starts with ERR; raw bytes without a WAVE header are
  // refused.
  EXPECT_EQ(FarEnd("SPEAK 1 " + (platform::MachineRoot() / "noise.raw").string()).rfind("ERR", 0), 0u);

  WaveWindow window;
  platform::HWAVEIN in = nullptr;
  const platform::WAVEFORMATEX format = Pcm8k();
  ASSERT_EQ(platform::waveInOpen(&in, WaveId(t, line_, "wave/in"), &format, window.hwnd, 0, platform::CALLBACK_WINDOW), 0u);
  // Larger than the 800 spoken bytes, so the last 200 show what the line records after the speech
  // ends.
  Bytes recorded(1000);
  platform::WAVEHDR header;
  header.lpData = reinterpret_cast<char*>(recorded.data());
  header.dwBufferLength = static_cast<platform::DWORD>(recorded.size());
  ASSERT_EQ(platform::waveInPrepareHeader(in, &header, sizeof header), 0u);
  ASSERT_EQ(platform::waveInAddBuffer(in, &header, sizeof header), 0u);
  ASSERT_EQ(platform::waveInStart(in), 0u);
  // MM_WIM_DATA arrives when the buffer has been filled and returned.
  ASSERT_TRUE(PumpUntil([&] { return window.Saw(platform::MM_WIM_DATA); }));
  ASSERT_EQ(platform::waveInReset(in), 0u);
  ASSERT_EQ(platform::waveInUnprepareHeader(in, &header, sizeof header), 0u);
  ASSERT_EQ(platform::waveInClose(in), 0u);
  ASSERT_EQ(header.dwBytesRecorded, 1000u);
  EXPECT_TRUE(std::equal(spoken.begin(), spoken.end(), recorded.begin()));
  // 0x80 is the silent level of unsigned 8-bit PCM, so the line records silence once the speech
  // runs out.
  EXPECT_TRUE(std::all_of(recorded.begin() + 800, recorded.end(), [](unsigned char b) { return b == 0x80; }));
}

TEST_F(CallsTest, ADialledNumberProgressesAsItsOutcomeSays) {
  Start();
  struct Case {
    const char* number;
    const char* outcome;
    // An empty list means no state is expected after PROCEEDING.
    std::vector<std::uint32_t> states;  // after PROCEEDING
  };
  const Case cases[] = {
      {"5550001", "connected", {LINECALLSTATE_CONNECTED}},
      {"5550002", "busy", {LINECALLSTATE_BUSY}},
      {"5550003", "noanswer", {LINECALLSTATE_RINGBACK, LINECALLSTATE_DISCONNECTED}},
      {"5550004", "silent", {}},
  };
  // Each number's outcome is registered with the far end before any call is made.
  for (const Case& c : cases) ASSERT_EQ(FarEnd(std::string("OUTCOME ") + c.number + " " + c.outcome + " delay=3000"), "OK");
  // The silent number is last so that the others' ends bound its wait.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    HCALL call = 0;
    // Zeroed so that only the size and media mode are set.
    LINECALLPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwMediaMode = LINEMEDIAMODE_AUTOMATEDVOICE;
    ASSERT_EQ(Reply(t.lineMakeCall(line_, &call, c.number, 0, &params)), 0);
    std::vector<std::uint32_t> expected = {LINECALLSTATE_PROCEEDING};
    expected.insert(expected.end(), c.states.begin(), c.states.end());
    // The silent case has no state to wait for; its check below relies on the earlier cases having
    // taken their time.
    if (!c.states.empty()) {
      ASSERT_TRUE(WaitState(call, c.states.back()));
    }
    // An exact match, so an extra or missing state fails the case.
    EXPECT_EQ(StatesOf(call), expected);
    // STATUS shows the media mode the call was made with, 0x8 being LINEMEDIAMODE_AUTOMATEDVOICE;
    // the trailing space stops a match on a longer number.
    EXPECT_NE(FarEnd("STATUS 1").find("media=0x8 "), std::string::npos);
    // Each call is dropped and deallocated before the next case starts.
    ASSERT_EQ(Reply(t.lineDrop(call, nullptr, 0)), 0);
    ASSERT_EQ(t.lineDeallocateCall(call), 0);
  }
}

TEST_F(CallsTest, ADeallocatedCallGetsNoMoreMessages) {
  Start();
  ASSERT_EQ(FarEnd("RING 1 ani=5551234"), "OK");
  const HCALL offered = Offered();
  // Deallocated while still offering and unanswered.
  ASSERT_EQ(t.lineDeallocateCall(offered), 0);
  // A later call's progress shows that the switch's time went past the second ring.
  ASSERT_EQ(FarEnd("OUTCOME 777 connected delay=13000"), "OK");
  HCALL call = 0;
  ASSERT_EQ(Reply(t.lineMakeCall(line_, &call, "777", 0, nullptr)), 0);
  // The delay for 777 is long, so its connection comes after the point where the offered call
  // would have rung again.
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_CONNECTED));
  for (const Message& m : Received()) {
    // A ring count above 1 would be a second ring of the deallocated call.
    EXPECT_FALSE(m.id == LINE_LINEDEVSTATE && m.p3 > 1) << "ring " << m.p3;
    // Only the messages sent before deallocation, the state and the info, may name the offered
    // call.
    EXPECT_FALSE(m.device == offered && m.id != LINE_CALLSTATE && m.id != LINE_CALLINFO);
  }
  // OFFERING is the only state ever reported for it.
  EXPECT_EQ(StatesOf(offered), std::vector<std::uint32_t>{LINECALLSTATE_OFFERING});
}

}  // namespace
}  // namespace tapitest
