// The layer's engine modes, error names, and opening handles: failures that leave
// nothing behind, and tables shared by threads.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "platform/com/com.h"
#include "platform/kernel/last_error.h"
#include "speech.h"
#include "tests/tts/layer_fixture.h"
#include "tts/tts_codes.h"

namespace tts_test {
namespace {

// The voice names espeak-ng lists (its table writes blanks in names as '_').
std::multiset<std::string> EspeakVoiceNames() {
  // pclose is the deleter, so the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("espeak-ng --voices", "r"), pclose);
  std::multiset<std::string> names;
  if (!pipe) return names;
  char line[512];
  bool header = true;
  while (std::fgets(line, sizeof line, pipe.get())) {
    // exchange yields true only on the first pass, skipping the header line.
    if (std::exchange(header, false)) continue;
    std::istringstream fields(line);
    std::string priority, language, age_gender, name;
    // The voice name is the fourth column. A multiset keeps names that several languages share.
    fields >> priority >> language >> age_gender >> name;
    names.insert(name);
  }
  return names;
}

// Exact equality with a whole trace line, not a substring.
bool HasTrace(const std::vector<std::string>& traces, const std::string& text) {
  return std::ranges::find(traces, text) != traces.end();
}

TEST_F(LayerTest, EnginesAreLibespeakNgVoicesAndIndexesAreChecked) {
  const std::multiset<std::string> expected = EspeakVoiceNames();
  ASSERT_FALSE(expected.empty());
  int count = 0;
  ASSERT_EQ(TTSGetEngineCount(&count), 0);
  std::multiset<std::string> ours;
  for (int i = 0; i < count; ++i) {
    char name[128];
    ASSERT_EQ(TTSGetEngineName(name, sizeof name, i), 0);
    std::string listed = name;
    // The layer gives names with blanks; they become '_' to match espeak-ng's listing.
    std::ranges::replace(listed, ' ', '_');
    ours.insert(listed);
  }
  EXPECT_EQ(ours, expected);

  // A name is cut to the buffer.
  char short_name[4];
  // A 4-byte buffer holds 3 characters plus the terminator, so the name starting "English" comes
  // back as "Eng".
  ASSERT_EQ(TTSGetEngineName(short_name, sizeof short_name, EnglishIndex()), 0);
  EXPECT_STREQ(short_name, "Eng");

  char name[128];
  // count is one past the last index: the call returns 1 and sets last error 25508.
  EXPECT_EQ(TTSGetEngineName(name, sizeof name, count), 1);
  EXPECT_EQ(platform::GetLastError(), 25508u);
  char expected_trace[128];
  // The trace prints the buffer's address as unsigned hex, then the buffer size (128) and the bad
  // index.
  std::snprintf(expected_trace, sizeof expected_trace, "TTSGetEngineName(0x%x, %d, %d) - Bad index.",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)), 128, count);
  EXPECT_TRUE(HasTrace(Traces(), expected_trace));
  // A null out pointer is refused with 25509.
  EXPECT_EQ(TTSGetEngineCount(nullptr), 1);
  EXPECT_EQ(platform::GetLastError(), 25509u);
  // TTSOpen reports failure as -1 and not as 1, unlike the other calls.
  EXPECT_EQ(TTSOpen(count, 0, false), -1);
  EXPECT_EQ(platform::GetLastError(), 25508u);
}

TEST_F(LayerTest, WithoutARegisteredEnumeratorInitFailsWith25502) {
  // Removing the enumerator's registration makes TTSInit's object creation fail.
  ASSERT_EQ(platform::UnregisterInprocServer(speech::CLSID_TTSEnumerator), platform::S_OK);
  EXPECT_EQ(TTSInit(), 1);
  EXPECT_EQ(platform::GetLastError(), 25502u);
  const auto traces = Traces();
  EXPECT_TRUE(std::ranges::any_of(traces, [](const std::string& t) {
    return t.starts_with("CoCreateInstance TTS Enum Failed with ");
  }));
  EXPECT_TRUE(HasTrace(traces, "TTSInit() returns 25502 (0x639e) 'SAPI TTS:TERR_TTSENUM'"));
}

