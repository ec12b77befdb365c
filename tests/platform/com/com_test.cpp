#include "platform/com/com.h"

#include <gtest/gtest.h>

#include "platform/com/malloc.h"
#include "platform/kernel/registry.h"
#include "tests/platform/com/counter.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

TEST(Guid, TextRoundTrip) {
  EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case& c : {Case{"{6C0A3E52-91B4-4D0F-8A7E-2F5B1C9D3E41}", true},
                        Case{"6c0a3e52-91b4-4d0f-8a7e-2f5b1c9d3e41", true},
                        Case{"{6C0A3E52-91B4-4D0F-8A7E-2F5B1C9D3E4}", false},
                        Case{"{6C0A3E52-91B4-4D0F+8A7E-2F5B1C9D3E41}", false},
                        Case{"{6C0A3E52-91B4-4D0F-8A7E-2F5B1C9D3EXY}", false}}) {
    SCOPED_TRACE(c.text);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString(c.text, &clsid) == S_OK, c.valid);
    if (c.valid) {
      EXPECT_EQ(clsid, CLSID_TestCounter);
    }
  }
  char buffer[39];
  EXPECT_EQ(StringFromGUID2(CLSID_TestCounter, buffer, 38), 0);
  EXPECT_EQ(StringFromGUID2(CLSID_TestCounter, buffer, 39), 39);
  EXPECT_STREQ(buffer, "{6C0A3E52-91B4-4D0F-8A7E-2F5B1C9D3E41}");
}

TEST(Com, InprocServerRegisteredCreatedCountedAndUnloaded) {
  ComPtr<ICounter> counter;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.PutVoid()),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();

  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.PutVoid()),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(RegisterServerLibrary(TEST_SERVER_PATH), S_OK);
  std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + GuidToString(CLSID_TestCounter);
  EXPECT_EQ(registry::GetString(key, ""), "Test Counter Object");
  EXPECT_EQ(registry::GetString(key + "\\InProcServer32", ""), TEST_SERVER_PATH);
  EXPECT_EQ(registry::GetString(key + "\\InProcServer32", "ThreadingModel"), "Apartment");
  CLSID by_name;
  ASSERT_EQ(CLSIDFromProgID("QRVLX.TestCounter.1", &by_name), S_OK);
  EXPECT_EQ(by_name, CLSID_TestCounter);

  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.PutVoid()),
            S_OK);
  EXPECT_TRUE(IsServerLibraryLoaded(TEST_SERVER_PATH));
  EXPECT_EQ(counter->Increment(), 1);
  EXPECT_EQ(counter->Increment(), 2);
  EXPECT_EQ(counter->LiveObjects(), 1);

  // Reference counting through QueryInterface and copies.
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
  void* nothing = &unknown;
  EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, &nothing), E_NOINTERFACE);
  EXPECT_EQ(nothing, nullptr);
  ComPtr<ICounter> copy = counter;
  EXPECT_EQ(counter->AddRef(), 4u);
  EXPECT_EQ(counter->Release(), 3u);

  // A second object is independent.
  ComPtr<ICounter> second;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ICounter, second.PutVoid()), S_OK);
  EXPECT_EQ(second->Increment(), 1);
  EXPECT_EQ(second->LiveObjects(), 2);

  // Aggregation is refused; the factory keeps the library while locked.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
            S_OK);
  ComPtr<ICounter> aggregated;
  EXPECT_EQ(factory->CreateInstance(unknown.Get(), IID_ICounter, aggregated.PutVoid()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory.Reset();

  second.Reset();
  copy.Reset();
  unknown.Reset();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsServerLibraryLoaded(TEST_SERVER_PATH));  // `counter` still alive
  counter.Reset();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsServerLibraryLoaded(TEST_SERVER_PATH));  // still locked
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
            S_OK);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(factory->LockServer(0), E_FAIL);
  factory.Reset();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsServerLibraryLoaded(TEST_SERVER_PATH));

  ASSERT_EQ(UnregisterServerLibrary(TEST_SERVER_PATH), S_OK);
  EXPECT_FALSE(registry::KeyExists(key));
  EXPECT_EQ(CLSIDFromProgID("QRVLX.TestCounter.1", &by_name), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.PutVoid()),
            REGDB_E_CLASSNOTREG);

  // A registration that names a missing library.
  ASSERT_EQ(RegisterInprocServer(CLSID_TestCounter, "gone", "/nonexistent/libgone.so", "Apartment"), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.PutVoid()),
            CO_E_DLLNOTFOUND);
  CoUninitialize();
}

// Programs check the major build before they use COM, and free task memory through
// the allocator interface whichever way it was taken.
TEST(Com, BuildVersionAndTaskAllocator) {
  EXPECT_EQ(CoBuildVersion() >> 16, 23u);

  IMalloc* allocator = nullptr;
  EXPECT_EQ(CoGetMalloc(MEMCTX_TASK, nullptr), E_INVALIDARG);
  EXPECT_EQ(CoGetMalloc(0, &allocator), E_INVALIDARG);
  EXPECT_EQ(allocator, nullptr);
  ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &allocator), S_OK);
  ASSERT_NE(allocator, nullptr);

  void* from_interface = allocator->Alloc(40);
  ASSERT_NE(from_interface, nullptr);
  EXPECT_GE(allocator->GetSize(from_interface), 40u);
  CoTaskMemFree(from_interface);
  void* from_function = CoTaskMemAlloc(18);
  from_function = allocator->Realloc(from_function, 100);
  ASSERT_NE(from_function, nullptr);
  allocator->Free(from_function);
  allocator->Release();
}

}  // namespace
