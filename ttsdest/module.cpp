// The module: its log objects, the first binding of the runtime, the class factory
// and the COM server's exports.
#include "ttsdest/module.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/binding/dialapi.h"
#include "common/log.h"
#include "platform/com/com.h"
#include "platform/com/ref_counted.h"
#include "platform/kernel/registry.h"
#include "ttsdest/aout.h"
#include "ttsdest/ttsdest.h"

namespace ttsdest {
namespace {

// Returns the load address of the shared object that contains this function, from dladdr, or 0
// when dladdr fails; the attach and detach lines print it.
unsigned long InstanceHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&InstanceHandle), &info) == 0) return 0;
  return reinterpret_cast<unsigned long>(info.dli_fbase);
}

// Opened in this order when the module loads, closed when it unloads. The second
// object is never written; the third, the newest of the loading thread, also
// receives the runtime's traces made on that thread.
struct ModuleLogs {
  CLogFile main;
  CLogFile second;
  CLogFile dependency;
  ModuleLogs() { main.WriteInfo("TTSDEST.DLL - DLL_PROCESS_ATTACH hInstance = 0x%lx\n", InstanceHandle()); }
  ~ModuleLogs() { main.WriteInfo("TTSDEST.DLL - DLL_PROCESS_DETACH hInstance = 0x%lx\n", InstanceHandle()); }
};

// A function-local static is built on its first call and destroyed at process exit, which writes
// the detach line.
ModuleLogs& Logs() {
  static ModuleLogs logs;
  return logs;
}

// The constructor attribute runs this when the library loads, so the three log objects are opened
// and the attach line is written before any export can be called.
__attribute__((constructor)) void AttachModule() { Logs(); }

TransferSettings& MutableTransfer() {
  static TransferSettings settings;
  return settings;
}

// The lock and the slot are created with new and never deleted, so callback traces and factory
// destructors that run during static destruction still find them.
std::mutex& CallbackLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unique_ptr<CLogFile>& CallbackSlot() {
  static auto* slot = new std::unique_ptr<CLogFile>;
  return *slot;
}

// The runtime's trace lines go to the log object of the thread that made the call.
void RuntimeTrace(const char* text) {
  // Traces from a thread that has no open log object are dropped.
  if (CLogFile* log = CLogFile::OfCallingThread(); log != nullptr) log->WriteError("%s", text);
}

// Debug output is cut at 250 characters.
void RuntimeDebugTrace(const char* text) { DebugOutputf("%.250s", text); }

void ReadTransferKey() {
  TransferSettings& t = MutableTransfer();
  char value[10];
  // ReadClassValue reports a value only when it exists as a string that fits, so a missing or
  // too-long value keeps the TransferSettings default.
  if (ReadClassValue("Transfer", "DoTransfer", value)) t.do_transfer = strcasecmp(value, "YES") == 0;
  if (ReadClassValue("Transfer", "TransferSize", value)) {
    unsigned size = 0;
    const char* end = value + std::strlen(value);
    // With "20000" the value becomes 20000. "70000" exceeds 0xFFFF and "12k" stops parsing at 'k',
    // so both keep the default.
    auto [p, ec] = std::from_chars(value, end, size);
    // Only a whole decimal number is taken; anything else keeps the default.
    if (ec == std::errc() && p == end && p != value && size <= 0xFFFF) t.transfer_size = static_cast<std::uint16_t>(size);
  }
}

