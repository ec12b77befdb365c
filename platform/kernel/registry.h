// The registry stand-in: keys and values under <root>/registry.
//
// A key is a folder, its values live in one file beside its sub-keys; names of keys
// and values compare without regard to case and keep the case they were created
// with. Every change is written to a temporary file and renamed into place under a
// lock on <root>/registry/.lock, so readers in other processes see a value whole or
// not at all, and a process killed half-way leaves the previous content.
//
// The Windows-shaped calls (RegOpenKeyA, RegCreateKeyExA, RegQueryValueExA, ...)
// take and return HKEY handles and LONG error codes, as the system's code expects;
// the predefined roots are HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
// and HKEY_USERS. Key paths use "\" between names. HKEY_LOCAL_MACHINE\SOFTWARE exists
// in every machine root from the start, as on every Windows machine. The codes compare with the
// ERROR_* constants of last_error.h as well as with those of namespace reg.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/last_error.h"

namespace platform {

using LONG = std::int32_t;
using BYTE = std::uint8_t;
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = std::uint32_t;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights (recorded only: every handle may read and write).
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Result codes of the Reg* calls (Windows error numbers).
namespace reg {
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_KEY_HAS_CHILDREN = 1020;  // RegDeleteKey on a key with sub-keys
inline constexpr LONG ERROR_WRITE_FAULT = 29;
}  // namespace reg

// One value as stored.
struct RegistryValue {
  DWORD type = REG_SZ;
  std::vector<BYTE> data;  // REG_SZ: the text and its terminating zero; REG_DWORD: 4 bytes LE
};

// The C++ interface below the Windows-shaped calls. `path` is a full key path whose
// first name is a root ("HKEY_CLASSES_ROOT\\CLSID\\{...}"). Failures are the
// Reg* calls' error numbers: ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_INVALID_PARAMETER (a path that names no key below a root),
// ERROR_KEY_HAS_CHILDREN, ERROR_WRITE_FAULT (the files could not be written); a call
// with nothing else to return returns ERROR_SUCCESS or one of them.
namespace registry {

[[nodiscard]] bool KeyExists(std::string_view path);
// Creates the key and its missing parents; true when it was new.
[[nodiscard]] std::expected<bool, DWORD> CreateKey(std::string_view path);
// Deletes a key without sub-keys (a key with sub-keys fails: delete leaves first).
[[nodiscard]] DWORD DeleteKey(std::string_view path);
// Deletes a key and everything below it.
[[nodiscard]] DWORD DeleteTree(std::string_view path);

// name "" is the key's default value.
[[nodiscard]] std::optional<RegistryValue> GetValue(std::string_view path, std::string_view name);
[[nodiscard]] DWORD SetValue(std::string_view path, std::string_view name,
                                                 const RegistryValue& value);
[[nodiscard]] DWORD DeleteValue(std::string_view path, std::string_view name);

// Convenience for string values (REG_SZ without its terminating zero).
[[nodiscard]] std::optional<std::string> GetString(std::string_view path, std::string_view name);
[[nodiscard]] DWORD SetString(std::string_view path, std::string_view name, std::string_view text);

[[nodiscard]] std::vector<std::string> SubKeys(std::string_view path);
[[nodiscard]] std::vector<std::string> ValueNames(std::string_view path);

// Holds the registry lock for every call this thread makes while it lives, in
// place of one lock per call, and keeps the values changed meanwhile: they are read
// back from it and written when the outermost batch commits or ends, one file per
// key however many of its values changed. A program making a run of changes
// (registering its servers, writing its product key) so locks once and writes each
// key once. Keys are made and deleted at once, as outside a batch. Other threads and
// processes wait until the batch goes: show nothing and wait for no one inside one.
class [[nodiscard]] Batch {
 public:
  Batch();
  // Writes what is still pending (its errors unreported: Commit first to see them).
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Writes the values changed so far: ERROR_SUCCESS or ERROR_WRITE_FAULT. A batch
  // inside another leaves them to the outer one and answers ERROR_SUCCESS.
  [[nodiscard]] DWORD Commit();
};

}  // namespace registry

// ---- Windows-shaped calls ----
LONG RegOpenKeyA(HKEY key, const char* sub_key, PHKEY result);
LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, REGSAM sam, PHKEY result);
LONG RegCreateKeyA(HKEY key, const char* sub_key, PHKEY result);
LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD reserved, char* klass, DWORD options, REGSAM sam,
                     void* security, PHKEY result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Reads a value: with data null only the size (and type) is returned; a buffer
// smaller than the value gives ERROR_MORE_DATA with the needed size in *size.
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// The default value of a sub-key (created if missing), as a string.
LONG RegSetValueA(HKEY key, const char* sub_key, DWORD type, const char* data, DWORD size);
LONG RegQueryValueA(HKEY key, const char* sub_key, char* data, LONG* size);
LONG RegDeleteKeyA(HKEY key, const char* sub_key);
LONG RegDeleteValueA(HKEY key, const char* value_name);
LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD name_size);

}  // namespace platform
