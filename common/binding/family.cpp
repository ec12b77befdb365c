// Library families of the runtime: their file names, loading on first use under a
// once-only lock, the function tables, the trace byte and the sinks.
#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "common/binding/binding_internal.h"
#include "common/binding/runtime_files.h"
#include "common/log.h"
#include "common/readprof.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/sysinfo.h"

namespace dialapi {
namespace {

// The functions of each family, in their fixed order.
constexpr const char* kDtiNames[] = {
    "dt_open", "dt_close", "dt_setevtmsk", "dt_setidle", "dt_settssig", "dt_setsigmod",
    "dt_xmitwink", "dt_setparm", "dt_getparm", "dt_getctinfo", "dt_getxmitslot", "dt_listen",
    "dt_unlisten", "ATDT_TSSGBIT", "ATDT_BDMODE"};
// Loads each library family of the runtime once, on the first Resolve for it, and records the
// address of every function named in the family's list. Positions in these lists index the loaded
// entries, so Resolve and Peek find a function by looking up its name here. kFamilies gives each
// family's file names, description and list in Family order, and FamilyState holds the once flag,
// the module and the entries. EnsureSetup installs default sinks and trace flags once, the
// exported DialAPI functions replace them, and ToMain, ToSecondary and SetPrefix forward to
// whatever is installed.
constexpr const char* kVoiceNames[] = {
    "dx_open", "dx_close", "dx_play", "dx_playiottdata", "dx_rec", "dx_reciottdata",
    "dx_mreciottdata", "dx_setuio", "dx_setchxfercnt", "dx_getdig", "dx_clrdigbuf",
    "dx_setdigtyp", "dx_dial", "dx_sethook", "dx_wink", "dx_stopch", "dx_setevtmsk",
    "dx_setparm", "dx_getparm", "dx_bldtngen", "dx_playtone", "dx_bldst", "dx_blddt",
    "dx_bldstcad", "dx_blddtcad", "dx_addtone", "dx_enbtone", "dx_distone", "dx_deltones",
    "dx_chgfreq", "dx_chgdur", "dx_chgrepcnt", "dx_initcallp", "dx_setsvmt", "dx_getsvmt",
    "dx_adjsv", "dx_setsvcond", "dx_clrsvcond", "dx_getcursv", "dx_gtcallid",
    "dx_gtextcallid", "dx_getctinfo", "dx_getxmitslot", "dx_listen", "dx_unlisten",
    "ag_getxmitslot", "ag_listen", "ag_unlisten", "dx_fileopen", "dx_fileclose",
    "dx_fileread", "dx_filewrite", "dx_fileseek", "dx_filechsize", "dx_filecommit",
    "dx_fileerrno", "ATDX_TERMMSK", "ATDX_BUFDIGS", "ATDX_CPTERM", "ATDX_CONNTYPE",
    "ATDX_CPERROR", "ATDX_HOOKST", "ATDX_LINEST", "ATDX_STATE", "ATDX_TRCOUNT", "ATDX_FWVER",
    "ATDX_CHNUM", "ATDX_ANSRSIZ"};
constexpr const char* kFaxNames[] = {"ATFX_CHTYPE"};
constexpr const char* kSrlNames[] = {
    "sr_enbhdlr", "sr_dishdlr", "sr_waitevt", "sr_getevtdev", "sr_getevttype", "sr_getevtlen",
    "sr_getevtdatap", "sr_getboardcnt", "ATDV_NAMEP", "ATDV_LASTERR", "ATDV_ERRMSGP",
    "ATDV_SUBDEVS"};
constexpr const char* kPriNames[] = {
    "cc_Open", "cc_Close", "cc_MakeCall", "cc_WaitCall", "cc_AcceptCall", "cc_AnswerCall",
    "cc_DropCall", "cc_ReleaseCall", "cc_Restart", "cc_GetANI", "cc_GetDNIS", "cc_GetParm",
    "cc_SetParm", "cc_StartTrace", "cc_StopTrace", "cc_GetCRN", "cc_CRN2LineDev",
    "cc_CauseValue", "cc_ResultMsg", "cc_ResultValue"};
constexpr const char* kDm3Names[] = {
    "mntEnumMpathDevice", "mntOpenMpath", "mntCloseMpath", "mntGetMpathAddr", "mntSetExitNotify",
    "mntSendMessage", "mntAllocateMMB", "mntClearMMB", "mntFreeMMB", "mntTransGen", "qMsgVarFieldPut",
    "qMsgVarFieldGet", "mntCompFind", "mntCompUse", "mntCompUnuse", "mntClusterAllocate", "mntClusterFree",
    "mntClusterCompByAttr", "mntClusterSlotInfo", "mntClusterTSAssign", "mntClusterTSUnassign",
    "mntClusterActivate", "mntClusterDeactivate", "mntGetLastError", "mntErrorText"};
constexpr const char* kGcNames[] = {"gc_GetNetworkH", "gc_ErrorValue", "gc_ResultMsg"};

// first is the file tried before second, and description appears only in the not-found trace line.
// names and count form the lookup list whose positions index FamilyState::entries.
struct FamilyInfo {
  const char* first;   // nullptr: none
  const char* second;
  const char* description;
  const char* const* names;
  std::size_t count;
};

// Takes the count from the array's length, so adding a name to a list cannot put it out of step
// with its count.
template <std::size_t N>
constexpr FamilyInfo Info(const char* first, const char* second, const char* description,
                          const char* const (&names)[N]) {
  return {first, second, description, names, N};
}

// Entries must stay in the order of the Family enumerators, because every lookup indexes this
// array by the enumerator's value. The T1/E1 and PRI families name the same files but are bound
// separately, each with its own table; Global Call has only a second name.
constexpr std::array<FamilyInfo, static_cast<std::size_t>(Family::kCount)> kFamilies = {
    Info("LIBDTI.DLL", "LIBDTIMT.DLL", "This DLL contains the functions for Dialogic T1/E1 resources", kDtiNames),
    Info("LIBDXXX.DLL", "LIBDXXMT.DLL", "This DLL contains the functions for Dialogic voice resources", kVoiceNames),
    Info("LIBFAX.DLL", "LIBFAXMT.DLL", "This DLL contains the functions for Dialogic fax resources", kFaxNames),
    Info("LIBSRL.DLL", "LIBSRLMT.DLL", "This DLL contains the functions for Dialogic event management", kSrlNames),
    Info("LIBDTI.DLL", "LIBDTIMT.DLL", "This DLL contains the functions for Dialogic PRI resources", kPriNames),
    Info("MNTI.DLL", "MNTI.DLL", "This DLL contains the functions for Dialogic DM3 resources", kDm3Names),
    Info(nullptr, "LIBGC.DLL", "This DLL contains the functions for Dialogic Global Call resources", kGcNames),
};

// bound becomes true only at the end of Bind, after module and entries are written, so Peek never
// reads a half-filled table; module stays null when neither file loaded.
struct FamilyState {
  std::once_flag once;
  std::atomic<bool> bound{false};
  void* module = nullptr;
  std::vector<void*> entries;
};

std::array<FamilyState, static_cast<std::size_t>(Family::kCount)> families;
// Becomes true once any family loads its first-named file. It then decides which event-management
// file is tried and marks any later second-named load as a version conflict.
std::atomic<bool> old_version{false};

// Stays zero until EnsureSetup runs, and Flags reads it without running setup.
std::atomic<std::uint8_t> trace_flags{0};
std::atomic<DialAPISink> main_sink{nullptr};
std::atomic<DialAPISink> secondary_sink{nullptr};
std::atomic<DialAPIPrefixSwitch> prefix_switch{nullptr};
std::once_flag setup_once;

void DebugSink(const char* text) { DebugOutputf("%s", text); }

// "LIBDXXMT.DLL" -> "libdxxmt.so"
std::string LinuxName(const char* name) {
  // Lowercases the name, drops a trailing ".dll" and adds a missing "lib" prefix: "MNTI.DLL"
  // becomes "mnti.dll", then "mnti", then "libmnti.so".
  std::string s;
  for (const char* p = name; *p; ++p) s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (s.size() > 4 && s.ends_with(".dll")) s.resize(s.size() - 4);
  if (!s.starts_with("lib")) s = "lib" + s;
  return s + ".so";
}

// Loads one file of a family; on failure `error` gets a Windows-style code.
void* Load(const char* name, long& error, std::string& path) {
  // path is filled even on failure. The stat call tells a missing file (126) apart from one that
  // exists but dlopen rejects (193), and the not-found line reports this code for each file.
  path = DialAPIRuntimePath(name).string();
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    error = 126;  // the module was not found
    return nullptr;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) error = 193;  // present but not a loadable module
  return module;
}

void LogFound(const std::string& path, void* module) {
  char line[512];
  std::snprintf(line, sizeof line, "DialAPI:%s found.\n", path.c_str());
  ToMain(line);
  // The version string is optional; only a library that exports this symbol adds the
  // ProductVersion line.
  if (auto* version = static_cast<const char*>(dlsym(module, "qrvlx_product_version"))) {
    std::snprintf(line, sizeof line, "  %s %s\n", "ProductVersion", version);
    ToMain(line);
  }
  struct stat st{};
  // The date shown is the file's last modification time in local time, month first.
  if (stat(path.c_str(), &st) == 0) {
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    std::snprintf(line, sizeof line, "  Created %02u/%02u/%04u %02u:%02u\n", tm.tm_mon + 1u, static_cast<unsigned>(tm.tm_mday),
                  tm.tm_year + 1900u, static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min));
    ToMain(line);
  }
}