TEST_F(LayerTest, ErrorNamesCarryTheirFamilyPrefix) {
  struct Case {
    long code;
    const char* text;
  };
  // Format: code in decimal, then hex, then 'Family:NAME'. HRESULTs print as signed decimal but
  // unsigned hex. Codes without a known name, in the family's range or not, get 'Unknown Error'.
  const Case cases[] = {
      {0, "0 (0x0) 'Win32:NO_ERROR'"},
      {2, "2 (0x2) 'Win32:ERROR_FILE_NOT_FOUND'"},
      {static_cast<long>(platform::E_NOINTERFACE), "-2147467262 (0x80004002) 'OLE:E_NOINTERFACE'"},
      {static_cast<long>(speech::TTSERR_INVALIDCHAR), "-2147220984 (0x80040208) 'SAPI:TTSERR_INVALIDCHAR'"},
      {static_cast<long>(speech::AUDERR_BADDEVICEID), "-2147220735 (0x80040301) 'SAPI:AUDERR_BADDEVICEID'"},
      {25500, "25500 (0x639c) 'SAPI TTS:TERR_WRONGOLE'"},
      {25517, "25517 (0x63ad) 'SAPI TTS:TERR_TOOLONG'"},
      {25520, "25520 (0x63b0) 'Unknown Error'"},
      {12345, "12345 (0x3039) 'Unknown Error'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(TTSErrorName(c.code), c.text);
  }
  // -1: the thread's last error, a code stored as a Windows error value.
  platform::SetLastError(static_cast<platform::DWORD>(speech::AUDERR_BADDEVICEID));
  // -1 means the thread's last error; the HRESULT stored as a DWORD is named as the same negative
  // code.
  EXPECT_STREQ(TTSErrorName(-1), "-2147220735 (0x80040301) 'SAPI:AUDERR_BADDEVICEID'");
}

// More failed opens than the table has entries: each gives its entry back, so an
// engine still opens, at the first entry.
TEST_F(LayerTest, FailedOpensLeaveNoEntryBehind) {
  SetLog(0);
  const int english = EnglishIndex();
  // Device 7 does not exist. One attempt more than the table holds means that if even one entry
  // were kept per failure, the good open below could not get an entry.
  for (int i = 0; i < kTTSMaxHandles + 1; ++i) {
    ASSERT_EQ(TTSOpen(english, 7, false), -1) << "attempt " << i;
    ASSERT_EQ(platform::GetLastError(), 25513u);
  }
  const int handle = TTSOpen(english, 0, false);
  // Handle 1 is the table's first entry.
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(TTSClose(handle), 0);
  // A second close of the same handle is refused with 25509.
  EXPECT_EQ(TTSClose(handle), 1);
  EXPECT_EQ(platform::GetLastError(), 25509u);
}

// Forms on several threads open and close engines at once; every handle is theirs
// alone while open.
TEST_F(LayerTest, ThreadsShareTheTablesSafely) {
  SetLog(0);
  const int english = EnglishIndex();
  constexpr int kThreads = 4;
  constexpr int kRounds = 10;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // Each thread initialises COM itself and writes only its own slot of failures, so no counter
    // is shared.
    threads.emplace_back([t, english, &failures] {
      if (platform::CoInitialize(nullptr) < 0) {
        ++failures[static_cast<std::size_t>(t)];
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        const int handle = TTSOpen(english, 0, false);
        long speed = 0;
        // Any failed step counts: an open, a speed read, a speed other than 175, or a close.
        // Reading the speed checks that the handle reaches its own engine.
        if (handle < 1 || TTSGetSpeed(handle, &speed) != 0 || speed != 175 || TTSClose(handle) != 0) {
          ++failures[static_cast<std::size_t>(t)];
        }
      }
      platform::CoUninitialize();
    });
  }
  for (auto& thread : threads) thread.join();
  // Every thread must finish all rounds without a failure.
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

TEST_F(LayerTest, AttributesGoThroughTheEngine) {
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  struct Case {
    const char* name;
    int (*get)(int, long*);
    int (*set)(int, long);
    long value;
    long refused;
  };
  // Each refused value lies outside what the engine accepts for that attribute, and must fail with
  // TTSERR_VALUEOUTOFRANGE.
  const Case cases[] = {
      {"pitch", &TTSGetPitch, &TTSSetPitch, 70, 101},
      {"speed", &TTSGetSpeed, &TTSSetSpeed, 200, 1000},
      {"real time", &TTSGetRealTime, &TTSSetRealTime, 150, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(handle, c.value), 0);
    long read = 0;
    EXPECT_EQ(c.get(handle, &read), 0);
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(c.set(handle, c.refused), 1);
    EXPECT_EQ(platform::GetLastError(), static_cast<platform::DWORD>(speech::TTSERR_VALUEOUTOFRANGE));
    // A null out pointer gives 25509. handle + 1 is not open here, so it gives 25511, the
    // not-assigned code.
    EXPECT_EQ(c.get(handle, nullptr), 1);
    EXPECT_EQ(platform::GetLastError(), 25509u);
    EXPECT_EQ(c.get(handle + 1, &read), 1);
    EXPECT_EQ(platform::GetLastError(), 25511u);
  }
  EXPECT_EQ(TTSClose(handle), 0);
}

}  // namespace
}  // namespace tts_test