class CAudioDestClassFactory final : public platform::RefCounted<platform::IClassFactory> {
 public:
  // Only IUnknown and IClassFactory are handed out, and each one adds a reference for the caller.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return platform::E_POINTER;
    if (iid == platform::IID_IUnknown || iid == platform::IID_IClassFactory) {
      *object = static_cast<platform::IClassFactory*>(this);
      AddRef();
      return platform::S_OK;
    }
    *object = nullptr;
    return platform::E_NOINTERFACE;
  }

  HRESULT CreateInstance(platform::IUnknown* outer, REFIID iid, void** object) override {
    CLogFile& log = ModuleLog();
    log.WriteInfo("TTSDEST.DLL - Into CAudioDestClassFactory::CreateInstance\n");
    if (object == nullptr) return platform::E_POINTER;
    *object = nullptr;
    if (outer != nullptr) {
      log.WriteError("ERROR - CAudioDestClassFactory::CreateInstance CLASS_E_NOAGGREGATION\n");
      return platform::CLASS_E_NOAGGREGATION;
    }
    auto* created = new (std::nothrow) CAOut;
    if (created == nullptr) {
      log.WriteError("ERROR - CAudioDestClassFactory::CreateInstance Unable to allocate main object.\n");
      return platform::E_FAIL;
    }
    // The object lives on its references: one held here while it is set up.
    ++ObjectCount();
    created->AddRef();
    if (!created->Initialise()) {
      // If setup fails, the setup reference is released and *object stays nullptr; the
      // QueryInterface failure below does the same.
      created->Release();
      log.WriteError("ERROR - CAudioDestClassFactory::CreateInstance initialization failed.\n");
      return platform::E_FAIL;
    }
    if (created->QueryInterface(iid, object) != platform::S_OK) {
      created->Release();
      log.WriteError("ERROR - CAudioDestClassFactory::CreateInstance QueryInterface failed.\n");
      return platform::E_NOINTERFACE;
    }
    // After a successful QueryInterface the caller holds its own reference, so the setup reference
    // is dropped.
    created->Release();
    log.WriteInfo("TTSDEST.DLL - Exit CAudioDestClassFactory::CreateInstance\n");
    return platform::S_OK;
  }

  HRESULT LockServer(int lock) override {
    if (lock) {
      ++LockCount();
      return platform::S_OK;
    }
    // The compare-exchange loop decrements only while the count is positive, so an unlock with no
    // matching lock cannot make it negative. At 0 the loop is skipped and the error is reported.
    long count = LockCount().load();
    while (count > 0 && !LockCount().compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) {
      ModuleLog().WriteError("ERROR - CAudioDestClassFactory::LockServer locking mechanism failed.\n");
      return platform::E_FAIL;
    }
    return platform::S_OK;
  }

 private:
  friend class platform::RefCounted<platform::IClassFactory>;
  // Destroying any factory closes the shared callback log, so the next CallbackTrace opens a new
  // object tagged with that call's device name.
  ~CAudioDestClassFactory() override { CloseCallbackLog(); }
};

std::string ClassKey(const char* sub_key) { return std::string(kAudioDestClassKey) + "\\" + sub_key; }

}  // namespace

std::atomic<long>& ObjectCount() {
  static std::atomic<long> count{0};
  return count;
}

std::atomic<long>& LockCount() {
  static std::atomic<long> count{0};
  return count;
}

CLogFile& ModuleLog() { return Logs().main; }
CLogFile& DependencyLog() { return Logs().dependency; }

const TransferSettings& Transfer() { return MutableTransfer(); }

void EnsureRuntimeBinding() {
  static std::once_flag once;
  // call_once sets the sinks, the trace bits and the transfer settings once per process, even when
  // several threads create objects at the same time.
  std::call_once(once, [] {
    DialAPISetSinks(RuntimeTrace, RuntimeDebugTrace, nullptr);
    DialAPISetTraceBits(kDialTraceResults | kDialTraceEvents | kDialTraceEntry | kDialTraceDumps);
    ReadTransferKey();
  });
}

// The callback log is made on first use and tagged with that call's device name; later calls for
// other devices write under the same tag until the log is closed. Its level is the higher of its
// own and the module log's.
void CallbackTrace(const char* device_name, const char* format, ...) {
  std::lock_guard lock(CallbackLock());
  std::unique_ptr<CLogFile>& slot = CallbackSlot();
  if (!slot) {
    slot = std::make_unique<CLogFile>();
    slot->SetTag(Tag(" TTSDEST Custom ", device_name).c_str());
    slot->SetLevel(std::max(slot->Level(), ModuleLog().Level()));
  }
  va_list args;
  va_start(args, format);
  slot->WriteV(2, format, args);
  va_end(args);
}

