// Builds the command bodies and the key/value data of the IPLink layer.
#include "voip/commands.h"

#include "voip/wire.h"

namespace voip {

namespace {

constexpr std::uint32_t kKvSetCallInfo = 4610;    // TSC_KVSet_Key_CallInfo
constexpr std::uint8_t kCallInfoAvailable = 1;    // TSC_CallInfo_State_Available
constexpr std::size_t kTransportAddressField = 128;

// The coder parameter's values and what goes on the wire: -1 (any) is sent as 6.
struct CoderCode {
  std::int32_t parameter;
  std::uint16_t wire;
};
// AppendKeyValueData scans all five entries for the coder parameter. For example, coder 2 goes on
// the wire as 2 and -1 as 6, while coder 4 matches nothing and fails as InvalidCoder{4}.
constexpr std::array<CoderCode, 5> kCoders = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 6}}};

// The text parameters sent as call information, in the order they are sent.
struct TextEntry {
  int parameter;
  std::uint32_t key;
};
// Each text that is empty is skipped, so only the texts that are set produce entries. Their order
// in this table is their order on the wire.
constexpr std::array<TextEntry, 10> kSentTexts = {{
    {1289, kKeyDisplay}, {1286, kKeyUui}, {1282, kKeyCalledId}, {1283, kKeyCalledSubId},
    {1280, kKeyCallerId}, {1281, kKeyCallerSubId}, {1284, kKeyRedirectedId},
    {1285, kKeyRedirectingId}, {1287, kKeyPhoneList}, {1288, kKeyOther41},
}};

// Each entry is the 4-byte entry type, a 4-byte length, the 4-byte key, 1 state byte, a 3-byte
// descriptor, a 2-byte value size and the value. The length counts everything after itself: a
// 7-byte caller id gives a length of 17 and 25 bytes in all.
void Entry(BodyWriter& w, std::uint32_t key, std::uint32_t descriptor, std::span<const std::uint8_t> value) {
  w.U32(kKvSetCallInfo);
  w.U32(static_cast<std::uint32_t>(10 + value.size()));
  w.U32(key);
  w.U8(kCallInfoAvailable);
  w.U24(descriptor);
  w.U16(static_cast<std::uint16_t>(value.size()));
  w.Bytes(value);
}

// The coder is looked up before anything is written, so a failing coder leaves w untouched. The
// transmit coder entry always comes first, followed by the text entries.
std::expected<void, InvalidCoder> AppendKeyValueData(BodyWriter& w, const Parameters& params) {
  const std::int32_t coder = params.Number(kParamCoderType);
  const CoderCode* code = nullptr;
  for (const CoderCode& c : kCoders)
    if (c.parameter == coder) code = &c;
  if (code == nullptr) return std::unexpected(InvalidCoder{coder});

  // The coder value is five 16-bit numbers: the wire code, then the four parameters after
  // kParamCoderType, each cut to 16 bits. That makes 10 bytes, matching the 10 in its descriptor.
  BodyWriter value;
  value.U16(code->wire);
  for (int id = kParamCoderType + 1; id <= kParamCoderType + 4; ++id)
    value.U16(static_cast<std::uint16_t>(params.Number(id)));
  const Body coder_value = value.Take();
  Entry(w, kKeyTxCoder, FieldDescriptor(kQtInt8, 10), coder_value);

  for (const TextEntry& t : kSentTexts) {
    const std::string& text = params.Text(t.parameter);
    if (text.empty()) continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    Entry(w, t.key, FieldDescriptor(kQtUint8, static_cast<std::uint32_t>(text.size())),
          std::span<const std::uint8_t>(bytes, text.size()));
  }
  return {};
}

// The text is clipped to kH245TextMax bytes and its length written as 16 bits; a 300-byte text is
// sent with length 256. Whatever the caller wrote into w before stays at the front of the returned
// body.
Body H245Text(BodyWriter& w, std::string_view text) {
  const std::string_view sent = text.substr(0, kH245TextMax);
  w.U16(static_cast<std::uint16_t>(sent.size()));
  w.TextField(sent, kH245TextMax);
  return w.Take();
}

}  // namespace

// The body is 12 bytes: the number 3 as 4 bytes, then 8 zero bytes.
Body QueryResourcesBody() {
  BodyWriter w;
  w.U32(3);
  w.Zeros(8);
  return w.Take();
}

// The body is the 6 path address bytes, the pair count, then 8 bytes per pair; kStartEvents gives
// 6 + 4 + 64 = 74 bytes.
Body DetectEventsBody(std::span<const std::uint8_t, 6> path_address, std::span<const EventLabel> events) {
  BodyWriter w;
  w.Bytes(path_address);
  w.U32(static_cast<std::uint32_t>(events.size()));
  for (const EventLabel& e : events) {
    w.U32(e.type);
    w.U32(e.label);
  }
  return w.Take();
}

// The body is the count followed by one 4-byte value per type.
Body CancelEventsBody(std::span<const std::uint32_t> event_types) {
  BodyWriter w;
  w.U32(static_cast<std::uint32_t>(event_types.size()));
  for (std::uint32_t t : event_types) w.U32(t);
  return w.Take();
}

Body CallIdReasonBody(std::uint32_t call_id, std::uint32_t reason) {
  BodyWriter w;
  w.U32(call_id);
  w.U32(reason);
  return w.Take();
}

// The body is always 28 bytes: the call id, the count 5 and the five asked keys.
Body GetCallInfoBody(std::uint32_t call_id) {
  constexpr std::array<std::uint32_t, 5> kAskedKeys = {kKeyCalledId, kKeyCallerId, kKeyUui, kKeyPhoneList,
                                                       kKeyDisplay};
  BodyWriter w;
  w.U32(call_id);
  w.U32(static_cast<std::uint32_t>(kAskedKeys.size()));
  for (std::uint32_t k : kAskedKeys) w.U32(k);
  return w.Take();
}

// A zero word and 40 zero bytes, 44 bytes in all, come before the H.245 text.
Body SendNonStdCmdBody(std::string_view text) {
  BodyWriter w;
  w.U32(0);
  w.Zeros(40);
  return H245Text(w, text);
}

Body SendUserInputBody(std::string_view text) {
  BodyWriter w;
  return H245Text(w, text);
}

// On a bad coder the partly built writer is dropped and only the error is returned.
std::expected<Body, InvalidCoder> KeyValueData(const Parameters& params) {
  BodyWriter w;
  if (auto r = AppendKeyValueData(w, params); !r) return std::unexpected(r.error());
  return w.Take();
}

// The body is the call id, the number 1, then the key/value data.
std::expected<Body, InvalidCoder> AnswerBody(std::uint32_t call_id, const Parameters& params) {
  BodyWriter w;
  w.U32(call_id);
  w.U32(1);
  if (auto r = AppendKeyValueData(w, params); !r) return std::unexpected(r.error());
  return w.Take();
}

std::expected<Body, InvalidCoder> MakeCallBody(std::string_view transport_address, const Parameters& params) {
  BodyWriter w;
  // The address is a zero-terminated text: at most 127 characters fit its field.
  w.TextField(transport_address.substr(0, kTransportAddressField - 1), kTransportAddressField);
  // After the address field come 128 zero bytes and one zero byte, and then the key/value data.
  w.Zeros(kTransportAddressField);
  w.U8(0);
  if (auto r = AppendKeyValueData(w, params); !r) return std::unexpected(r.error());
  return w.Take();
}

}  // namespace voip