void Bind(Family family) {
  const FamilyInfo& info = kFamilies[static_cast<std::size_t>(family)];
  FamilyState& state = families[static_cast<std::size_t>(family)];
  // Event management is bound here, once, so that it is bound, and visible to Peek, before any
  // voice function can be resolved.
  if (family == Family::kVoice) Resolve(Family::kSrl, "sr_enbhdlr");  // binds event management first

  long error1 = 0, error2 = 0;
  std::string path1, path2, path;
  void* module = nullptr;
  // Event management tries exactly one file: the first-named one if an earlier family already
  // loaded a first-named file, otherwise the second-named one. Every other family tries its
  // first-named file when it has one and falls back to the second. Global Call therefore only ever
  // tries its second.
  bool try_first = info.first != nullptr && (family != Family::kSrl || old_version.load());
  bool try_second = family != Family::kSrl || !old_version.load();
  if (try_first) {
    module = Load(info.first, error1, path1);
    if (module != nullptr) {
      // This is the only place old_version becomes true, so it reflects only the families bound so
      // far.
      old_version = true;
      path = path1;
    }
  }
  if (module == nullptr && try_second) {
    module = Load(info.second, error2, path2);
    if (module != nullptr) {
      path = path2;
      // Reached when an earlier family loaded its first-named file but this one fell back to its
      // second-named file.
      if (old_version.load()) ToMain("DIALOGIC VERSION CONFLICT: 4.1 and newer version found.\n");
    }
  }
  if (module == nullptr) {
    // A missing library is reported only when some trace bit is set; both error codes are shown,
    // with 0 for a file that was not tried.
    if (Flags() != 0) {
      char line[512];
      std::snprintf(line, sizeof line, "DialAPI:%s/%s not found %ld/%ld : %s\n",
                    info.first != nullptr ? info.first : "", info.second, error1, error2, info.description);
      ToMain(line);
    }
  } else {
    if (Flags() != 0) LogFound(path, module);
    state.module = module;
    // Every slot exists even where dlsym finds nothing, so each listed name has an index here, and
    // a null slot means the library does not export that function.
    state.entries.resize(info.count);
    for (std::size_t i = 0; i < info.count; ++i) state.entries[i] = dlsym(module, info.names[i]);
  }
  // Set even when nothing loaded; Peek then returns nullptr because the module is null.
  state.bound = true;
}

