// StartInstance and StopInstance: the process-wide start-up that the first control
// instance performs and the shut-down of the last, and the VOX resource pool.
#include "linectl/instance.h"

#include <unistd.h>
#include <sys/syscall.h>

#include <ctime>
#include <optional>
#include <string>

#include "audio/sound_card.h"
#include "channels/dxapi.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "channels/vox_pool.h"
#include "common/binding/dialapi.h"
#include "common/binding/runtime_files.h"
#include "common/depdump.h"
#include "common/log.h"
#include "common/readprof.h"
#include "common/strsave.h"
#include "config/board_scan.h"
#include "config/device_config.h"
#include "config/device_dump.h"
#include "config/device_map.h"
#include "config/tone_section.h"
#include "linectl/back_ends.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "linectl/voip_layer.h"
#include "phrases/prompt_files.h"
#include "platform/kernel/shared_memory.h"
#include "platform/window/window.h"
#include "simulator/simulator.h"
#include "tapi/tapi.h"

namespace qrvlx {

namespace {

// Counts instances started by StartInstance and not yet stopped; it is raised before the
// first-instance check and lowered only after the last-instance check, so the value 1 marks both
// the first start (StartProcess) and the last stop (StopProcess).
int g_running = 0;  // running instances
// Cleared by StopInstance when the stopping control is the owner, so a stopped control is not left
// holding the sound card.
LineOwner* g_sound_owner = nullptr;
// One mapping per process, set by the first OpenVoxResourcePool that finds voice lines and reset
// in StopProcess; g_vox_pool_size holds its entry count.
std::optional<platform::SharedMemory> g_vox_pool;
int g_vox_pool_size = 0;

constexpr const char* kModuleName = "QRVLX.OCX";
// A fixed name, so every process that opens the pool maps the same shared memory.
constexpr const char* kVoxPoolName = "QRvlxAssignVoxObject";

unsigned ThreadNumber() { return static_cast<unsigned>(syscall(SYS_gettid)); }
bool Verbose() { return g_Control.LogStartup != 0; }
unsigned long Ptr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

// First instance only: settings, log, channel table, device map and line counts.
void StartProcess(platform::HWND window, LineOwner* control) {
  // ReadControlSettings fills g_Control, which the popup switch, Verbose and the log calls below
  // read, so it must come first.
  ReadControlSettings();
  SetErrorPopupEnabled(g_Control.ErrorPopup != 0);
  LogInit();
  LogEnable();
  LogTimeStamps(true);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // asctime_r writes at most 26 characters including its trailing newline, so 64 bytes are enough
  // and the format string adds no newline of its own.
  localtime_r(&now, &local);
  char stamp[64];
  asctime_r(&local, stamp);
  LogPrintf("Logging begins at %s", stamp);

  ProvideBackEnds();
  // Whether the dial runtime was allocated; together with the device map, it later decides whether
  // to scan for boards and which back ends start.
  const bool allocated = DialAlloc();
  InstallVoipLayer(Verbose() || g_Control.LogForce != 0);

  // The hooks hand the tone, device-map and prompt-file sections of the settings to their own
  // readers.
  OtherSettingsHooks hooks;
  hooks.read_tones = &config::ReadTones;
  hooks.read_device_map = &config::ReadDeviceMap;
  hooks.prompt_file = &qrvlx::IpfSettingsHandler;
  ReadOtherSettings(hooks);
  (void)audio::WaveInit();  // a failure has shown its error box; the methods then find no device
  voice::InstallSoundCardEngine();

  LogPrintf("STARTED instance #%d of %s in %s (hCtl=x%lx, hWnd=x%x)\n", g_running, kModuleName, OwnModulePath(),
            Ptr(control), static_cast<unsigned>(window));
  LogPrintf("%s [%d channel version] control loaded\n", "Quorvel - 5.2", MaxScChannels);
  LogPrintf("Build %d.%d.%d %s %s\n", 5, 2, 0, __DATE__, __TIME__);
  if (Verbose()) {
    LogPuts("Dumping Init information.\n");
    DumpControlSettings();
    DumpVoiceSettings();
    qrvlx::IpfDumpToLog();
    config::DumpTones();
    config::DumpDeviceMap();
    LogSysInfo();
    // The runtime's libraries where the binding loads them, then this module; file
    // time and path only, and an empty line after each dump.
    for (const char* lib : {"libSRLmt.DLL", "libDXXmt.DLL", "libDTImt.DLL", "libFaxmt.DLL", "mnti.DLL"}) {
      DumpDependencies(DialAPIRuntimePath(lib).c_str(), false, false, true, true);
      LogPuts("\n");
    }
    DumpDependencies(OwnModulePath(), false, false, true, true);
    LogPuts("\n");
  }

  int scanned = 0;
  // Boards are scanned only when the runtime was allocated, Dialette is not connected and the
  // device map is empty; otherwise scanned stays 0.
  if (allocated && !DialetteConnected() && config::TheDeviceMap().Empty()) scanned = config::DxScanForBoards();
  ChooseStartupBackEnds(allocated, scanned, &tapi::StartTapi);
  simulator::ResetSimulatedLine();
}

void StopProcess() {
  if (Verbose()) {
    LogPrintf("%s last StopInstance()\n", kModuleName);
    LogPuts("QRVLX control unloading\n");
    LogPuts("=========================================================================\n");
  }
  // Teardown runs roughly in reverse of StartProcess: links and back ends first, then tones, wave
  // audio and the dial runtime.
  simulator::ShutdownSimulatorLink();
  tapi::TapiShutdown();
  qrvlx::IpfReleaseAll();
  config::FreeTones();
  audio::WaveShutdown();
  DialDeAlloc();
  // The pool goes before the log closes, so that its lines are written.
  LogPuts("Begin Vox Pool Deinitialization\n");
  if (g_vox_pool) {
    // The pool's entries are emptied before the mapping is closed, so the span given to
    // SetVoxPoolEntries no longer points into unmapped memory.
    SetVoxPoolEntries({});
    // A failed close is only logged; the mapping is reset and the size zeroed either way.
    if (g_vox_pool->close() != 0) LogPuts("UnmapViewOfFile Fails for Vox Resource Pool\n");
    g_vox_pool.reset();
    g_vox_pool_size = 0;
  }
  LogPuts("End Vox Pool Deinitialization\n");
  LogExit();
  // The next first instance reads qrvlx.ini afresh: a key taken out of the file in
  // between is back at its default. The text settings point into the text store,
  // so they are reset before it is freed.
  ResetSettings();
  StrFreeAll();
}

}  // namespace

int CQrvlxCtrl::RunningInstances() { return g_running; }

// Returns false only when a second non-hub instance meets a connected Dialette; the timer failure
// below shows an error box but still returns true.
bool CQrvlxCtrl::StartInstance(platform::HWND window, LineOwner* control, int controlType) {
  ++g_running;
  LogPrintf("=== Begin 32Bit StartInstance(hWnd=x0%lx, hCtl=0x%lx, cType=%d, Thread=0x%x) #%d ===\n",
            static_cast<unsigned long>(window), Ptr(control), controlType, ThreadNumber(), g_running);
  if (Verbose() && g_running > 1) LogPrintf("=== Start Instance #%d begins ===\n", g_running);
  LogSetID('V');
  simulator::DiscoverSimulator();
  // Example: one line control is running and Dialette is connected; a second line control raises
  // the count to 2, hits this check, shows 30001 and puts the count back to 1. A hub control
  // passes.
  if (g_running > 1 && DialetteConnected() && controlType != kControlTypeHub) {
    ErrorBox(30001, "Dialette and Quorvel are already running.\nOnly one instance of each can be running at\nthe same time.");
    --g_running;  // this instance never runs, so StopInstance will not count it down
    return false;
  }
  if (g_running == 1) StartProcess(window, control);
  if (platform::SetTimer(window, kTimerId, kTimerMs) == 0) {
    ErrorBox(20099, "No timers available.\n\nTo run this application you need\nto close one or more programs using\ntimers and try again.");
  }
  LogPrintf("=== End 32Bit StartInstance(hWnd=x0%lx, hCtl=0x%lx, cType=%d, Thread=0x%x) #%d ===\n",
            static_cast<unsigned long>(window), Ptr(control), controlType, ThreadNumber(), g_running);
  return true;
}

void CQrvlxCtrl::StopInstance(platform::HWND window, LineOwner* control, int line) {
  LogPrintf("=== Begin 32Bit StopInstance(hWnd=x0%lx, hCtl=0x%lx, Thread=0x%x) #%d ===\n",
            static_cast<unsigned long>(window), Ptr(control), ThreadNumber(), g_running);
  // The timer is killed before anything else, so no timer tick reaches a control that is being
  // torn down.
  platform::KillTimer(window, kTimerId);
  if (Verbose()) {
    LogPrintf("STOPPING instance #%d of %s in %s (x%lx)\n", g_running, kModuleName, OwnModulePath(), Ptr(control));
  }
  if (line != 0) {
    // The line is unassigned only when it is nonzero, has a channel and its back end supplies
    // UnAssign.
    if (ScChan* c = Chan(line); c != nullptr && c->DxApi.UnAssign != nullptr) c->DxApi.UnAssign(nullptr, line);
  }
  if (g_sound_owner == control) g_sound_owner = nullptr;
  // A count of 0 means more stops than starts: the call warns and returns without decrementing, so
  // the counter never goes below zero.
  if (g_running == 0) {
    ErrorBox(30026, "WARNING: QRVLX instance count < 0 !");
    return;
  }
  // StopProcess runs while the count is still 1; the counter reaches 0 only afterwards.
  if (g_running == 1) StopProcess();
  --g_running;
  LogPrintf("=== End 32Bit StopInstance(hWnd=x0%lx, hCtl=0x%lx, Thread=0x%x) #%d ===\n",
            static_cast<unsigned long>(window), Ptr(control), ThreadNumber(), g_running);
}

void OpenVoxResourcePool(int instance) {
  // With no voice line in the device map, no pool is made and VoxResourcePool stays nullptr.
  const int highest = config::HighestVoiceLine(config::TheDeviceMap());
  if (highest == 0) return;
  if (g_vox_pool) {
    LogPrintf("Vox Resource Pool Shares in Instance #%d\n", instance);
    return;
  }
  // One 4-byte entry per voice line, each set to -1 (free) by the initializer; for example, a
  // highest voice line of 8 gives 32 bytes and 8 entries.
  auto pool = platform::SharedMemory::Create(kVoxPoolName, static_cast<std::size_t>(highest) * 4, [highest](void* data) {
    auto* entries = static_cast<std::int32_t*>(data);
    for (int i = 0; i < highest; ++i) entries[i] = -1;
  });
  // Both failures are logged and leave the process without a pool, so a later instance tries
  // again.
  if (!pool) {
    LogPrintf("CQrvlxCtrl::CreateFileMapping Fails for Vox Resource Pool in Instance #%d\n", instance);
    return;
  }
  if (pool->data() == nullptr) {
    LogPrintf("CQrvlxCtrl::MapViewOfFile Fails for Vox Resource Pool in Instance #%d\n", instance);
    return;
  }
  // created() tells whether this call made the shared memory or opened one that already existed.
  if (pool->created()) {
    LogPrintf("Vox Resource Pool First Time Initialization in Instance #%d\n", instance);
  } else {
    LogPrintf("Vox Resource Pool Shares in Instance #%d\n", instance);
  }
  g_vox_pool = std::move(*pool);
  g_vox_pool_size = highest;
  // The entries are published to SetVoxPoolEntries only after the mapping has moved into
  // g_vox_pool, so the span points at the kept mapping.
  SetVoxPoolEntries({static_cast<std::int32_t*>(g_vox_pool->data()), static_cast<std::size_t>(highest)});
}

// Callers must test for nullptr; the entry count comes from VoxResourcePoolSize.
int* VoxResourcePool() { return g_vox_pool ? static_cast<int*>(g_vox_pool->data()) : nullptr; }
int VoxResourcePoolSize() { return g_vox_pool_size; }

LineOwner* SoundCardOwner() { return g_sound_owner; }
void SetSoundCardOwner(LineOwner* owner) { g_sound_owner = owner; }

}  // namespace qrvlx
