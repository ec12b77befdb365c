// The IPLink command bodies, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "voip/commands.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A body written out by hand: little-endian words, texts, zero runs.
struct Expect {
  // Bytes accumulate in call order; each builder returns *this so writes chain.
  Bytes b;
  Expect& U8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); return *this; }
  // Little-endian: the low byte goes first and the wider writers are built from the narrower ones.
  Expect& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Expect& U24(std::uint32_t v) { return U16(v).U8(v >> 16); }
  Expect& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
  Expect& Zeros(std::size_t n) { b.insert(b.end(), n, 0); return *this; }
  Expect& Text(const std::string& s) {
    // Byte by byte: GCC 12 at -O3 warns falsely on a range insert here.
    for (char c : s) b.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  // One call-information entry.
  Expect& Entry(std::uint32_t key, std::uint32_t descriptor, const Bytes& value) {
    // Entry layout: tag 4610, a length covering key (4), the byte 1, a 3-byte descriptor and a
    // 2-byte size, so 10 plus the value, then key, 1, descriptor, size and value. For "123" the
    // length is 13.
    U32(4610).U32(10 + static_cast<std::uint32_t>(value.size())).U32(key).U8(1).U24(descriptor).U16(
        static_cast<std::uint32_t>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
    return *this;
  }
  Expect& CoderEntry(std::uint16_t coder, std::uint16_t frame, std::uint16_t frames, std::uint16_t rate,
                     std::uint16_t vad) {
    Expect v;
    v.U16(coder).U16(frame).U16(frames).U16(rate).U16(vad);
    // The coder entry's value is five 16-bit fields, 10 bytes under key 35.
    return Entry(35, 0x4800, v.b);
  }
};

// Unlike With, no terminator is added, matching the entry values.
Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

voip::Parameters With(std::initializer_list<std::pair<int, std::string>> texts,
                      std::initializer_list<std::pair<int, std::int32_t>> numbers = {}) {
  voip::Parameters p;
  // Texts are set with their terminating zero counted in the length; Set is expected to return 0.
  for (const auto& [id, text] : texts) EXPECT_EQ(p.Set(id, text.c_str(), text.size() + 1), 0u);
  for (const auto& [id, n] : numbers) EXPECT_EQ(p.Set(id, &n, sizeof n), 0u);
  return p;
}

// Layouts traced by size: detect is 6 address bytes, a count of 8 and eight type/label pairs. User
// input is a 16-bit length and a 256-byte text field, so 258 bytes, and text longer than 256 is
// cut with no terminator. The non-standard command adds a leading word and 40 zero bytes, so 4 +
// 40 + 2 + 256 = 302.
TEST(VoipCommands, FixedBodiesMatchTheirLayouts) {
  const std::uint8_t address[6] = {1, 2, 3, 4, 5, 6};
  const std::uint32_t cancelled[] = {4667};
  Expect detect;
  detect.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U32(8);
  for (auto e : voip::kStartEvents) detect.U32(e.type).U32(e.label);
  const std::string long_text(300, 'x');
  struct Case {
    const char* name;
    Bytes body;
    Bytes expected;
  } cases[] = {
      {"query resources", voip::QueryResourcesBody(), Expect().U32(3).Zeros(8).b},
      {"detect events", voip::DetectEventsBody(address, voip::kStartEvents), detect.b},
      {"cancel events", voip::CancelEventsBody(cancelled), Expect().U32(1).U32(4667).b},
      {"drop", voip::CallIdReasonBody(0x11223344, 16), Expect().U32(0x11223344).U32(16).b},
      {"get call information", voip::GetCallInfoBody(7),
       Expect().U32(7).U32(5).U32(0x2000002).U32(0x2000007).U32(34).U32(37).U32(0x200000E).b},
      {"user input", voip::SendUserInputBody("42#"), Expect().U16(3).Text("42#").Zeros(253).b},
      {"user input cut at 256", voip::SendUserInputBody(long_text), Expect().U16(256).Text(long_text.substr(0, 256)).b},
      {"non-standard command", voip::SendNonStdCmdBody("hello"),
       Expect().U32(0).Zeros(40).U16(5).Text("hello").Zeros(251).b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.body, c.expected);
  }
  // 10 bytes are the address and the count; each event adds 8.
  EXPECT_EQ(voip::DetectEventsBody(address, voip::kStartEvents).size(), 10u + 8 * 8);
  EXPECT_EQ(voip::SendNonStdCmdBody("").size(), 302u);
  EXPECT_EQ(voip::SendUserInputBody("").size(), 258u);
}

// The coder entry always comes first, even with no parameters. Texts follow in a fixed key order
// whatever order they were set in. A coder of -1 is sent as 6, and 1539 fills the fourth coder
// field.
TEST(VoipCommands, KeyValueDataFollowsTheParameters) {
  struct Case {
    const char* name;
    voip::Parameters params;
    Bytes expected;
  } cases[] = {
      {"defaults: the coder entry alone", voip::Parameters(), Expect().CoderEntry(0, 30, 1, 0, 0).b},
      {"caller id 123", With({{1280, "123"}}),
       Expect().CoderEntry(0, 30, 1, 0, 0).Entry(0x2000007, 0x201000, TextBytes("123")).b},
      {"any coder is sent as 6, numbers each their own", With({}, {{1536, -1}, {1539, 7}}),
       Expect().CoderEntry(6, 30, 1, 7, 0).b},
      {"texts in their fixed order",
       With({{1288, "x"}, {1280, "ab"}, {1289, "Disp"}, {1286, "uu"}, {1282, "500"}}),
       Expect()
           .CoderEntry(0, 30, 1, 0, 0)
           .Entry(0x200000E, 0x200000 | 3 << 11, TextBytes("Disp"))
           .Entry(34, 0x200000 | 1 << 11, TextBytes("uu"))
           .Entry(0x2000002, 0x200000 | 2 << 11, TextBytes("500"))
           .Entry(0x2000007, 0x200000 | 1 << 11, TextBytes("ab"))
           .Entry(41, 0x200000, TextBytes("x"))
           .b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto kv = voip::KeyValueData(c.params);
    ASSERT_TRUE(kv.has_value());
    EXPECT_EQ(*kv, c.expected);
  }
  // The entry of "123": length 13 after the set key and length.
  auto kv = voip::KeyValueData(With({{1280, "123"}}));
  ASSERT_TRUE(kv.has_value());
  std::uint32_t entry_length = 0;
  // Offset 28 skips the coder entry (18 header bytes plus 10 value bytes); 4 more skip the 4610
  // tag to reach the length.
  std::memcpy(&entry_length, kv->data() + 28 + 4, 4);
  EXPECT_EQ(entry_length, 13u);
}

TEST(VoipCommands, MakeCallAndAnswerCarryTheKeyValueData) {
  const voip::Parameters p = With({{1280, "123"}});
  const Bytes kv = *voip::KeyValueData(p);
  Expect make;
  // The address fills a 128-byte field, followed by 128 zero bytes and one zero byte, then the
  // key-value data.
  make.Text("TA:10.0.0.5:1720").Zeros(128 - 16).Zeros(128).U8(0);
  make.b.insert(make.b.end(), kv.begin(), kv.end());
  EXPECT_EQ(*voip::MakeCallBody("TA:10.0.0.5:1720", p), make.b);

  Expect answer;
  // The call id 9 and a word 1 precede the key-value data.
  answer.U32(9).U32(1);
  answer.b.insert(answer.b.end(), kv.begin(), kv.end());
  EXPECT_EQ(*voip::AnswerBody(9, p), answer.b);

  // The address field always ends with a terminator.
  const Bytes long_make = *voip::MakeCallBody(std::string(200, 'a'), voip::Parameters());
  // A 200-character address keeps 127 characters so byte 127 holds the terminator.
  EXPECT_EQ(long_make[126], 'a');
  EXPECT_EQ(long_make[127], 0);
}

TEST(VoipCommands, AnUnknownCoderFailsBothCommands) {
  // Coders 4, -2 and 6 are refused even though -1 is accepted and sent as 6; the error carries the
  // refused value.
  for (std::int32_t coder : {4, -2, 6}) {
    SCOPED_TRACE(coder);
    const voip::Parameters p = With({}, {{1536, coder}});
    auto make = voip::MakeCallBody("TA:1.2.3.4:1720", p);
    ASSERT_FALSE(make.has_value());
    EXPECT_EQ(make.error().coder, coder);
    EXPECT_FALSE(voip::AnswerBody(1, p).has_value());
  }
}

}  // namespace
