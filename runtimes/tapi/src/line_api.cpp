// The line functions: starting and ending an application, versions, capabilities,
// opening and closing line devices, their ids, rings and call information.
#include <tapi.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/window/window.h"
#include "runtimes/tapi/src/farend_server.h"
#include "runtimes/tapi/src/messages.h"
#include "runtimes/tapi/src/provider.h"
#include "runtimes/tapi/src/varsize.h"

using namespace tapisim;

namespace {

constexpr std::uint32_t kLowestVersion = 0x00010004;
constexpr std::uint32_t kHighestVersion = 0x00020002;

// Device ids are zero-based indices into the loaded lines.
bool ValidDevice(const Provider& p, std::uint32_t device) { return device < p.lines.size(); }

// The machine-wide mutex name uses the one-based line number, so every process opening the same
// device id contends for the same mutex.
std::string MutexName(std::size_t line) { return "QrvlxTapiLine" + std::to_string(line + 1); }

// Closes an open line: its calls end without messages, the machine-wide hold ends.
void CloseLine(Provider& p, LineDevice& line) {
  // The line's index comes from its position in the lines vector, so line must be an element of
  // p.lines.
  p.ForgetCalls(static_cast<std::size_t>(&line - p.lines.data()));
  if (line.holder.valid()) {
    // A line closed on another thread than it was opened on stays held until this
    // process ends: the machine-wide lock belongs to the opening thread.
    [[maybe_unused]] const bool released = line.holder.Release();
    [[maybe_unused]] const auto closed = line.holder.close();
  }
  // The holder is replaced even if release or close failed, so the line can be opened again in
  // this process.
  line.holder = platform::Mutex();
  // An open_handle of zero is what marks the line closed to every other function and to the
  // far-end commands.
  line.open_handle = 0;
  line.app = 0;
}

}  // namespace

TAPISIM_API int32_t lineInitialize(HLINEAPP* lphLineApp, void*, LINECALLBACK lpfnCallback, const char*,
                                   uint32_t* lpdwNumDevs) {
  // Pointers are checked before the lock and before any failure injected through FAIL.
  if (lphLineApp == nullptr || lpdwNumDevs == nullptr || lpfnCallback == nullptr) return LINEERR_INVALPOINTER;
  Provider& p = Provider::Get();
  HLINEAPP app = 0;
  {
    std::lock_guard hold(p.mutex);
    // A failure injected by the far end's FAIL command is returned before any state changes.
    if (std::int32_t error = SyncFailure(p, "lineInitialize"); error != 0) return error;
    // The first application loads the devices from tapi.ini; later ones share the same list.
    if (p.apps.empty()) p.LoadDevices();
    app = p.next_app++;
    p.apps[app].callback = lpfnCallback;
    *lpdwNumDevs = static_cast<uint32_t>(p.lines.size());
  }
  // The window is made without the lock: making it calls its procedure.
  const platform::HWND window = MakeCallbackWindow(app);
  {
    std::lock_guard hold(p.mutex);
    // The window is stored only after it exists; until then the app entry has a callback but no
    // window.
    p.apps[app].window = window;
  }
  // Each successful initialize and open tries to start the control socket; another process that
  // already serves it keeps it.
  ServeFarEnd();
  *lphLineApp = app;
  return 0;
}

TAPISIM_API int32_t lineShutdown(HLINEAPP hLineApp) {
  Provider& p = Provider::Get();
  platform::HWND window = 0;
  {
    std::lock_guard hold(p.mutex);
    if (std::int32_t error = SyncFailure(p, "lineShutdown"); error != 0) return error;
    auto it = p.apps.find(hLineApp);
    if (it == p.apps.end()) return LINEERR_INVALAPPHANDLE;
    for (LineDevice& line : p.lines)
      if (line.app == hLineApp && line.open_handle != 0) CloseLine(p, line);
    window = it->second.window;
    p.apps.erase(it);
    // The last application to shut down unloads the devices, so the next lineInitialize rereads
    // tapi.ini.
    if (p.apps.empty()) p.UnloadDevices();
  }
  DestroyCallbackWindow(window);
  return 0;
}

