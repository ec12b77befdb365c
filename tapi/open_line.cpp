// TapiOpenLine and TapiCloseLine: the process's one open TAPI line device.
#include <array>

#include "common/log.h"
#include "common/readprof.h"
#include "tapi/lifecycle.h"
#include "tapi/state.h"
#include "tapi/tapi.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// The range of API versions offered in negotiation. The major version is in the high word and the
// minor in the low word, and that is how the negotiated version is logged.
constexpr std::uint32_t kLowApiVersion = 0x00010000;
constexpr std::uint32_t kHighApiVersion = 0x000F0FFF;
// The call privileges asked for on the line. They are separate bits, so adding them equals OR-ing
// them.
constexpr std::uint32_t kPrivileges = LINECALLPRIVILEGE_OWNER + LINECALLPRIVILEGE_MONITOR;
// The one lineOpen result that starts the retry with single media modes.
constexpr std::int32_t kInvalMediaMode = static_cast<std::int32_t>(0x8000002Fu);
// The single media modes tried when the line refuses its whole set, in this order.
constexpr std::array<std::uint32_t, 4> kSingleMediaModes = {
    LINEMEDIAMODE_UNKNOWN, LINEMEDIAMODE_INTERACTIVEVOICE, LINEMEDIAMODE_AUTOMATEDVOICE, LINEMEDIAMODE_DATAMODEM};

// Startup logging of the negotiated versions is switched on by the global control's LogStartup.
bool Verbose() { return g_Control.LogStartup != 0; }

// Every open writes its handle into t.hLine and passes the device number as the callback instance,
// which MessageLogLine prints as the channel.
std::int32_t Open(std::uint32_t device, std::uint32_t version, std::uint32_t modes) {
  TapiState& t = Tapi();
  return lineOpen(t.hLineApp, device, &t.hLine, version, 0, static_cast<std::uintptr_t>(device), kPrivileges, modes,
                  nullptr);
}

// Opens the line with the union of the single media modes it accepts.
std::int32_t HackMediaMode(std::uint32_t device, std::uint32_t version) {
  // Each single mode is tried by opening the line and closing it at once, and a refused mode is
  // skipped. For example, if only UNKNOWN and INTERACTIVEVOICE open, the final open asks for their
  // OR. If none opens, it asks for 0.
  TapiState& t = Tapi();
  DebugOutputf("HackMediaMode()!!\n");
  std::uint32_t accepted = 0;
  for (const std::uint32_t mode : kSingleMediaModes) {
    if (Open(device, version, mode) != 0) continue;
    (void)lineClose(t.hLine);
    // hLine is zeroed after each trial close, so a trial handle is not left in the shared state.
    t.hLine = 0;
    accepted |= mode;
  }
  const std::int32_t r = Open(device, version, accepted);
  TapiSetupTrace(r, "lineOpen(0x%lx,%ld,0x%lx,&hLine,0x%lx,0x%lx,0x%lx,OWNER+MONITOR,0x%lx,NULL)",
                 static_cast<unsigned long>(t.hLineApp), static_cast<long>(device), static_cast<unsigned long>(t.hLine),
                 static_cast<unsigned long>(version), 0ul, static_cast<unsigned long>(device),
                 static_cast<unsigned long>(accepted));
  if (r == 0) LogPrintf("hLine=0x%lx\n", static_cast<unsigned long>(t.hLine));
  return r;
}

