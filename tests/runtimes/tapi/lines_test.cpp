// Line devices: what tapi.ini makes of them, what lineOpen accepts, the wave ids, and
// one process of the machine holding a line at a time.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel/root.h"
#include "platform/wave/wave.h"
#include "tests/runtimes/tapi/tapi_fixture.h"

namespace tapitest {
namespace {

// A zero size means the field is absent and gives an empty string; otherwise it reads the
// NUL-terminated text at the offset from `base`.
std::string Text(const void* base, std::uint32_t size, std::uint32_t offset) {
  if (size == 0) return std::string();
  return std::string(static_cast<const char*>(base) + offset);
}

// A zeroed 4096-byte area; As casts it and sets dwTotalSize to the whole area each time it is
// called, undoing any smaller size set earlier.
struct Buffer {
  alignas(8) unsigned char bytes[4096] = {};
  template <class T>
  T* As() {
    T* s = reinterpret_cast<T*>(bytes);
    s->dwTotalSize = sizeof bytes;
    return s;
  }
};

using LinesTest = TapiTest;

// Line2's MediaModes is not a number, so that section is skipped and Line3 becomes device 1.
TEST_F(LinesTest, DevicesComeFromTapiIniAndAMalformedOneIsSkipped) {
  Start(
      "[Line1]\nName=First\nProviderInfo=Sim provider\nSwitchInfo=Sim switch\nAddress=2001\nMediaModes=0x1C\n"
      "[Line2]\nName=Broken\nAddress=2002\nMediaModes=lots\n"
      "[Line3]\nName=Third\nAddress=2003\nMonitorDigitModes=0\n",
      false);
  ASSERT_EQ(devices_, 2u);
  struct Case {
    std::uint32_t device;
    const char* name;
    const char* provider;
    std::uint32_t media;
    std::uint32_t digits;
  };
  // Third has no ProviderInfo, so that field is empty; with no MediaModes key it reports 0x4;
  // MonitorDigitModes=0 clears the DTMF that First gets without the key.
  for (const Case& c : {Case{0, "First", "Sim provider", 0x1C, LINEDIGITMODE_DTMF}, Case{1, "Third", "", 0x4, 0}}) {
    SCOPED_TRACE(c.name);
    std::uint32_t version = 0;
    LINEEXTENSIONID ext{};
    // The version is chosen inside the offered range and returned through `version`.
    ASSERT_EQ(t.lineNegotiateAPIVersion(app_, c.device, 0x00010000, 0x000F0FFF, &version, &ext), 0);
    EXPECT_EQ(version, 0x00020002u);
    Buffer buffer;
    LINEDEVCAPS* caps = buffer.As<LINEDEVCAPS>();
    ASSERT_EQ(t.lineGetDevCaps(app_, c.device, version, 0, caps), 0);
    EXPECT_EQ(Text(caps, caps->dwLineNameSize, caps->dwLineNameOffset), c.name);
    EXPECT_EQ(Text(caps, caps->dwProviderInfoSize, caps->dwProviderInfoOffset), c.provider);
    EXPECT_EQ(caps->dwMediaModes, c.media);
    EXPECT_EQ(caps->dwMonitorDigitModes, c.digits);
    // The runtime must not claim more room than the buffer has.
    EXPECT_LE(caps->dwUsedSize, caps->dwTotalSize);
  }
  Buffer small;
  LINEDEVCAPS* caps = small.As<LINEDEVCAPS>();
  // 8 bytes cannot hold the fixed part of LINEDEVCAPS.
  caps->dwTotalSize = 8;
  EXPECT_EQ(t.lineGetDevCaps(app_, 0, 0x20002, 0, caps), LINEERR_STRUCTURETOOSMALL);
  // As resets the size, so only the device id, past the two devices, is wrong here.
  EXPECT_EQ(t.lineGetDevCaps(app_, 2, 0x20002, 0, small.As<LINEDEVCAPS>()), LINEERR_BADDEVICEID);
}

TEST_F(LinesTest, WithoutTapiIniThereAreNoDevices) {
  // The file is removed and Start gets no text, so none is written.
  std::filesystem::remove(platform::WindowsDirectory() / "tapi.ini");
  Start(nullptr, false);
  EXPECT_EQ(devices_, 0u);
  HLINE line = 0;
  EXPECT_EQ(t.lineOpen(app_, 0, &line, 0x20002, 0, 0, LINECALLPRIVILEGE_OWNER, 4, nullptr), LINEERR_BADDEVICEID);
}

TEST_F(LinesTest, OpenTakesOnlyTheMediaModesTheDeviceAccepts) {
  Start(kTwoLines, false);
  struct Case {
    std::uint32_t media;
    std::int32_t result;
  };
  // A mask is refused when any bit lies outside what the device takes: 0x1C = 0x4 | 0x8 | 0x10
  // fails on 0x10, while 0xC = 0x4 | 0x8 passes.
  for (const Case& c : {Case{0x1C, LINEERR_INVALMEDIAMODE}, Case{0x4, 0}, Case{0x8, 0}, Case{0xC, 0},
                        Case{0x10, LINEERR_INVALMEDIAMODE}, Case{0x2, LINEERR_INVALMEDIAMODE}}) {
    SCOPED_TRACE(c.media);
    HLINE line = 0;
    const auto privileges = LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR;
    ASSERT_EQ(t.lineOpen(app_, 0, &line, 0x20002, 0, 0, privileges, c.media, nullptr), c.result);
    if (c.result == 0) {
      // Closed so the next case opens the device afresh.
      EXPECT_EQ(t.lineClose(line), 0);
    }
  }
}

TEST_F(LinesTest, GetIdAnswersTheConfiguredClassesWithTheirIdSize) {
  Start();
  HLINE second = 0;
  // Opened with instance 8, distinct from line_'s instance 7.
  ASSERT_EQ(t.lineOpen(app_, 1, &second, 0x20002, 0, 8, LINECALLPRIVILEGE_OWNER, 4, nullptr), 0);
  struct Case {
    HLINE line;
    const char* cls;
    std::int32_t result;
    std::uint32_t size;
    const char* device;  // the wave device the id names
  };
  const Case cases[] = {
      {line_, "wave/out", 0, 4, "TAPI line 1 out"}, {line_, "wave/in", 0, 4, "TAPI line 1 in"},
      {line_, "wave", LINEERR_INVALDEVICECLASS, 0, ""}, {line_, "comm", LINEERR_INVALDEVICECLASS, 0, ""},
      {second, "wave", 0, 3, "TAPI line 2 out"}, {second, "wave/in", LINEERR_INVALDEVICECLASS, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Buffer buffer;
    VARSTRING* id = buffer.As<VARSTRING>();
    ASSERT_EQ(t.lineGetID(c.line, 0, 0, LINECALLSELECT_LINE, id, c.cls), c.result);
    if (c.result != 0) continue;
    ASSERT_EQ(id->dwStringSize, c.size);
    unsigned number = 0;
    // Little-endian over dwStringSize bytes: bytes 0x05, 0x00, 0x00 give 5.
    for (std::uint32_t i = 0; i < id->dwStringSize; ++i) number |= unsigned{buffer.bytes[id->dwStringOffset + i]} << (8 * i);
    // Whether to query an in or an out device follows from the expected name.
    const bool out = std::strstr(c.device, "out") != nullptr;
    char name[32] = {};
    if (out) {
      platform::WAVEOUTCAPS caps;
      ASSERT_EQ(platform::waveOutGetDevCaps(number, &caps, sizeof caps), 0u);
      // The name buffer is zeroed beforehand, so the comparison below stops at the name's end.
      std::memcpy(name, caps.szPname, sizeof caps.szPname);
    } else {
      platform::WAVEINCAPS caps;
      ASSERT_EQ(platform::waveInGetDevCaps(number, &caps, sizeof caps), 0u);
      std::memcpy(name, caps.szPname, sizeof caps.szPname);
    }
    EXPECT_STREQ(name, c.device);
  }
}

// Opens line 1 of the root and dies holding it.
QRVLX_CHILD(hold_line_and_die) {
  // Runs in a spawned child process, which loads the runtime on its own.
  const Tapi& t = Runtime();
  HLINEAPP app = 0;
  std::uint32_t devices = 0;
  // Exit codes 2 and 3 tell which step failed; an empty callback is enough, since no message is
  // checked.
  if (t.lineInitialize(&app, nullptr, [](std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                         std::uintptr_t) {}, "child", &devices) != 0)
    return 2;
  HLINE line = 0;
  if (t.lineOpen(app, 0, &line, 0x20002, 0, 0, LINECALLPRIVILEGE_OWNER, 4, nullptr) != 0) return 3;
  // Killed without closing the line or shutting down, so the line can only be freed through the
  // holder's death.
  kill(getpid(), SIGKILL);
  return 4;
}

// Tries to open line 1; exits with lineOpen's verdict.
QRVLX_CHILD(try_line) {
  const Tapi& t = Runtime();
  HLINEAPP app = 0;
  std::uint32_t devices = 0;
  if (t.lineInitialize(&app, nullptr, [](std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                         std::uintptr_t) {}, "child", &devices) != 0)
    return 2;
  HLINE line = 0;
  const std::int32_t result = t.lineOpen(app, 0, &line, 0x20002, 0, 0, LINECALLPRIVILEGE_OWNER, 4, nullptr);
  t.lineShutdown(app);
  // 0 when the line opened, 1 when it was refused as allocated, 5 for any other result.
  return result == 0 ? 0 : result == LINEERR_ALLOCATED ? 1 : 5;
}

TEST_F(LinesTest, OneProcessHoldsALineAndAKilledHolderFreesIt) {
  Start(kTwoLines, true);
  // While this process holds the line, the child gets LINEERR_ALLOCATED and exits with 1.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("try_line")), 1);
  ASSERT_EQ(t.lineClose(line_), 0);
  line_ = 0;
  // 128 + SIGKILL is the status the test expects for a child killed by that signal.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("hold_line_and_die")), 128 + SIGKILL);
  HLINE line = 0;
  // The killed holder no longer blocks the line.
  EXPECT_EQ(t.lineOpen(app_, 0, &line, 0x20002, 0, 0, LINECALLPRIVILEGE_OWNER, 4, nullptr), 0);
}

}  // namespace
}  // namespace tapitest