// Returns count for a name not in the family's list, which every caller treats as out of range.
std::size_t IndexOf(Family family, const char* name) {
  const FamilyInfo& info = kFamilies[static_cast<std::size_t>(family)];
  for (std::size_t i = 0; i < info.count; ++i)
    if (std::strcmp(info.names[i], name) == 0) return i;
  return info.count;
}

}  // namespace

void EnsureSetup() {
  // All trace bits start on only when the control settings ask for startup or forced logging;
  // otherwise tracing stays off until a caller sets bits.
  std::call_once(setup_once, [] {
    main_sink = &LogPuts;
    secondary_sink = &DebugSink;
    prefix_switch = &LogTimeStamps;
    std::uint8_t flags = 0;
    if (g_Control.LogStartup != 0 || g_Control.LogForce != 0) flags = kDialTraceAll;
    trace_flags = flags;
  });
}

Resolved Resolve(Family family, const char* name) {
  EnsureSetup();
  FamilyState& state = families[static_cast<std::size_t>(family)];
  // call_once makes concurrent first callers wait until Bind finishes, and a family whose files
  // were missing is never tried again.
  std::call_once(state.once, [family] { Bind(family); });
  Resolved r;
  // library and fn separate "no file loaded" from "file loaded but name not listed or not
  // exported", which LogMissing words differently.
  r.library = state.module != nullptr;
  std::size_t i = IndexOf(family, name);
  if (r.library && i < state.entries.size()) r.fn = state.entries[i];
  return r;
}

