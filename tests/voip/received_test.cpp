// Reading events and call information replies, including short and malformed ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voip/received.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v in little-endian order: 0x01020304 gives the bytes 04 03 02 01.
void U32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Six words make 24 bytes: the code at offset 4, the call id at 12 and the reason at 20, with zero
// words in between.
Bytes EventBody(std::uint32_t code, std::uint32_t call_id, std::uint32_t reason) {
  Bytes b;
  for (std::uint32_t w : {0u, code, 0u, call_id, 0u, reason}) U32(b, w);
  return b;
}

// The event words are padded with zeros to 52 bytes, followed by a little-endian 16-bit length and
// then the data. The length may differ from data.size().
Bytes H245Body(std::uint32_t code, std::uint16_t length, const std::string& data) {
  Bytes b = EventBody(code, 1, 0);
  b.resize(52, 0);
  b.push_back(static_cast<std::uint8_t>(length));
  b.push_back(static_cast<std::uint8_t>(length >> 8));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// An item is a 4-byte key, the byte 1, the bytes 0 0 0x20, a little-endian 16-bit length and then
// the value. The stated length is written as given, so it can claim more than the value holds.
void Item(Bytes& b, std::uint32_t key, const std::string& value, std::uint16_t stated_length) {
  U32(b, key);
  b.push_back(1);
  b.insert(b.end(), {0, 0, 0x20});
  b.push_back(static_cast<std::uint8_t>(stated_length));
  b.push_back(static_cast<std::uint8_t>(stated_length >> 8));
  b.insert(b.end(), value.begin(), value.end());
}

TEST(VoipReceived, EventWordsAndH245Texts) {
  voip::Event e;
  ASSERT_TRUE(voip::ReadEvent(EventBody(4658, 77, 16), e));
  EXPECT_EQ(e.Code(), 4658u);
  EXPECT_EQ(e.CallId(), 77u);
  EXPECT_EQ(e.Reason(), 16u);
  // 23 bytes is one short of the six words, so ReadEvent must fail.
  EXPECT_FALSE(voip::ReadEvent(Bytes(23, 0), e));

  const std::string long_data(300, 'z');
  struct Case {
    const char* name;
    Bytes body;
    std::string text;
  } cases[] = {
      {"user input", H245Body(7681, 3, "42#"), "42#"},
      {"command", H245Body(7680, 5, "hello"), "hello"},
      {"length over 256 is cut", H245Body(7681, 300, long_data), long_data.substr(0, 256)},
      {"length past the body's end", H245Body(7681, 200, "abc"), "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the last two cases the text is limited by 256 and by the bytes actually present, not by
    // the stated length.
    ASSERT_TRUE(voip::ReadEvent(c.body, e));
    EXPECT_EQ(e.text, c.text);
  }
}

TEST(VoipReceived, CallInformationFillsTheReceivedTexts) {
  Bytes b;
  U32(b, 0);
  // The byte after the leading word is the number of items that follow, here 4.
  b.push_back(4);
  Item(b, 0x2000007, "5551234", 7);
  // The value's trailing NUL is counted in its length but does not appear in the stored text.
  Item(b, 0x200000E, std::string("Alice\0", 6), 6);
  Item(b, 35, std::string(10, '\1'), 10);  // a coder: read and dropped
  Item(b, 0x2000002, "1000", 4);
  voip::Parameters p;
  const auto lines = voip::StoreCallInfo(b, p);
  EXPECT_EQ(p.Text(1024), "5551234");
  EXPECT_EQ(p.Text(1033), "Alice");
  EXPECT_EQ(p.Text(1026), "1000");
  // Each stored text produces one line; the dropped coder item produces none.
  EXPECT_EQ(lines, (std::vector<std::string>{"Voip CallerId='5551234'", "Voip Display='Alice'",
                                             "Voip CalledId='1000'"}));
}

TEST(VoipReceived, AnItemPastTheMessageEndStopsTheReading) {
  Bytes b;
  U32(b, 0);
  // The count says 3, but only two items follow.
  b.push_back(3);
  Item(b, 0x2000007, "42", 2);
  Item(b, 34, "short", 400);  // states more than the message holds
  voip::Parameters p;
  const auto lines = voip::StoreCallInfo(b, p);
  EXPECT_EQ(p.Text(1024), "42");
  // Reading stopped at item 2, so 1030 stays empty and only item 1's line comes before the error
  // line.
  EXPECT_EQ(p.Text(1030), "");
  ASSERT_EQ(lines.size(), 2u);
  // Items are counted from 1 in the message.
  EXPECT_EQ(lines[1], "Voip GetCallInfo: item 2 of 3 runs past the message end.");
}

}  // namespace