// The wave device id a device class answers, or -1.
std::int64_t WaveId(const char* deviceClass) {
  TapiState& t = Tapi();
  // The VARSTRING is placed in a VariableBlock of kVariableBlockSize bytes, and the size check
  // below keeps the read inside that block.
  VariableBlock block;
  auto* id = block.As<VARSTRING>();
  const std::int32_t r = lineGetID(t.hLine, 0, 0, LINECALLSELECT_LINE, id, deviceClass);
  TapiSetupTrace(r, "lineGetID(0x%lx,0,0,LINECALLSELECT_LINE,&VarString,\"%s\")", static_cast<unsigned long>(t.hLine),
                 deviceClass);
  if (r != 0) return -1;
  const std::uint32_t size = id->dwStringSize;
  // Only ids of 1, 2 or 4 bytes that end within the block are accepted. Any other id is logged and
  // gives -1, the same as a failed lineGetID.
  if ((size != 1 && size != 2 && size != 4) || id->dwStringOffset + size > kVariableBlockSize) {
    LogPrintf("*ERROR* lineGetID(%s), string size=%ld\n", deviceClass, static_cast<long>(size));
    return -1;
  }
  // Little-endian, upper bytes 0.
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.Text(id->dwStringOffset));
  std::uint32_t value = 0;
  // Byte i is shifted into bits 8·i, so the bytes 03 00 give 3.
  for (std::uint32_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

// The wave device of one direction: its own class's id, else the "wave" id, else none.
std::int32_t ChooseWaveIn(std::int32_t device, std::int64_t own, std::int64_t shared) {
  const long d = device;
  if (own >= 0) {
    LogPrintf("Line device %ld uses WAVE input device %u\n", d, static_cast<unsigned>(own));
    return static_cast<std::int32_t>(own);
  }
  if (shared >= 0) {
    LogPrintf("Line device %ld: no WAVE/in support, using 'WAVE' device %u\n", d, static_cast<unsigned>(shared));
    return static_cast<std::int32_t>(shared);
  }
  LogPrintf("Line device %ld: no WAVE input support\n", d);
  return -1;
}

// Chosen the same way as the input device, from the "wave/out" id and then the shared one.
std::int32_t ChooseWaveOut(std::int32_t device, std::int64_t own, std::int64_t shared) {
  const long d = device;
  if (own >= 0) {
    LogPrintf("Line device %ld uses WAVE output device %u\n", d, static_cast<unsigned>(own));
    return static_cast<std::int32_t>(own);
  }
  if (shared >= 0) {
    LogPrintf("Line device %ld: no WAVE/out support, using 'WAVE' device %u\n", d, static_cast<unsigned>(shared));
    return static_cast<std::int32_t>(shared);
  }
  LogPrintf("Line device %ld: no WAVE output support\n", d);
  return -1;
}

// Each failure after negotiation ends here: TAPI is shut down and NrDevs is set to 0.
bool OpenFailed() {
  TapiShutdown();
  Tapi().NrDevs = 0;
  return false;
}

}  // namespace

