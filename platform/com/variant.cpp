// BSTR and Variant conversions.
#include "platform/com/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/com.h"

namespace platform {
namespace {

// Only spaces and tabs are trimmed; text made only of those becomes empty, which ParseNumber
// rejects.
std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The text must be a number in full after trimming: " 12 " gives 12, while "12abc" and "" give
// DISP_E_TYPEMISMATCH. "true" and "false" in any case give -1 and 0 as booleans do.
std::expected<double, HRESULT> ParseNumber(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return std::unexpected(DISP_E_TYPEMISMATCH);
  if (EqualNoCase(t, "true")) return -1.0;
  if (EqualNoCase(t, "false")) return 0.0;
  // errno is cleared first so that an ERANGE left over from an earlier call is not taken as
  // overflow here.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // A NaN spelled in the text counts as not a number, while an infinity or a value out of range,
  // such as "1e999", counts as overflow.
  if (end == t.c_str() || *end != '\0' || std::isnan(v)) return std::unexpected(DISP_E_TYPEMISMATCH);
  if (errno == ERANGE || std::isinf(v)) return std::unexpected(DISP_E_OVERFLOW);
  return v;
}

template <class Int>
std::expected<Int, HRESULT> ToInteger(std::expected<double, HRESULT> d) {
  if (!d) return std::unexpected(d.error());
  // The rounding comes before the range check, so 2.5 gives 2, 3.5 gives 4, and 32767.6 rounds to
  // 32768, which overflows for a 16-bit integer.
  double r = std::nearbyint(*d);  // round half to even, as the default rounding mode does
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::unexpected(DISP_E_OVERFLOW);
  }
  return static_cast<Int>(r);
}

}  // namespace

// ---- BSTR ----

BSTR SysAllocStringLen(const char* text, std::uint32_t length) {
  // The block holds a 32-bit length, then the characters, then a zero. The BSTR points just past
  // the length, so it can be read as a C string.
  auto* block = static_cast<char*>(CoTaskMemAlloc(sizeof(std::uint32_t) + length + 1));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &length, sizeof length);
  char* s = block + sizeof(std::uint32_t);
  if (text) {
    std::memcpy(s, text, length);
  } else {
    // A null text gives a string of `length` zero characters rather than no string.
    std::memset(s, 0, length);
  }
  s[length] = '\0';
  return s;
}

// The length comes from strlen, so the copy ends at the first zero; SysAllocStringLen is needed to
// keep embedded zeros.
BSTR SysAllocString(const char* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<std::uint32_t>(std::strlen(text)));
}

void SysFreeString(BSTR text) {
  // The pointer steps back over the length prefix to reach the block that CoTaskMemAlloc returned;
  // null is ignored.
  if (text) CoTaskMemFree(text - sizeof(std::uint32_t));
}

std::uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t length = 0;
  // The length comes from the prefix, not strlen, so embedded zeros are counted and null gives 0.
  std::memcpy(&length, text - sizeof(std::uint32_t), sizeof length);
  return length;
}

// ---- Variant ----

VARTYPE Variant::vt() const {
  // Entries are indexed by the position of the alternative in value_ and must stay in the same
  // order; for example, index 8 (std::int16_t*) maps to VT_I2 | VT_BYREF.
  constexpr VARTYPE kTypes[] = {VT_EMPTY, VT_NULL,  VT_ERROR,           VT_I2,
                                VT_I4,    VT_R8,    VT_BOOL,            VT_BSTR,
                                VT_I2 | VT_BYREF, VT_I4 | VT_BYREF, VT_BOOL | VT_BYREF, VT_BSTR | VT_BYREF,
                                VT_ARRAY | VT_I4};
  return kTypes[value_.index()];
}

// Each pointer alternative is dereferenced into a plain variant of the same type; any other value
// returns a copy of itself.
Variant Variant::Value() const {
  if (auto p = std::get_if<std::int16_t*>(&value_)) return Variant(**p);
  if (auto p = std::get_if<std::int32_t*>(&value_)) return Variant(**p);
  if (auto p = std::get_if<bool*>(&value_)) return Variant(**p);
  if (auto p = std::get_if<std::string*>(&value_)) return Variant(**p);
  return *this;
}

// Empty converts to 0, booleans to -1 or 0, numbers are widened and strings parsed; null, missing
// and arrays give DISP_E_TYPEMISMATCH.
std::expected<double, HRESULT> Variant::ToDouble() const {
  Variant v = Value();
  return std::visit(
      [](const auto& x) -> std::expected<double, HRESULT> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0.0;
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? -1.0 : 0.0;
        } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> ||
                             std::is_same_v<T, double>) {
          return static_cast<double>(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParseNumber(x);
        } else {
          return std::unexpected(DISP_E_TYPEMISMATCH);
        }
      },
      v.value_);
}

