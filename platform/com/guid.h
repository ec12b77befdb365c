// GUIDs (class and interface identifiers) and their text form "{XXXXXXXX-XXXX-...}".
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace platform {

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{};
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// "{00000000-0000-0000-C000-000000000046}": upper-case hex in braces.
std::string GuidToString(REFGUID guid);
// Accepts the form above, with or without braces, in either case.
std::optional<GUID> GuidFromString(std::string_view text);

// The Windows-shaped calls.
HRESULT CLSIDFromString(const char* text, CLSID* clsid);
HRESULT IIDFromString(const char* text, IID* iid);
// Writes the braced text with its terminating zero; returns the characters written
// including the zero (39), or 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, char* buffer, int size);

}  // namespace platform
