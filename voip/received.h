// Reading what the firmware sends back: an event body and the call information reply.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "voip/parameters.h"

namespace voip {

// An event: six 32-bit words (word 1 the code, word 3 the call id, word 5 the reason)
// and, for the H.245 data events, their text.
struct Event {
  std::uint32_t words[6] = {};
  std::string text;

  std::uint32_t Code() const { return words[1]; }
  std::uint32_t CallId() const { return words[3]; }
  std::uint32_t Reason() const { return words[5]; }
};

// False when the body is too short for the six words. The H.245 text is cut to its
// stated length, to 256 and to what the body holds.
[[nodiscard]] bool ReadEvent(std::span<const std::uint8_t> body, Event& event);

// Stores each text item of a call information reply in its parameter and returns the
// log lines ("Voip CallerId='%s'", ...) and, for an item that runs past the message
// end, a line that says so; reading stops there.
std::vector<std::string> StoreCallInfo(std::span<const std::uint8_t> body, Parameters& params);

}  // namespace voip