void CloseCallbackLog() {
  std::lock_guard lock(CallbackLock());
  CallbackSlot().reset();
}

std::string Tag(const char* role, const char* device_name) {
  // The thread id is cut to its first five digits: for role " TTSDEST Custom ", thread 123456 and
  // device "X", the tag is " TTSDEST Custom 12345 X".
  return std::string(role) + std::to_string(gettid()).substr(0, 5) + " " + device_name;
}

// Only string values count, and the stored data is cut at its first zero byte: "YES" takes 4 bytes
// and fits, while a 10-character value is refused.
bool ReadClassValue(const char* sub_key, const char* name, char (&value)[10]) {
  auto stored = platform::registry::GetValue(ClassKey(sub_key), name);
  if (!stored || stored->type != platform::REG_SZ) return false;
  std::string text(stored->data.begin(), stored->data.end());
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  // The value and its terminating zero must fit the 10-byte buffer.
  if (text.size() + 1 > sizeof value) return false;
  std::memcpy(value, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace ttsdest

using namespace ttsdest;

#define TTSDEST_EXPORT extern "C" __attribute__((visibility("default")))

TTSDEST_EXPORT platform::HRESULT DllGetClassObject(const platform::CLSID& clsid, const platform::IID& iid,
                                                   void** object) {
  if (object == nullptr) return platform::E_POINTER;
  *object = nullptr;
  // Only this class is served; any other CLSID gets E_FAIL.
  if (clsid != CLSID_KorrinAudioDest) return platform::E_FAIL;
  if (iid != platform::IID_IUnknown && iid != platform::IID_IClassFactory) return platform::E_NOINTERFACE;
  // Each call makes a new factory.
  auto* factory = new (std::nothrow) CAudioDestClassFactory;
  if (factory == nullptr) return platform::E_OUTOFMEMORY;
  *object = static_cast<platform::IClassFactory*>(factory);
  return platform::S_OK;
}

TTSDEST_EXPORT platform::HRESULT DllCanUnloadNow() {
  // The answer is S_OK only when no objects are counted and no server locks are held.
  return ObjectCount() != 0 || LockCount() != 0 ? platform::S_FALSE : platform::S_OK;
}

// A symbol of this library alone, to find its file: the exported DllRegisterServer may
// resolve to another server's in a process that has several (a program linked with
// the TTS control's library).
[[maybe_unused]] static const char kModuleAnchor = 0;

// The results of the registration calls are ignored, so this always returns S_OK.
TTSDEST_EXPORT platform::HRESULT DllRegisterServer() {
  (void)platform::RegisterInprocServer(CLSID_KorrinAudioDest, "Korrin Audio Destination Object",
                                       platform::ModulePathOf(&kModuleAnchor),
                                       "Apartment");
  const std::string format = std::string(kAudioDestClassKey) + "\\AudioFormat";
  const std::string timing = std::string(kAudioDestClassKey) + "\\AudioTiming";
  (void)platform::registry::CreateKey(format);
  (void)platform::registry::CreateKey(timing);
  (void)platform::registry::SetString(format, "Format", "ANY");
  (void)platform::registry::SetString(format, "Speed", "ANY");
  (void)platform::registry::SetString(timing, "WaitTimeInMilliSeconds", "500");
  (void)platform::registry::SetString(timing, "SleepTimeInMilliSeconds", "200");
  return platform::S_OK;
}

TTSDEST_EXPORT platform::HRESULT DllUnregisterServer() {
  // Subkeys are deleted before the class key itself; the results are ignored.
  const std::string key = kAudioDestClassKey;
  (void)platform::registry::DeleteKey(key + "\\AudioTiming");
  (void)platform::registry::DeleteKey(key + "\\AudioFormat");
  (void)platform::registry::DeleteKey(key + "\\InProcServer32");
  (void)platform::registry::DeleteKey(key);
  return platform::S_OK;
}
