// The commands the IP boards' firmware takes: resource query, event detection, and the
// call commands of a channel's NetTSC component. A synchronous command is answered in
// its own buffer; an asynchronous one comes back reflected, or as a failure message
// when the firmware refuses it (wrong call state, unknown call, malformed body).
#include <cstring>

#include "runtimes/dialogic/src/dm3.h"
#include "runtimes/dialogic/src/dm3_body.h"

namespace dlgsim {
namespace {

constexpr std::uint32_t kKeyValueSet = 4610;   // a call-information entry
constexpr unsigned kMaxDetect = 64;            // event types in one detect or cancel
constexpr unsigned kTransportField = 128;      // make call: destination address field
constexpr unsigned kMakeCallData = 257;        // make call: where key/value data starts
constexpr unsigned kMaxH245Text = MNT_EVT_H245_DATA_MAX;
constexpr std::uint32_t kCoderKey = 35;
constexpr std::uint32_t kCallerIdKey = 0x2000007, kCalledIdKey = 0x2000002, kDisplayKey = 0x200000E, kUuiKey = 34;
// Longer call-information values are cut to this many bytes in a reply.
constexpr unsigned kMaxInfoText = 255;  // longest call-information value given back

// The outcome of a command: a reply (type and body) or a refusal.
struct Result {
  bool refused = false;
  std::uint32_t reply_type = 0;
  std::string reply_body;  // little-endian bytes
};

// A refusal carries no reply; HandleCommand turns it into an MNT_MSG_FAILURE message.
Result Refuse() { return Result{true, 0, {}}; }

void Append(std::string& out, std::uint32_t v, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

Result Reply(std::uint32_t type, std::string body = {}) { return Result{false, type, std::move(body)}; }

// The values of a command's key/value data, by call-information key.
std::map<std::uint32_t, std::string> KeyValues(const BodyReader& in, unsigned at) {
  std::map<std::uint32_t, std::string> values;
  for (;;) {
    auto set = in.Number(at, 4);
    auto length = in.Number(at + 4, 4);
    if (!set || *set != kKeyValueSet || !length || *length < 10) break;
    auto key = in.Number(at + 8, 4);
    auto value_length = in.Number(at + 16, 2);
    if (!key || !value_length || *value_length + 10 != *length) break;
    auto value = in.Bytes(at + 18, *value_length);
    if (!value) break;
    values[*key] = *value;
    at += 8 + *length;
  }
  return values;
}

// The coder a command's key/value data asks for (its first number), -1 any.
int CoderOf(const std::map<std::uint32_t, std::string>& values) {
  auto it = values.find(kCoderKey);
  if (it == values.end() || it->second.size() < 2) return -1;
  const int coder = static_cast<unsigned char>(it->second[0]) | (static_cast<unsigned char>(it->second[1]) << 8);
  return coder == 6 ? -1 : coder;  // 6: any
}

std::string Value(const std::map<std::uint32_t, std::string>& values, std::uint32_t key) {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

// The reply is three 4-byte words: 3, the board's channel count, 0.
Result QueryResources(const IpBoard& board) {
  std::string body;
  Append(body, 3, 4);
  Append(body, static_cast<std::uint32_t>(board.channels.size()), 4);
  Append(body, 0, 4);
  return Reply(MNT_MSG_QUERY_RESOURCES_REPLY, std::move(body));
}

// Body layout: bytes 0-5 hold the target path's address, bytes 6-9 the count, then count pairs of
// (event code, user word) of 8 bytes each from offset 10. The size check makes every later read in
// range; count 2 needs at least 26 bytes. Registering a code again replaces its earlier path and
// word, so each code reaches one path per channel.
Result DetectEvents(IpChannel& ch, const BodyReader& in) {
  auto count = in.Number(6, 4);
  if (!count || *count > kMaxDetect || in.size() < 10 + 8 * *count) return Refuse();
  MNT_COMP_ADDR addr{};
  auto raw = in.Bytes(0, 6);
  addr.board = static_cast<unsigned char>((*raw)[0]);
  addr.node = static_cast<unsigned char>((*raw)[1]);
  addr.component = static_cast<unsigned short>(*in.Number(2, 2));
  addr.instance = static_cast<unsigned short>(*in.Number(4, 2));
  Dm3Path* target = FindPathByAddress(addr);
  if (target == nullptr) return Refuse();
  for (unsigned i = 0; i < *count; ++i)
    ch.detect[*in.Number(10 + 8 * i, 4)] = {target->id, *in.Number(14 + 8 * i, 4)};
  std::string body;
  Append(body, *count, 4);
  return Reply(MNT_MSG_DETECT_EVENTS_REPLY, std::move(body));
}

// Codes follow the count, 4 bytes each. Erasing a code that is not registered does nothing, and
// the reply still echoes the full count.
Result CancelEvents(IpChannel& ch, const BodyReader& in) {
  auto count = in.Number(0, 4);
  if (!count || *count > kMaxDetect || in.size() < 4 + 4 * *count) return Refuse();
  for (unsigned i = 0; i < *count; ++i) ch.detect.erase(*in.Number(4 + 4 * i, 4));
  std::string body;
  Append(body, *count, 4);
  return Reply(MNT_MSG_CANCEL_EVENTS_REPLY, std::move(body));
}

// Needs the id of the channel's current, non-zero call. Each asked key with a non-empty value
// becomes an item: key (4), available flag (1), descriptor (3), length (2), value. Keys without a
// value are skipped, so the 1-byte count after the call id may be lower than asked. Example: one
// key with value "123" gives 13 item bytes and an 18-byte body.
Result CallInformation(IpChannel& ch, const BodyReader& in) {
  auto call = in.Number(0, 4);
  auto count = in.Number(4, 4);
  if (!call || *call != ch.call_id || ch.call_id == 0 || !count || *count > kMaxDetect || in.size() < 8 + 4 * *count)
    return Refuse();
  std::string items;
  unsigned n = 0;
  for (unsigned i = 0; i < *count; ++i) {
    const std::uint32_t key = *in.Number(8 + 4 * i, 4);
    std::string value = Value(ch.call_info, key).substr(0, kMaxInfoText);
    if (value.empty()) continue;
    Append(items, key, 4);
    Append(items, 1, 1);  // available
    Append(items, static_cast<std::uint32_t>(QT_DESC(QT_UINT8, value.size(), 0)), 3);
    Append(items, static_cast<std::uint32_t>(value.size()), 2);
    items += value;
    ++n;
  }
  std::string body;
  Append(body, ch.call_id, 4);
  Append(body, n, 1);
  return Reply(MNT_MSG_CALL_INFO, body + items);
}

// A call id of 0 means no call, so it matches nothing, even when the body also holds 0.
bool IsCall(const IpChannel& ch, const BodyReader& in) {
  auto call = in.Number(0, 4);
  return call && ch.call_id != 0 && *call == ch.call_id;
}

// Only an offered call can be answered. The coder comes from key/value data starting at offset 8.
// The state becomes CONNECTED whether or not there is a network call to tell.
Result Answer(IpChannel& ch, const BodyReader& in) {
  if (!IsCall(ch, in) || ch.state != MNT_EVT_CALL_OFFERED) return Refuse();
  const int coder = CoderOf(KeyValues(in, 8));
  if (ch.board->network && ch.network_call != 0) ch.board->network->Answer(ch.network_call, coder);
  SetCallState(ch, MNT_EVT_CALL_CONNECTED, 0);
  return Reply(MNT_MSG_ANSWER);
}

// The reason at offset 4, 0 when the body is shorter, goes to the network and into the NULL
// event's words[5].
Result Reject(IpChannel& ch, const BodyReader& in) {
  if (!IsCall(ch, in) || ch.state != MNT_EVT_CALL_OFFERED) return Refuse();
  const auto reason = static_cast<int>(in.Number(4, 4).value_or(0));
  if (ch.board->network && ch.network_call != 0) ch.board->network->Reject(ch.network_call, reason);
  ch.network_call = 0;
  SetCallState(ch, MNT_EVT_CALL_NULL, static_cast<std::uint32_t>(reason));
  return Reply(MNT_MSG_REJECT);
}

// Any state other than NULL or IDLE may be dropped. It ends in IDLE, so a Release is still needed
// to reach NULL.
Result Drop(IpChannel& ch, const BodyReader& in) {
  if (!IsCall(ch, in) || ch.state == MNT_EVT_CALL_NULL || ch.state == MNT_EVT_CALL_IDLE) return Refuse();
  if (ch.board->network && ch.network_call != 0) ch.board->network->HangUp(ch.network_call);
  ch.network_call = 0;
  SetCallState(ch, MNT_EVT_CALL_IDLE, in.Number(4, 4).value_or(0));
  return Reply(MNT_MSG_DROP);
}

// Only an ended call (IDLE, DISCONNECTED or FAILED) can be released. Going to NULL makes
// SetCallState clear the call's data.
Result Release(IpChannel& ch, const BodyReader& in) {
  const bool ended = ch.state == MNT_EVT_CALL_IDLE || ch.state == MNT_EVT_CALL_DISCONNECTED ||
                     ch.state == MNT_EVT_CALL_FAILED;
  if (!IsCall(ch, in) || !ended) return Refuse();
  if (ch.board->network && ch.network_call != 0) ch.board->network->HangUp(ch.network_call);
  ch.network_call = 0;
  SetCallState(ch, MNT_EVT_CALL_NULL, in.Number(4, 4).value_or(0));
  return Reply(MNT_MSG_RELEASE);
}

// Allowed only from NULL. The destination is a zero-terminated, non-empty text in the first 128
// bytes. The body must reach offset 257, where key/value data begins. DIALING is sent before the
// network is tried, and a network call id of 0 then moves the channel straight to FAILED.
Result MakeCall(IpChannel& ch, const BodyReader& in) {
  auto address = in.Text(0, kTransportField);
  if (ch.state != MNT_EVT_CALL_NULL || !address || address->empty() || in.size() < kMakeCallData) return Refuse();
  const auto values = KeyValues(in, kMakeCallData);
  ch.call_id = Dm3State().next_call_id++;
  ch.call_info.clear();
  IpOutgoingCall call;
  call.channel = static_cast<int>(ch.instance);
  call.transport_address = *address;
  call.caller_id = Value(values, kCallerIdKey);
  call.display = Value(values, kDisplayKey);
  call.uui = Value(values, kUuiKey);
  call.called_user = Value(values, kCalledIdKey);
  call.coder = CoderOf(values);
  ch.chan->line->dialled = *address;
  SetCallState(ch, MNT_EVT_CALL_DIALING, 0);
  // Without a network the call waits for what the far end makes of it (EVENT).
  if (ch.board->network) {
    ch.network_call = ch.board->network->MakeCall(call);
    if (ch.network_call == 0) SetCallState(ch, MNT_EVT_CALL_FAILED, 0);
  }
  return Reply(MNT_MSG_MAKE_CALL);
}

// A text of an H.245 command: its 16-bit length at `at`, the text after it.
std::optional<std::string> H245Text(const BodyReader& in, unsigned at) {
  auto length = in.Number(at, 2);
  // A length above MNT_EVT_H245_DATA_MAX is refused even if the body holds that many bytes.
  if (!length || *length > kMaxH245Text) return std::nullopt;
  return in.Bytes(at + 2, *length);
}

// A non-standard command has its text at offset 44; user input has it at 0. Both need a connected
// call. The reply repeats the type with an empty body.
Result SendH245(IpChannel& ch, const BodyReader& in, std::uint32_t type) {
  const bool command = type == MNT_MSG_H245_NONSTD_CMD;
  auto text = H245Text(in, command ? 44 : 0);
  if (!text || ch.state != MNT_EVT_CALL_CONNECTED) return Refuse();
  if (ch.board->network && ch.network_call != 0) {
    if (command) ch.board->network->SendCommand(ch.network_call, *text);
    else ch.board->network->SendDigits(ch.network_call, *text);
  }
  return Reply(type);
}

Result ChannelCommand(IpChannel& ch, std::uint32_t type, const BodyReader& in) {
  switch (type) {
    case MNT_MSG_DETECT_EVENTS: return DetectEvents(ch, in);
    case MNT_MSG_CANCEL_EVENTS: return CancelEvents(ch, in);
    case MNT_MSG_GET_CALL_INFO: return CallInformation(ch, in);
    case MNT_MSG_ANSWER: return Answer(ch, in);
    case MNT_MSG_DROP: return Drop(ch, in);
    case MNT_MSG_MAKE_CALL: return MakeCall(ch, in);
    case MNT_MSG_RELEASE: return Release(ch, in);
    case MNT_MSG_REJECT: return Reject(ch, in);
    case MNT_MSG_H245_NONSTD_CMD:
    case MNT_MSG_H245_USER_INPUT: return SendH245(ch, in, type);
    default: return Refuse();
  }
}

}  // namespace

// A NetTSC destination with instance 0 addresses the board itself, which takes only the resource
// query. Instance n addresses channel n-1. Any other component is refused.
void HandleCommand(MNT_MMB& mmb, bool synchronous) {
  const std::uint32_t type = mmb.hdr.type;
  const BodyReader in(mmb);
  IpChannel* ch = nullptr;
  Result outcome = Refuse();
  if (mmb.hdr.dest.component == MNT_ATTR_NETTSC && mmb.hdr.dest.instance == 0) {
    IpBoard* board = mmb.hdr.dest.node == kFirmwareNode ? FindIpBoard(mmb.hdr.dest.board) : nullptr;
    if (board != nullptr && type == MNT_MSG_QUERY_RESOURCES) outcome = QueryResources(*board);
  } else if (mmb.hdr.dest.component == MNT_ATTR_NETTSC) {
    ch = ChannelOf(mmb.hdr.dest);
    if (ch != nullptr) {
      LogMessage(*ch, "cmd", mmb);
      outcome = ChannelCommand(*ch, type, in);
    }
  }
  // The original destination is kept so the answer comes from the firmware address the sender
  // used.
  const MNT_COMP_ADDR firmware = mmb.hdr.dest;
  // A refusal, synchronous or not, turns the buffer into MNT_MSG_FAILURE. Its 8-byte body holds
  // the refused command type and then kDm3Refused.
  if (outcome.refused) {
    std::memset(mmb.body, 0, sizeof mmb.body);
    mmb.hdr.flags = 0;
    mmb.hdr.type = MNT_MSG_FAILURE;
    BodyWriter out(mmb);
    out.Number(type, 4);
    out.Number(static_cast<std::uint32_t>(kDm3Refused), 4);
  } else if (synchronous) {
    std::memset(mmb.body, 0, sizeof mmb.body);
    mmb.hdr.flags = 0;
    mmb.hdr.type = outcome.reply_type;
    BodyWriter(mmb).Bytes(outcome.reply_body);
  } else {
    // Taken: the buffer comes back empty.
    std::memset(mmb.body, 0, sizeof mmb.body);
    mmb.hdr.flags = MNT_FLAG_REFLECTED;
    mmb.hdr.body_size = 0;
  }
  // Source and destination are swapped so the answer goes back to the sending path.
  mmb.hdr.dest = mmb.hdr.src;
  mmb.hdr.src = firmware;
  // Reflected buffers and board-level commands are not logged; only channel replies and failures
  // are.
  if (ch != nullptr && (outcome.refused || synchronous)) LogMessage(*ch, outcome.refused ? "failure" : "reply", mmb);
}

}  // namespace dlgsim
