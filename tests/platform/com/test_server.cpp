// A tiny in-process server: one class with a counter, its factory and the four exports.
#include <atomic>
#include <new>

#include "platform/com/ref_counted.h"
#include "platform/com/com.h"
#include "tests/platform/com/counter.h"

using namespace platform;

namespace {

std::atomic<long> objects{0};
std::atomic<long> locks{0};

class Counter final : public platform::RefCounted<ICounter> {
 public:
  Counter() { ++objects; }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICounter) {
      *out = static_cast<ICounter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  long Increment() override { return ++value_; }
  long LiveObjects() override { return objects; }

 private:
  ~Counter() override { --objects; }
  long value_ = 0;
};

class Factory final : public platform::RefCounted<IClassFactory> {
 public:
  Factory() { ++objects; }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* counter = new (std::nothrow) Counter;
    if (counter == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = counter->QueryInterface(iid, out);
    counter->Release();
    return hr;
  }
  HRESULT LockServer(int lock) override {
    if (lock) {
      ++locks;
    } else if (locks > 0) {
      --locks;
    } else {
      return E_FAIL;
    }
    return S_OK;
  }

 private:
  ~Factory() override { --objects; }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) Factory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return objects == 0 && locks == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return RegisterInprocServer(CLSID_TestCounter, "Test Counter Object",
                              ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)), "Apartment",
                              "QRVLX.TestCounter.1");
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return UnregisterInprocServer(CLSID_TestCounter, "QRVLX.TestCounter.1");
}

}  // extern "C"
