// The COM runtime: apartments, object creation by class id, in-process servers,
// task memory and registration helpers.
//
// A class id maps to an in-process server through the registry stand-in:
//   HKEY_CLASSES_ROOT\CLSID\{class}                 default: description
//   HKEY_CLASSES_ROOT\CLSID\{class}\InProcServer32  default: path of the shared library,
//                                                   "ThreadingModel": "Apartment", ...
//   HKEY_CLASSES_ROOT\<ProgID>\CLSID                default: {class}
// CoCreateInstance loads the library (dlopen), asks its exported DllGetClassObject
// for the class factory and creates the object. A library stays loaded until
// CoFreeUnusedLibraries finds that its DllCanUnloadNow says S_OK.
//
// Server libraries export, with C linkage, the four entry points below; they write
// their registration with RegisterInprocServer, giving ModulePathOf(some function
// of theirs) as the path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace platform {

// Class contexts (only in-process servers exist here).
inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr std::uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr std::uint32_t CLSCTX_ALL = 0x17;
inline constexpr std::uint32_t COINIT_APARTMENTTHREADED = 0x2;
inline constexpr std::uint32_t COINIT_MULTITHREADED = 0x0;

// Per thread: the first call returns S_OK, later ones S_FALSE; each needs one
// CoUninitialize. Creation needs an initialised thread (CO_E_NOTINITIALIZED).
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, std::uint32_t coinit);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, void* server_info, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object);
// Unloads every loaded server library whose DllCanUnloadNow returns S_OK.
void CoFreeUnusedLibraries();
// Whether the server library at `path` is loaded by COM in this process.
bool IsServerLibraryLoaded(std::string_view path);

HRESULT CLSIDFromProgID(const char* prog_id, CLSID* clsid);

void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);

// ---- for servers ----
// Writes the class key, its description, InProcServer32 with the module path and
// threading model, and, when prog_id is not empty, the ProgID key pointing back.
HRESULT RegisterInprocServer(REFCLSID clsid, std::string_view description, std::string_view module_path,
                             std::string_view threading_model, std::string_view prog_id = {});
// Removes InProcServer32, the ProgID key and the class key with what is left below it.
HRESULT UnregisterInprocServer(REFCLSID clsid, std::string_view prog_id = {});
// The file of the shared library (or program) that holds `address`.
std::string ModulePathOf(const void* address);

// ---- regsvr32 ----
// Loads a server library and calls its DllRegisterServer / DllUnregisterServer.
HRESULT RegisterServerLibrary(std::string_view path);
HRESULT UnregisterServerLibrary(std::string_view path);

// Signatures of the exports of a server library.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace platform
