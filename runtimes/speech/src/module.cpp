// The library's COM server entry points: class factories for the enumerator and the
// multimedia destination, unloading, and registration in the registry stand-in.
#include <atomic>

#include "platform/com/ref_counted.h"
#include "platform/com/com.h"
#include "runtimes/speech/include/speech.h"
#include "runtimes/speech/src/enumerator.h"
#include "runtimes/speech/src/mm_audio_dest.h"
#include "runtimes/speech/src/module_count.h"

namespace speech {
namespace {

using platform::E_NOINTERFACE;
using platform::E_POINTER;
using platform::S_OK;

using Creator = HRESULT (*)(REFIID iid, void** object);

// Each factory makes one class through its Creator function; DllGetClassObject makes a new factory
// for each call.
class ClassFactory final : public platform::RefCounted<platform::IClassFactory> {
 public:
  explicit ClassFactory(Creator create) : create_(create) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == platform::IID_IClassFactory) {
      *object = static_cast<platform::IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Aggregation is not supported: any outer object is refused after *object is cleared.
    if (outer) return platform::CLASS_E_NOAGGREGATION;
    return create_(iid, object);
  }
  // Counts locks in ServerLocks for DllCanUnloadNow; an unlock with none held is undone and
  // answers E_FAIL, so the count goes from 0 to -1 and back to 0.
  HRESULT LockServer(int lock) override {
    if (lock) {
      ++ServerLocks();
    } else if (--ServerLocks() < 0) {
      ++ServerLocks();
      return platform::E_FAIL;
    }
    return S_OK;
  }

 private:
  ~ClassFactory() override = default;
  const Creator create_;
  LiveObject live_;
};

// clsid is a reference, so each entry refers to the library's GUID constant rather than holding a
// copy.
struct ServerClass {
  const GUID& clsid;
  const char* description;
  Creator create;
};
const ServerClass kClasses[] = {
    {CLSID_TTSEnumerator, "eSpeak NG Text-to-Speech Enumerator", CreateEnumerator},
    {CLSID_MMAudioDest, "Multimedia Audio Destination", CreateMMAudioDest},
};

}  // namespace
}  // namespace speech

// C linkage and default visibility export these functions under their plain names.
#define SPEECH_EXPORT extern "C" __attribute__((visibility("default")))

SPEECH_EXPORT platform::HRESULT DllGetClassObject(const platform::CLSID& clsid, const platform::IID& iid,
                                                  void** object) {
  if (!object) return platform::E_POINTER;
  *object = nullptr;
  for (const auto& server : speech::kClasses) {
    if (server.clsid != clsid) continue;
    // QueryInterface gives the caller its reference and Release drops the creating one, so a
    // failed query destroys the factory.
    auto* factory = new speech::ClassFactory(server.create);
    platform::HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
  }
  return platform::CLASS_E_CLASSNOTAVAILABLE;
}

SPEECH_EXPORT platform::HRESULT DllCanUnloadNow() {
  // Unloading is allowed only with no live objects, factories included, and no server locks.
  return speech::LiveObjects() == 0 && speech::ServerLocks() == 0 ? platform::S_OK : platform::S_FALSE;
}

SPEECH_EXPORT platform::HRESULT DllRegisterServer() {
  // The module's own file path is found from the address of this function.
  std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
  for (const auto& server : speech::kClasses) {
    platform::HRESULT hr = platform::RegisterInprocServer(server.clsid, server.description, path, "Both");
    // Stops at the first failure; classes registered before it stay registered.
    if (platform::FAILED(hr)) return hr;
  }
  return platform::S_OK;
}

SPEECH_EXPORT platform::HRESULT DllUnregisterServer() {
  platform::HRESULT result = platform::S_OK;
  for (const auto& server : speech::kClasses) {
    platform::HRESULT hr = platform::UnregisterInprocServer(server.clsid);
    // Every class is tried; the last failure, if any, is returned.
    if (platform::FAILED(hr)) result = hr;
  }
  return result;
}
