// The COM runtime: in-process servers found in the registry stand-in and loaded with dlopen.
#include "platform/com/com.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/kernel/registry.h"

namespace platform {
namespace {

// Counts CoInitialize calls on this thread only; CoGetClassObject refuses to work on a thread
// whose count is zero.
thread_local int tls_init_count = 0;

struct Library {
  void* handle = nullptr;
  DllGetClassObjectFn get_class_object = nullptr;
  DllCanUnloadNowFn can_unload_now = nullptr;
};

struct Loaded {
  std::mutex mutex;
  std::map<std::string, Library> libraries;  // by path
};

Loaded& Libraries() {
  // The map is never deleted, so it is not destroyed when static objects are torn down at exit.
  static Loaded* loaded = new Loaded;  // libraries stay loaded to the end of the process
  return *loaded;
}

std::string ClassKey(REFCLSID clsid) { return "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(clsid); }

// Loads (or finds) a server library; nullptr when it cannot be loaded.
HRESULT LoadServer(const std::string& path, Library* out) {
  Loaded& loaded = Libraries();
  std::lock_guard lock(loaded.mutex);
  // A path already in the map is reused, so each library is opened once however many classes it
  // serves; the Library record is copied out, so its function pointers stay usable after the lock
  // is released.
  auto it = loaded.libraries.find(path);
  if (it == loaded.libraries.end()) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return CO_E_DLLNOTFOUND;
    Library lib;
    lib.handle = handle;
    lib.get_class_object = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    lib.can_unload_now = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    // A library without DllGetClassObject is closed again and not recorded; DllCanUnloadNow is
    // optional and only matters to CoFreeUnusedLibraries.
    if (lib.get_class_object == nullptr) {
      ::dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    it = loaded.libraries.emplace(path, lib).first;
  }
  *out = it->second;
  return S_OK;
}

template <class Fn>
HRESULT CallExport(std::string_view path, const char* name) {
  // Opens the library just for this one call and closes it afterwards; a missing export gives
  // CO_E_ERRORINDLL.
  void* handle = ::dlopen(std::string(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<Fn>(::dlsym(handle, name));
  HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
  ::dlclose(handle);
  return hr;
}

}  // namespace

// The first call on a thread returns S_OK and later ones S_FALSE; the reserved pointer and the
// flags are not examined.
HRESULT CoInitializeEx(void*, std::uint32_t) { return tls_init_count++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void CoUninitialize() {
  // Calls beyond the matching initializations are ignored rather than driving the count negative.
  if (tls_init_count > 0) --tls_init_count;
}

HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (tls_init_count == 0) return CO_E_NOTINITIALIZED;
  // Only in-process contexts are served; a context with neither in-process flag gets
  // REGDB_E_CLASSNOTREG.
  if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) return REGDB_E_CLASSNOTREG;
  // The server path is the default value of the class's InProcServer32 key; a missing or empty
  // value means the class is not registered.
  auto path = registry::GetString(ClassKey(clsid) + "\\InProcServer32", "");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  Library lib;
  if (HRESULT hr = LoadServer(*path, &lib); FAILED(hr)) return hr;
  return lib.get_class_object(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, iid, object);
}

void CoFreeUnusedLibraries() {
  Loaded& loaded = Libraries();
  std::lock_guard lock(loaded.mutex);
  for (auto it = loaded.libraries.begin(); it != loaded.libraries.end();) {
    // Libraries without DllCanUnloadNow are never unloaded; the others are closed and erased when
    // the export answers S_OK.
    if (it->second.can_unload_now != nullptr && it->second.can_unload_now() == S_OK) {
      ::dlclose(it->second.handle);
      it = loaded.libraries.erase(it);
    } else {
      ++it;
    }
  }
}

bool IsServerLibraryLoaded(std::string_view path) {
  Loaded& loaded = Libraries();
  std::lock_guard lock(loaded.mutex);
  return loaded.libraries.contains(std::string(path));
}

HRESULT CLSIDFromProgID(const char* prog_id, CLSID* clsid) {
  if (prog_id == nullptr || clsid == nullptr) return E_INVALIDARG;
  auto text = registry::GetString(std::string("HKEY_CLASSES_ROOT\\") + prog_id + "\\CLSID", "");
  if (!text) return CO_E_CLASSSTRING;
  return CLSIDFromString(text->c_str(), clsid);
}

// A zero-size request becomes one byte, so the result does not depend on how malloc treats zero.
void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* CoTaskMemRealloc(void* block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT RegisterInprocServer(REFCLSID clsid, std::string_view description, std::string_view module_path,
                             std::string_view threading_model, std::string_view prog_id) {
  registry::Batch batch;  // the class's keys under one hold of the lock, each written once
  std::string key = ClassKey(clsid);
  std::string server = key + "\\InProcServer32";
  if (!registry::CreateKey(server)) return E_ACCESSDENIED;
  // The setters return zero on success, hence the negations; the first failure skips the remaining
  // writes.
  bool ok = !registry::SetString(key, "", description) && !registry::SetString(server, "", module_path);
  if (ok && !threading_model.empty()) ok = !registry::SetString(server, "ThreadingModel", threading_model);
  if (ok && !prog_id.empty()) {
    std::string prog = "HKEY_CLASSES_ROOT\\" + std::string(prog_id);
    // The ProgID leads back to the class through its CLSID subkey, and the class leads to the
    // ProgID through its ProgID subkey.
    ok = registry::CreateKey(prog + "\\CLSID").has_value() && registry::CreateKey(key + "\\ProgID").has_value() &&
         !registry::SetString(prog, "", description) &&
         !registry::SetString(prog + "\\CLSID", "", GuidToString(clsid)) &&
         !registry::SetString(key + "\\ProgID", "", prog_id);
  }
  // The batch is committed only when every write succeeded; any failure returns E_ACCESSDENIED.
  if (ok) ok = batch.Commit() == ERROR_SUCCESS;
  return ok ? S_OK : E_ACCESSDENIED;
}

HRESULT UnregisterInprocServer(REFCLSID clsid, std::string_view prog_id) {
  const registry::Batch batch;  // both deletions under one hold of the lock
  // Deletion results are ignored, so unregistering a class that was never registered still returns
  // S_OK.
  if (!prog_id.empty()) (void)registry::DeleteTree("HKEY_CLASSES_ROOT\\" + std::string(prog_id));
  (void)registry::DeleteTree(ClassKey(clsid));
  return S_OK;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  // Gives the file name of the loaded object containing address, or an empty string when dladdr
  // cannot tell.
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

// The library is loaded just for the registration call, so registering leaves nothing in the map
// that LoadServer and CoFreeUnusedLibraries manage.
HRESULT RegisterServerLibrary(std::string_view path) { return CallExport<DllRegisterServerFn>(path, "DllRegisterServer"); }

HRESULT UnregisterServerLibrary(std::string_view path) {
  return CallExport<DllUnregisterServerFn>(path, "DllUnregisterServer");
}

}  // namespace platform
