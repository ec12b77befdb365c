// Strings (BSTR) and a small VARIANT: what dispatch methods and events carry.
//
// A Variant holds one of: empty, null, missing (an omitted optional argument:
// VT_ERROR with DISP_E_PARAMNOTFOUND), a 16- or 32-bit integer, a double, a boolean,
// a string, an array of 32-bit integers (VT_ARRAY | VT_I4, a one-dimensional
// SAFEARRAY of longs), or a reference to a 16- or 32-bit integer, a boolean or a
// string owned by the caller (VT_BYREF), through which a callee hands a value back. Conversions
// follow VariantChangeType: numbers and numeric strings convert with overflow
// checks, booleans are -1/0, a double rounds half to even, null converts to nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/hresult.h"

namespace platform {

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---- BSTR: a length-prefixed, zero-terminated string from the task allocator ----
using BSTR = char*;
BSTR SysAllocString(const char* text);
BSTR SysAllocStringLen(const char* text, std::uint32_t length);
void SysFreeString(BSTR text);
std::uint32_t SysStringLen(BSTR text);

class Variant {
 public:
  struct Null {};
  struct Missing {};

  Variant() = default;
  Variant(std::int16_t v) : value_(v) {}
  Variant(std::int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(bool v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(std::string_view v) : value_(std::string(v)) {}
  Variant(std::vector<std::int32_t> v) : value_(std::move(v)) {}
  static Variant MakeNull() { return Variant(Null{}); }
  static Variant MakeMissing() { return Variant(Missing{}); }
  // By-reference values: the variant points at the caller's variable.
  static Variant Ref(std::int16_t* v) { return Variant(v); }
  static Variant Ref(std::int32_t* v) { return Variant(v); }
  static Variant Ref(bool* v) { return Variant(v); }
  static Variant Ref(std::string* v) { return Variant(v); }

  VARTYPE vt() const;
  bool IsByRef() const { return (vt() & VT_BYREF) != 0; }
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  bool IsNull() const { return std::holds_alternative<Null>(value_); }
  bool IsMissing() const { return std::holds_alternative<Missing>(value_); }
  // An optional argument left out: empty or missing; the method takes its default.
  bool IsOmitted() const { return IsEmpty() || IsMissing(); }

  // Conversions (through a reference to what it points at).
  std::expected<std::int16_t, HRESULT> ToShort() const;
  std::expected<std::int32_t, HRESULT> ToLong() const;
  std::expected<double, HRESULT> ToDouble() const;
  std::expected<bool, HRESULT> ToBool() const;
  std::expected<std::string, HRESULT> ToString() const;
  // An integer array as it is; a single number as an array of one; anything else
  // (texts included) does not convert.
  std::expected<std::vector<std::int32_t>, HRESULT> ToLongArray() const;

  // The value itself, with references followed (a by-reference variant becomes a
  // plain one of the same type).
  Variant Value() const;
  // Stores into a by-reference variant's target, converting to its type; for a
  // plain variant, replaces the value.
  HRESULT Assign(const Variant& value);

  // "VT_I2:5", "VT_BSTR:\"text\"", ... for logs and test messages.
  std::string Describe() const;

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  explicit Variant(Null n) : value_(n) {}
  explicit Variant(Missing m) : value_(m) {}
  explicit Variant(std::int16_t* p) : value_(p) {}
  explicit Variant(std::int32_t* p) : value_(p) {}
  explicit Variant(bool* p) : value_(p) {}
  explicit Variant(std::string* p) : value_(p) {}

  std::variant<std::monostate, Null, Missing, std::int16_t, std::int32_t, double, bool, std::string,
               std::int16_t*, std::int32_t*, bool*, std::string*, std::vector<std::int32_t>>
      value_;
};

}  // namespace platform