// Both go through the double form and then round, so the string "40000" overflows ToShort but
// converts with ToLong.
std::expected<std::int16_t, HRESULT> Variant::ToShort() const { return ToInteger<std::int16_t>(ToDouble()); }
std::expected<std::int32_t, HRESULT> Variant::ToLong() const { return ToInteger<std::int32_t>(ToDouble()); }

// Any nonzero value is true, so "0.1" is true and "False" is false; a failure from the conversion
// to double is passed on.
std::expected<bool, HRESULT> Variant::ToBool() const {
  auto d = ToDouble();
  if (!d) return std::unexpected(d.error());
  return *d != 0.0;
}

// Empty gives "", booleans give "True" or "False", and doubles use up to 15 significant digits, so
// 0.1 prints as "0.1" and 1e20 as "1e+20".
std::expected<std::string, HRESULT> Variant::ToString() const {
  Variant v = Value();
  return std::visit(
      [](const auto& x) -> std::expected<std::string, HRESULT> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::string();
        } else if constexpr (std::is_same_v<T, bool>) {
          return std::string(x ? "True" : "False");
        } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>) {
          return std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%.15g", x);
          return std::string(buf);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return x;
        } else {
          return std::unexpected(DISP_E_TYPEMISMATCH);
        }
      },
      v.value_);
}

std::expected<std::vector<std::int32_t>, HRESULT> Variant::ToLongArray() const {
  Variant v = Value();
  if (const auto* a = std::get_if<std::vector<std::int32_t>>(&v.value_)) return *a;
  // Dereferencing without a check is safe here because a 16- or 32-bit integer or a boolean always
  // fits a long. A double is not wrapped into an array.
  if (v.vt() == VT_I2 || v.vt() == VT_I4 || v.vt() == VT_BOOL) return std::vector<std::int32_t>{*v.ToLong()};
  return std::unexpected(DISP_E_TYPEMISMATCH);
}

// When the conversion fails, the error is returned and the caller's variable is left unchanged;
// assigning the text "abc" to a by-reference short gives DISP_E_TYPEMISMATCH.
HRESULT Variant::Assign(const Variant& value) {
  if (auto p = std::get_if<std::int16_t*>(&value_)) {
    auto v = value.ToShort();
    if (!v) return v.error();
    **p = *v;
  } else if (auto p32 = std::get_if<std::int32_t*>(&value_)) {
    auto v = value.ToLong();
    if (!v) return v.error();
    **p32 = *v;
  } else if (auto pb = std::get_if<bool*>(&value_)) {
    auto v = value.ToBool();
    if (!v) return v.error();
    **pb = *v;
  } else if (auto ps = std::get_if<std::string*>(&value_)) {
    auto v = value.ToString();
    if (!v) return v.error();
    **ps = *v;
  } else {
    *this = value.Value();
  }
  return S_OK;
}

// The ByRef prefix comes from this variant, while the type and value come from what it points at;
// for example, a reference to a short holding 5 gives "ByRef VT_I2:5".
std::string Variant::Describe() const {
  Variant v = Value();
  std::string prefix = IsByRef() ? "ByRef " : "";
  switch (v.vt()) {
    case VT_EMPTY: return prefix + "VT_EMPTY";
    case VT_NULL: return prefix + "VT_NULL";
    case VT_ERROR: return prefix + "VT_ERROR:missing";
    case VT_I2: return prefix + "VT_I2:" + *v.ToString();
    case VT_I4: return prefix + "VT_I4:" + *v.ToString();
    case VT_R8: return prefix + "VT_R8:" + *v.ToString();
    case VT_BOOL: return prefix + "VT_BOOL:" + *v.ToString();
    case VT_BSTR: return prefix + "VT_BSTR:\"" + *v.ToString() + "\"";
    case VT_ARRAY | VT_I4: {
      std::string items;
      for (std::int32_t n : std::get<std::vector<std::int32_t>>(v.value_)) {
        if (!items.empty()) items.push_back(',');
        items.append(std::to_string(n));
      }
      return prefix + "VT_ARRAY|VT_I4:{" + items + "}";
    }
    default: return prefix + "?";
  }
}

// References are followed first and the types must match, so a 16-bit 5 and a 32-bit 5 differ.
// Values of the same type are compared through their text form.
bool operator==(const Variant& a, const Variant& b) {
  Variant x = a.Value(), y = b.Value();
  if (x.vt() != y.vt()) return false;
  if (x.IsEmpty() || x.IsNull() || x.IsMissing()) return true;
  if (x.vt() == (VT_ARRAY | VT_I4))
    return std::get<std::vector<std::int32_t>>(x.value_) == std::get<std::vector<std::int32_t>>(y.value_);
  return x.ToString() == y.ToString();
}

}  // namespace platform