TAPISIM_API int32_t lineNegotiateAPIVersion(HLINEAPP hLineApp, uint32_t dwDeviceID, uint32_t dwAPILowVersion,
                                            uint32_t dwAPIHighVersion, uint32_t* lpdwAPIVersion,
                                            LINEEXTENSIONID* lpExtensionID) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineNegotiateAPIVersion"); error != 0) return error;
  if (!p.apps.contains(hLineApp)) return LINEERR_INVALAPPHANDLE;
  if (!ValidDevice(p, dwDeviceID)) return LINEERR_BADDEVICEID;
  if (lpdwAPIVersion == nullptr || lpExtensionID == nullptr) return LINEERR_INVALPOINTER;
  // The requested range must overlap the supported range and be ordered; the reply is the lower of
  // the two highs, so a request for 0x00010004 to 0x00030000 gets 0x00020002.
  if (dwAPILowVersion > kHighestVersion || dwAPIHighVersion < kLowestVersion || dwAPILowVersion > dwAPIHighVersion)
    return LINEERR_INCOMPATIBLEAPIVERSION;
  *lpdwAPIVersion = std::min(dwAPIHighVersion, kHighestVersion);
  *lpExtensionID = LINEEXTENSIONID{};
  return 0;
}

TAPISIM_API int32_t lineNegotiateExtVersion(HLINEAPP hLineApp, uint32_t dwDeviceID, uint32_t, uint32_t,
                                            uint32_t, uint32_t* lpdwExtVersion) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineNegotiateExtVersion"); error != 0) return error;
  if (!p.apps.contains(hLineApp)) return LINEERR_INVALAPPHANDLE;
  if (!ValidDevice(p, dwDeviceID)) return LINEERR_BADDEVICEID;
  if (lpdwExtVersion == nullptr) return LINEERR_INVALPOINTER;
  // The provider has no extensions: version 0.
  *lpdwExtVersion = 0;
  return 0;
}

TAPISIM_API int32_t lineGetDevCaps(HLINEAPP hLineApp, uint32_t dwDeviceID, uint32_t, uint32_t,
                                   LINEDEVCAPS* lpLineDevCaps) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineGetDevCaps"); error != 0) return error;
  if (!p.apps.contains(hLineApp)) return LINEERR_INVALAPPHANDLE;
  if (!ValidDevice(p, dwDeviceID)) return LINEERR_BADDEVICEID;
  if (lpLineDevCaps == nullptr) return LINEERR_INVALPOINTER;
  // The fixed part must fit; the variable strings go after it as far as dwTotalSize allows.
  if (lpLineDevCaps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  const DeviceConfig& c = p.lines[dwDeviceID].config;
  LINEDEVCAPS& caps = *lpLineDevCaps;
  ClearFixed(&caps);
  VarFiller var(&caps, caps.dwTotalSize, sizeof(LINEDEVCAPS));
  var.Put(c.provider_info, caps.dwProviderInfoSize, caps.dwProviderInfoOffset);
  var.Put(c.switch_info, caps.dwSwitchInfoSize, caps.dwSwitchInfoOffset);
  var.Put(c.name, caps.dwLineNameSize, caps.dwLineNameOffset);
  std::string classes = "tapi/line";
  // The class list is "tapi/line" followed by each configured wave class, with a NUL after each;
  // the default config gives tapi/line, wave/in and wave/out.
  for (const std::string& cls : c.wave_classes) classes += '\0' + cls;
  classes += '\0';
  var.PutBytes(classes.data(), static_cast<std::uint32_t>(classes.size()), 1, caps.dwDeviceClassesSize,
               caps.dwDeviceClassesOffset);
  // Permanent ids are one-based, unlike the device id.
  caps.dwPermanentLineID = dwDeviceID + 1;
  caps.dwStringFormat = STRINGFORMAT_ASCII;
  caps.dwAddressModes = LINEADDRESSMODE_ADDRESSID;
  caps.dwNumAddresses = 1;
  caps.dwBearerModes = LINEBEARERMODE_VOICE;
  caps.dwMediaModes = c.media_modes;
  // Tone modes and frequency count follow ToneGeneration, so a line configured with no tones
  // reports zero for both.
  caps.dwGenerateToneModes = c.tone_generation ? LINETONEMODE_BEEP | LINETONEMODE_CUSTOM : 0;
  caps.dwGenerateToneMaxNumFreq = c.tone_generation ? 2 : 0;
  caps.dwGenerateDigitModes = LINEDIGITMODE_DTMF;
  caps.dwMonitorDigitModes = c.monitor_digit_modes;
  caps.dwMaxNumActiveCalls = 1;
  caps.dwRingModes = 1;
  caps.dwLineStates = LINEDEVSTATE_RINGING | LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED;
  // Needed and used sizes come from the filler, so a buffer too small for the strings still
  // returns success with dwNeededSize larger than dwUsedSize.
  caps.dwNeededSize = var.needed();
  caps.dwUsedSize = var.used();
  return 0;
}