// Unlike Resolve, Peek neither runs setup nor binds, so tracing can use it without loading
// anything; it returns nullptr until Resolve has bound the family.
void* Peek(Family family, const char* name) {
  FamilyState& state = families[static_cast<std::size_t>(family)];
  if (!state.bound.load() || state.module == nullptr) return nullptr;
  std::size_t i = IndexOf(family, name);
  return i < state.entries.size() ? state.entries[i] : nullptr;
}

std::uint8_t Flags() { return trace_flags.load(std::memory_order_relaxed); }

void ToMain(const char* text) {
  if (DialAPISink sink = main_sink.load()) sink(text);
}

void ToSecondary(const char* text) {
  if (DialAPISink sink = secondary_sink.load()) sink(text);
}

bool SetPrefix(bool on) {
  DialAPIPrefixSwitch sw = prefix_switch.load();
  // With no switch installed, the requested state is returned unchanged.
  return sw != nullptr ? sw(on) : on;
}

void SetLastErrorNotImplemented() { platform::SetLastError(120); }
int SaveLastError() { return static_cast<int>(platform::GetLastError()); }
void RestoreLastError(int code) { platform::SetLastError(static_cast<platform::DWORD>(code)); }

}  // namespace dialapi

using namespace dialapi;

std::uint8_t DialAPISetTraceFlags(std::uint8_t flags) {
  EnsureSetup();
  // Returns the flags that were in force before the exchange.
  return trace_flags.exchange(flags);
}

std::uint8_t DialAPIGetTraceFlags() {
  EnsureSetup();
  return trace_flags.load();
}

void DialAPISetTraceBits(std::uint8_t bits) {
  EnsureSetup();
  trace_flags.fetch_or(bits);
}

void DialAPIClearTraceBits(std::uint8_t bits) {
  EnsureSetup();
  trace_flags.fetch_and(static_cast<std::uint8_t>(~bits));
}

void DialAPISetSinks(DialAPISink main, DialAPISink secondary, DialAPIPrefixSwitch prefix) {
  // Setup runs first so that its one-time defaults cannot later overwrite these sinks, and a null
  // sink drops every line sent to it. The three stores are separate, so another thread may briefly
  // see a mix of old and new values.
  EnsureSetup();
  main_sink = main;
  secondary_sink = secondary;
  prefix_switch = prefix;
}

bool DialAPIOldVersion() { return old_version.load(); }

std::filesystem::path DialAPIRuntimeDirectory() {
  // A set but empty QRVLX_RUNTIME_DIR is ignored. Without a platform library folder, the path
  // falls back to "qrvlx" under the current directory.
  if (const char* env = std::getenv("QRVLX_RUNTIME_DIR"); env != nullptr && *env != '\0') return env;
  // The runtimes are private to the product: they sit in a folder of their own under
  // the product's libraries, never in a folder the system loader searches.
  return platform::PlatformLibraryDirectory().value_or(".") / kPrivateLibraryFolder;
}

std::filesystem::path DialAPIRuntimePath(const char* name) { return DialAPIRuntimeDirectory() / LinuxName(name); }
