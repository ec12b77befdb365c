// Reading the caller identity of a ring from an analog device.
#pragma once

#include <string>

namespace dialogic {

struct CallerIdentity {
  std::string Ani;         // caller's number, or why it is missing
  std::string Dnis;        // dialled number, or "Not available"
  std::string CallerName;  // caller's name, or "Not available"
};

// What a ring without caller identity gives.
CallerIdentity NoCallerIdentity();

// Text for a failed caller-number fetch by the device's runtime error number.
const char* CallerIdErrorText(long runtime_error);

// Reads the three texts from the device when the ring's data says they are present
// (bit 0), otherwise returns NoCallerIdentity(). Each text is at most 80 characters.
CallerIdentity FetchCallerIdentity(int device, unsigned ring_data);

}  // namespace dialogic