TAPISIM_API int32_t lineOpen(HLINEAPP hLineApp, uint32_t dwDeviceID, HLINE* lphLine, uint32_t, uint32_t,
                             uintptr_t dwCallbackInstance, uint32_t dwPrivileges, uint32_t dwMediaModes,
                             const LINECALLPARAMS*) {
  Provider& p = Provider::Get();
  {
    std::lock_guard hold(p.mutex);
    if (std::int32_t error = SyncFailure(p, "lineOpen"); error != 0) return error;
    if (!p.apps.contains(hLineApp)) return LINEERR_INVALAPPHANDLE;
    if (!ValidDevice(p, dwDeviceID)) return LINEERR_BADDEVICEID;
    if (lphLine == nullptr) return LINEERR_INVALPOINTER;
    LineDevice& line = p.lines[dwDeviceID];
    if ((dwPrivileges & (LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_NONE)) == 0)
      return LINEERR_INVALPRIVSELECT;
    // An owner must ask for at least one media mode, all of them within OpenMediaModes: with 0x0C,
    // asking 0x04 succeeds and 0x10 fails because 0x10 & ~0x0C is 0x10.
    if ((dwPrivileges & LINECALLPRIVILEGE_OWNER) != 0 &&
        (dwMediaModes == 0 || (dwMediaModes & ~line.config.open_media_modes) != 0))
      return LINEERR_INVALMEDIAMODE;
    // A line can be open only once in this process, whatever application opened it.
    if (line.open_handle != 0) return LINEERR_ALLOCATED;
    // One process of the machine holds a line; a holder that dies frees it.
    auto holder = platform::Mutex::Create(MutexName(dwDeviceID), false);
    if (!holder) return LINEERR_RESOURCEUNAVAIL;
    // Waiting with a zero timeout never blocks; an abandoned mutex counts as acquired because its
    // previous holder died.
    const platform::DWORD waited = holder->Wait(0);
    if (waited != platform::WAIT_OBJECT_0 && waited != platform::WAIT_ABANDONED) {
      (void)holder->close();
      return LINEERR_ALLOCATED;
    }
    line.holder = std::move(*holder);
    // Line handles come from a counter and are never zero, since zero marks a closed line.
    line.open_handle = p.next_line++;
    line.app = hLineApp;
    line.instance = dwCallbackInstance;
    // Each open resets the ring count to the configured Rings, discarding any earlier
    // lineSetNumRings.
    line.num_rings = line.config.rings;
    *lphLine = line.open_handle;
  }
  ServeFarEnd();
  return 0;
}

TAPISIM_API int32_t lineClose(HLINE hLine) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineClose"); error != 0) return error;
  LineDevice* line = p.LineByHandle(hLine);
  if (line == nullptr) return LINEERR_INVALLINEHANDLE;
  CloseLine(p, *line);
  return 0;
}

TAPISIM_API int32_t lineSetStatusMessages(HLINE hLine, uint32_t, uint32_t) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineSetStatusMessages"); error != 0) return error;
  // The status masks are accepted and ignored; only the handle is checked.
  return p.LineByHandle(hLine) != nullptr ? 0 : LINEERR_INVALLINEHANDLE;
}

TAPISIM_API int32_t lineGetID(HLINE hLine, uint32_t, HCALL, uint32_t dwSelect, VARSTRING* lpDeviceID,
                              const char* lpszDeviceClass) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineGetID"); error != 0) return error;
  LineDevice* line = p.LineByHandle(hLine);
  if (line == nullptr) return LINEERR_INVALLINEHANDLE;
  // Only the line itself can be asked about; address and call selections are refused.
  if (dwSelect != LINECALLSELECT_LINE) return LINEERR_INVALCALLSELECT;
  if (lpDeviceID == nullptr || lpszDeviceClass == nullptr) return LINEERR_INVALPOINTER;
  if (lpDeviceID->dwTotalSize < sizeof(VARSTRING)) return LINEERR_STRUCTURETOOSMALL;
  std::string cls = lpszDeviceClass;
  for (char& ch : cls) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const auto& classes = line->config.wave_classes;
  // The class must be one of the line's configured wave classes, compared in lower case;
  // "tapi/line" is not accepted here.
  if (std::find(classes.begin(), classes.end(), cls) == classes.end()) return LINEERR_INVALDEVICECLASS;
  const auto index = static_cast<std::uint32_t>(line - p.lines.data());
  std::uint32_t id = index;
  // wave/in and wave/out ids are offset by the line's index from the first wave device: with
  // first_out 3, line index 1 answers 4; "comm" answers the bare index.
  if (cls == "wave/in") id = p.wave.first_in + index;
  if (cls == "wave/out" || cls == "wave") id = p.wave.first_out + index;
  // The id is laid out little-endian, and IdSize keeps only its lowest bytes: IdSize=2 with id
  // 0x0103 gives the bytes 03 01.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                 static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
  ClearFixed(lpDeviceID);
  VarFiller var(lpDeviceID, lpDeviceID->dwTotalSize, sizeof(VARSTRING));
  var.PutBytes(bytes, line->config.id_size, 0, lpDeviceID->dwStringSize, lpDeviceID->dwStringOffset);
  lpDeviceID->dwStringFormat = STRINGFORMAT_BINARY;
  lpDeviceID->dwNeededSize = var.needed();
  lpDeviceID->dwUsedSize = var.used();
  return 0;
}

