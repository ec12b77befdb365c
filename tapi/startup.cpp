// TapiInit and TapiShutdown: TAPI for the process, from the first control instance to
// the last.
#include <new>

#include "channels/async_slot.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/readprof.h"
#include "tapi/callback.h"
#include "tapi/lifecycle.h"
#include "tapi/names.h"
#include "tapi/state.h"
#include "tapi/tapi.h"
#include "tapi/trace.h"

namespace qrvlx::tapi {

namespace {

// This range is offered to lineNegotiateAPIVersion with the major version in the high 16 bits and
// the minor in the low 16, the layout DescribeDevice prints.
constexpr std::uint32_t kLowApiVersion = 0x00010000;
constexpr std::uint32_t kHighApiVersion = 0x000F0FFF;

// Start-up logging follows the global control's LogStartup, not any line owner's Log level.
bool Verbose() { return g_Control.LogStartup != 0; }

// dwTotalSize repeats the 4096-byte block size. SetNumericParameter can later overwrite the last
// three fields.
void SetInitialCallParams(LINECALLPARAMS& p) {
  p.dwTotalSize = static_cast<std::uint32_t>(kVariableBlockSize);
  p.dwBearerMode = 0;
  p.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
  p.dwCallParamFlags = LINECALLPARAMFLAGS_IDLE;
}

// Prints a string TAPI stored inside the block at offset. It is skipped when empty, or when offset
// plus size would reach past the 4096 bytes.
void LogString(const char* label, const VariableBlock& caps, std::uint32_t size, std::uint32_t offset) {
  if (size == 0 || offset + size > kVariableBlockSize) return;
  LogPrintf("%s%.*s\n", label, static_cast<int>(size), caps.Text(offset));
}

// A failed negotiation is only traced. version stays 0 and is still passed to lineGetDevCaps,
// whose failure ends the description.
void DescribeDevice(std::uint32_t device) {
  TapiState& t = Tapi();
  std::uint32_t version = 0;
  LINEEXTENSIONID extension{};
  const std::int32_t r =
      lineNegotiateAPIVersion(t.hLineApp, device, kLowApiVersion, kHighApiVersion, &version, &extension);
  if (r != 0)
    TapiSetupTrace(r, "lineNegotiateAPIVersion(0x%lx,%ld,0x%lx,0x%lx,&TAPIVer,&ExtID)",
                   static_cast<unsigned long>(t.hLineApp), static_cast<long>(device),
                   static_cast<unsigned long>(kLowApiVersion), static_cast<unsigned long>(kHighApiVersion));
  LogPrintf("Device %d: TAPI version %x.%x\n", static_cast<int>(device), version >> 16, version & 0xFFFF);
  VariableBlock block;
  // The caps are written into a block whose first word VariableBlock already set to the total
  // size, telling TAPI how much it may fill.
  auto* caps = block.As<LINEDEVCAPS>();
  const std::int32_t c = lineGetDevCaps(t.hLineApp, device, version, 0, caps);
  if (c != 0) {
    TapiSetupTrace(c, "lineGetDevCaps(0x%lx,%ld,0x%lx,0x%lx,&DevCaps)", static_cast<unsigned long>(t.hLineApp),
                   static_cast<long>(device), static_cast<unsigned long>(version), 0ul);
    return;
  }
  LogPrintf("            Media Modes: 0x%lx - %s\n", static_cast<unsigned long>(caps->dwMediaModes),
            MediaModeNames(caps->dwMediaModes).c_str());
  LogString("           ProviderInfo: ", block, caps->dwProviderInfoSize, caps->dwProviderInfoOffset);
  LogString("             SwitchInfo: ", block, caps->dwSwitchInfoSize, caps->dwSwitchInfoOffset);
  LogString("               LineName: ", block, caps->dwLineNameSize, caps->dwLineNameOffset);
}

}  // namespace

// With a dialette connected nothing is initialised and true is returned.
bool TapiInit() {
  if (DialetteConnected()) return true;
  TapiState& t = Tapi();
  // Cleared so that the waits, which stop on Exiting, work again after an earlier shutdown in this
  // process.
  t.Exiting = false;
  try {
    // Failing this allocation is the only way TapiInit returns false.
    t.CallParams = std::make_unique<VariableBlock>();
  } catch (const std::bad_alloc&) {
    ErrorBox(30002, "Not enough memory");
    return false;
  }
  SetInitialCallParams(*CallParams());
  std::uint32_t devices = 0;
  const std::int32_t r = lineInitialize(&t.hLineApp, nullptr, &LineCallBack, "Quorvel", &devices);
  TapiSetupTrace(r, "lineInitialize(&hLineApp,0x%lx,LineCallBack,\"Quorvel\",&NrDevs)", 0ul);
  // A failed lineInitialize is not fatal: the handle and count are zeroed, so the channel table
  // gets no TAPI lines and true is still returned.
  if (r != 0) {
    t.hLineApp = 0;
    devices = 0;
  }
  t.NrDevs = static_cast<std::uint16_t>(devices);
  if (Verbose()) {
    LogPrintf("hLineApp=0x%lx\n", static_cast<unsigned long>(t.hLineApp));
    LogPrintf("%ld TAPI line devices installed\n", static_cast<long>(t.NrDevs));
  }
  SetTapiLineDeviceCount(t.NrDevs);
  if (Verbose())
    for (std::uint32_t d = 0; d < t.NrDevs; ++d) DescribeDevice(d);
  // The TAPI record, when the channel table has one, starts answering after one ring.
  if (ScChan* record = TapiRecord()) record->RingsBeforeAnswer = 1;
  return true;
}

// The result is dropped because the channel layer's hook returns nothing.
void StartTapi() { (void)TapiInit(); }

// Exiting is set first so that any wait still looping ends at its next check. The freed call
// parameters then make the numeric parameters report errors.
void TapiShutdown() {
  TapiState& t = Tapi();
  t.Exiting = true;
  t.CallParams.reset();
  TapiCloseLine();
  // A line still assigned (its control went without giving it back) is freed here.
  CloseAsyncSlotInRecord(TapiRecordIndex());
  // The named mutex held while a line is assigned is released before it is destroyed.
  if (t.LineMutex) {
    t.LineMutex->Release();
    t.LineMutex.reset();
  }
  t.Owner = nullptr;
  // A failing lineShutdown is only logged. The handle and device count are cleared anyway, so no
  // TAPI lines stay numbered.
  if (t.hLineApp != 0) {
    const std::int32_t r = lineShutdown(t.hLineApp);
    if (r != 0) LogPrintf("lineShutdown(0x%lx)=%s\n", static_cast<unsigned long>(t.hLineApp), TapiErrorName(r).c_str());
  }
  t.hLineApp = 0;
  SetTapiLineDeviceCount(0);
}

}  // namespace qrvlx::tapi
