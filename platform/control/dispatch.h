// Dispatch identifiers, dispatch exceptions and the standard control errors.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/com/hresult.h"

namespace platform {

using DISPID = std::int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_ENABLED = -514;
inline constexpr DISPID DISPID_ABOUTBOX = -552;
inline constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
// The framework's Error event: an error a control raises outside any call of the
// application (as a timer tick ends).
inline constexpr DISPID DISPID_ERROREVENT = -608;

// What a method or property call raises to its caller (EXCEPINFO). A failure that
// is not an exception of the control (an unknown member, a type mismatch) comes
// back the same way with the HRESULT as scode and no description.
struct DispatchException {
  SCODE scode = 0;
  std::string description;
  std::string source;
  std::string help_file;
  std::uint32_t help_context = 0;
};

// The SCODE of a control's error number: 0x800A0000 + number (FACILITY_CONTROL).
constexpr SCODE CtlErrorScode(int number) {
  return static_cast<SCODE>(0x800A0000u + static_cast<std::uint32_t>(number & 0xFFFF));
}

// The standard errors a control raises for properties used the wrong way.
inline constexpr int CTL_E_SETNOTSUPPORTED = 383;  // read-only property written
inline constexpr int CTL_E_SETNOTPERMITTED = 387;  // run-time-only property written at design time
inline constexpr int CTL_E_GETNOTSUPPORTED = 394;  // property not readable at design time
inline constexpr const char* kSetNotSupportedText = "'Set' not supported (read-only property)";
inline constexpr const char* kSetNotPermittedText = "'Set' not permitted";
inline constexpr const char* kGetNotSupportedText = "'Get' not supported (write-only property)";

// Thrown by Control::ThrowError inside a property or method of a control and caught
// by Control::Invoke, which hands it to the caller as a value. It never leaves the
// control.
class DispatchError : public std::exception {
 public:
  explicit DispatchError(DispatchException e) : exception_(std::move(e)) {}
  const DispatchException& exception() const { return exception_; }
  const char* what() const noexcept override { return exception_.description.c_str(); }

 private:
  DispatchException exception_;
};

}  // namespace platform