TAPISIM_API int32_t lineGetNumRings(HLINE hLine, uint32_t, uint32_t* lpdwNumRings) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineGetNumRings"); error != 0) return error;
  LineDevice* line = p.LineByHandle(hLine);
  if (line == nullptr) return LINEERR_INVALLINEHANDLE;
  if (lpdwNumRings == nullptr) return LINEERR_INVALPOINTER;
  *lpdwNumRings = line->num_rings;
  return 0;
}

TAPISIM_API int32_t lineSetNumRings(HLINE hLine, uint32_t, uint32_t dwNumRings) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineSetNumRings"); error != 0) return error;
  LineDevice* line = p.LineByHandle(hLine);
  if (line == nullptr) return LINEERR_INVALLINEHANDLE;
  // Any value is stored unchecked; it lasts until the line is closed and reopened.
  line->num_rings = dwNumRings;
  return 0;
}

TAPISIM_API int32_t lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  if (std::int32_t error = SyncFailure(p, "lineGetCallInfo"); error != 0) return error;
  Call* call = p.CallByHandle(hCall);
  if (call == nullptr) return LINEERR_INVALCALLHANDLE;
  if (lpCallInfo == nullptr) return LINEERR_INVALPOINTER;
  if (lpCallInfo->dwTotalSize < sizeof(LINECALLINFO)) return LINEERR_STRUCTURETOOSMALL;
  LINECALLINFO& info = *lpCallInfo;
  ClearFixed(&info);
  const LineDevice& line = p.lines[call->line];
  // The owning line's current open handle is reported.
  info.hLine = line.open_handle;
  info.dwLineDeviceID = static_cast<std::uint32_t>(call->line);
  info.dwBearerMode = LINEBEARERMODE_VOICE;
  info.dwMediaMode = call->media_mode;
  info.dwCallID = call->handle;
  info.dwCallStates = 0xFFFF;
  info.dwMonitorDigitModes = call->monitoring ? LINEDIGITMODE_DTMF : 0;
  info.dwOrigin = call->role == Role::kIncoming ? LINECALLORIGIN_INBOUND : LINECALLORIGIN_OUTBOUND;
  info.dwReason = call->reason;
  info.dwNumOwners = 1;
  info.dwCallParamFlags = call->secure ? LINECALLPARAMFLAGS_SECURE : 0;
  VarFiller var(&info, info.dwTotalSize, sizeof(LINECALLINFO));
  var.Put(call->ani, info.dwCallerIDSize, info.dwCallerIDOffset);
  var.Put(call->caller_name, info.dwCallerIDNameSize, info.dwCallerIDNameOffset);
  // The caller-id flags show which parts exist: both ani and name give ADDRESS|NAME, neither gives
  // UNKNOWN.
  info.dwCallerIDFlags = (call->ani.empty() ? 0 : LINECALLPARTYID_ADDRESS) |
                         (call->caller_name.empty() ? 0 : LINECALLPARTYID_NAME);
  if (info.dwCallerIDFlags == 0) info.dwCallerIDFlags = LINECALLPARTYID_UNKNOWN;
  var.Put(call->dnis, info.dwCalledIDSize, info.dwCalledIDOffset);
  info.dwCalledIDFlags = call->dnis.empty() ? LINECALLPARTYID_UNKNOWN : LINECALLPARTYID_ADDRESS;
  info.dwNeededSize = var.needed();
  info.dwUsedSize = var.used();
  return 0;
}
