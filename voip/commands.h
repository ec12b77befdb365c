// The bodies of the DM3 commands the IPLink layer sends, byte for byte, and the call
// information (key/value data) that goes with make call and answer.
//
// All numbers are little-endian. Every builder returns the whole body; the runtime's
// buffer beyond it stays zero.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "voip/parameters.h"

namespace voip {

// Message types.
enum MessageType : std::uint32_t {
  kMsgFailure = 0,
  kMsgQueryResources = 18,
  kMsgDetectEvents = 24,
  kMsgDetectEventsReply = 25,
  kMsgCancelEvents = 28,
  kMsgEvent = 32,
  kMsgAnswer = 4609,
  kMsgDrop = 4618,
  kMsgGetCallInfo = 4619,
  kMsgCallInfoReply = 4620,
  kMsgMakeCall = 4628,
  kMsgRelease = 4636,
  kMsgReject = 4637,
  kMsgSendNonStdCmd = 7680,
  kMsgSendUserInput = 7681,
};

// Call information keys.
enum CallInfoKey : std::uint32_t {
  kKeyUui = 34,
  kKeyTxCoder = 35,
  kKeyRxCoder = 36,
  kKeyPhoneList = 37,
  kKeyRtcpInfo = 39,
  kKeyOther41 = 41,
  kKeyCalledId = 0x2000002,
  kKeyCalledSubId = 0x2000005,
  kKeyCallerId = 0x2000007,
  kKeyCallerSubId = 0x200000A,
  kKeyDisplay = 0x200000E,
  kKeyRedirectedId = 0x2000014,
  kKeyRedirectingId = 0x2000016,
};

// The texts of an H.245 user input indication or non-standard command: at most 256.
inline constexpr std::size_t kH245TextMax = 256;

// An (event type, label) pair of detect events.
struct EventLabel {
  std::uint32_t type;
  std::uint32_t label;
};

// The events enabled when a device object starts.
inline constexpr std::array<EventLabel, 8> kStartEvents = {{
    {7681, 1}, {7680, 1}, {4656, 1}, {4658, 1}, {4662, 1}, {4664, 1}, {4665, 1}, {4707, 2},
}};
inline constexpr EventLabel kOfferedEvent = {4667, 1};

using Body = std::vector<std::uint8_t>;

Body QueryResourcesBody();
Body DetectEventsBody(std::span<const std::uint8_t, 6> path_address, std::span<const EventLabel> events);
Body CancelEventsBody(std::span<const std::uint32_t> event_types);
Body CallIdReasonBody(std::uint32_t call_id, std::uint32_t reason);  // drop, release, reject
Body GetCallInfoBody(std::uint32_t call_id);
Body SendNonStdCmdBody(std::string_view text);
Body SendUserInputBody(std::string_view text);

// Make call and answer carry the key/value data; a coder type outside the table fails
// with the offending value.
struct InvalidCoder {
  std::int32_t coder;
};
std::expected<Body, InvalidCoder> AnswerBody(std::uint32_t call_id, const Parameters& params);
std::expected<Body, InvalidCoder> MakeCallBody(std::string_view transport_address, const Parameters& params);
std::expected<Body, InvalidCoder> KeyValueData(const Parameters& params);

}  // namespace voip