bool TapiOpenLine(std::int32_t device) {
  TapiState& t = Tapi();
  const auto dev = static_cast<std::uint32_t>(device);
  std::uint32_t version = 0;
  LINEEXTENSIONID extension{};
  // Neither negotiation result is checked. The first failure that ends the open is lineGetDevCaps.
  std::int32_t r = lineNegotiateAPIVersion(t.hLineApp, dev, kLowApiVersion, kHighApiVersion, &version, &extension);
  TapiSetupTrace(r, "lineNegotiateAPIVersion(0x%lx,%ld,0x%lx,0x%lx,&TAPIVer,&ExtID)",
                 static_cast<unsigned long>(t.hLineApp), static_cast<long>(device),
                 static_cast<unsigned long>(kLowApiVersion), static_cast<unsigned long>(kHighApiVersion));
  if (Verbose()) LogPrintf("Device %d TAPI version %x.%x\n", device, version >> 16, version & 0xFFFF);

  std::uint32_t extVersion = 0;
  r = lineNegotiateExtVersion(t.hLineApp, dev, version, kLowApiVersion, kHighApiVersion, &extVersion);
  TapiSetupTrace(r, "lineNegotiateExtVersion(0x%lx,%ld,0x%lx,0x%lx,0x%lx,&ExtVer)",
                 static_cast<unsigned long>(t.hLineApp), static_cast<long>(device), static_cast<unsigned long>(version),
                 static_cast<unsigned long>(kLowApiVersion), static_cast<unsigned long>(kHighApiVersion));
  if (r == 0 && Verbose()) LogPrintf("TAPI extension API version %x.%x\n", extVersion >> 16, extVersion & 0xFFFF);

  VariableBlock block;
  auto* caps = block.As<LINEDEVCAPS>();
  r = lineGetDevCaps(t.hLineApp, dev, version, 0, caps);
  TapiSetupTrace(r, "lineGetDevCaps(0x%lx,%ld,0x%lx,0x%lx,&DevCaps)", static_cast<unsigned long>(t.hLineApp),
                 static_cast<long>(device), static_cast<unsigned long>(version), 0ul);
  if (r != 0) return OpenFailed();

  // SetOffHook reads this flag when deciding whether to start DTMF monitoring on an answered call.
  t.MonitorDigits = caps->dwMonitorDigitModes != 0;
  if (t.MonitorDigits)
    LogPrintf("Support for Monitor Digits = 0x%lx\n", static_cast<unsigned long>(caps->dwMonitorDigitModes));
  else
    LogPuts("No support for Monitor Digits\n");

  // The first open asks for every media mode the device reports.
  r = Open(dev, version, caps->dwMediaModes);
  TapiSetupTrace(r, "lineOpen(0x%lx,%ld,&hLine,0x%lx,0x%lx,0x%lx,OWNER+MONITOR,0x%lx,NULL)",
                 static_cast<unsigned long>(t.hLineApp), static_cast<long>(device), static_cast<unsigned long>(version),
                 0ul, static_cast<unsigned long>(device), static_cast<unsigned long>(caps->dwMediaModes));
  if (r == 0) LogPrintf("hLine=0x%lx\n", static_cast<unsigned long>(t.hLine));
  // Only this one error starts the single-mode retry, and the retry's result replaces r.
  if (r == kInvalMediaMode) r = HackMediaMode(dev, version);
  if (r != 0) {
    // hLine is cleared so that TapiCloseLine skips lineClose and GetHandle type 23 returns 0.
    t.hLine = 0;
    return OpenFailed();
  }

  // Ringing, connect and disconnect device states, plus changes in the number of calls on the
  // address, are asked for as status messages. MessageLogLine logs these as LINEDEVSTATE and
  // Address messages.
  const std::uint32_t lineStates = LINEDEVSTATE_RINGING + LINEDEVSTATE_CONNECTED + LINEDEVSTATE_DISCONNECTED;
  r = lineSetStatusMessages(t.hLine, lineStates, LINEADDRESSSTATE_NUMCALLS);
  TapiSetupTrace(r, "lineSetStatusMessages(0x%lx,0x%lx,0x%lx)", static_cast<unsigned long>(t.hLine),
                 static_cast<unsigned long>(lineStates), static_cast<unsigned long>(LINEADDRESSSTATE_NUMCALLS));
  if (r != 0) return OpenFailed();

  // All four ids are looked up in this order, and each lookup is traced. The shared "wave" id is
  // the fallback for both directions.
  const std::int64_t both = WaveId("wave");
  (void)WaveId("comm");  // only traced
  const std::int64_t in = WaveId("wave/in");
  const std::int64_t out = WaveId("wave/out");
  // A result of -1 leaves the device negative, and the media operations then report that it is
  // missing.
  t.WaveIn = ChooseWaveIn(device, in, both);
  t.WaveOut = ChooseWaveOut(device, out, both);
  return true;
}

void TapiCloseLine() {
  TapiState& t = Tapi();
  (void)DropCall(t.CurrhCall);
  // lineClose runs only when a line is open, and its result is traced for the owner.
  if (t.hLine != 0) {
    const std::int32_t r = lineClose(t.hLine);
    TapiTrace(t.Owner, r, "TapiCloseLine:lineClose(0x%lx,NULL,0)", static_cast<unsigned long>(t.hLine));
    t.hLine = 0;
  }
  // Closing the line ends every call TAPI still had on it.
  t.hCall = 0;
  t.HeldCall = 0;
  t.ConfCalls.fill(0);
  t.ConfCount = 0;
  // These are the unassigned values: SetOnHook compares PendingRequest with -1, CheckOpenLine uses
  // AssignedLine, and GetHandle type 20 returns Device.
  t.Device = -1;
  t.PendingRequest = -1;
  t.AssignedLine = 0;
}

}  // namespace qrvlx::tapi
