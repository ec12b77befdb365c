// Texts between the board and SIP, and RFC 4733 events: tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtimes/dialogic/src/sip/sip_text.h"
#include "runtimes/dialogic/src/sip/telephone_event.h"

namespace dlgsim::sip {
namespace {

TEST(SipText, TransportAddresses) {
  struct Case {
    const char* address;
    bool valid;
    const char* host;
    std::uint16_t port;
  };
  // A two-field address takes the default port; with three fields the middle one is the port. Any
  // address without the TA prefix, with an empty host, with port 0, above 65535 or with
  // non-digits, or with a host holding blanks, angle brackets, ';' or '@', is refused.
  const Case cases[] = {
      {"TA:127.0.0.1:1720", true, "127.0.0.1", 5060},
      {"TA:10.0.0.5:5080:1720", true, "10.0.0.5", 5080},
      {"TA:pbx.example:1720", true, "pbx.example", 5060},
      {"TA:127.0.0.1", true, "127.0.0.1", 5060},
      {"TA::1720", false, "", 0},
      {"127.0.0.1:1720", false, "", 0},
      {"TA:127.0.0.1:0:1720", false, "", 0},
      {"TA:127.0.0.1:70000:1720", false, "", 0},
      {"TA:127.0.0.1:12ab:1720", false, "", 0},
      {"TA:evil host>;x:1720", false, "", 0},
      {"TA:a@b:1720", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto parsed = ParseTransportAddress(c.address, 5060);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
  }
}

TEST(SipText, UsersDisplaysAndUserToUserSurviveTheRoundTripAndCannotBreakAMessage) {
  // The texts hold SIP punctuation, quotes, backslashes and a CR LF that could start a new header
  // line if passed through unescaped; the empty text is checked too.
  const std::string texts[] = {"123", "+49 30 1234#", "a\"b\\c", "line\r\nVia: x", "<sip:x>;tag=1", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string user = EscapeUriUser(text);
    EXPECT_EQ(user.find_first_of(" \"<>\r\n@:#"), std::string::npos) << user;
    std::string plain;
    // CR and LF are dropped on the way through, so "line\r\nVia: x" is expected back as "lineVia:
    // x".
    for (char c : text)
      if (c != '\r' && c != '\n') plain += c;
    EXPECT_EQ(UnescapeUriUser(user, 255), plain);
    std::string display = EscapeDisplay(text);
    EXPECT_EQ(display.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(UnquoteDisplay("\"" + display + "\"", 255), plain);
    std::string uui = EncodeUui(text);
    EXPECT_EQ(uui.find_first_of("\r\n\" <>"), std::string::npos);
    EXPECT_EQ(DecodeUui(uui, 255), plain);
  }
}

TEST(SipText, ReceivedTextsAreBounded) {
  std::string long_text(1000, 'x');
  EXPECT_EQ(UnescapeUriUser(long_text, 255).size(), 255u);
  EXPECT_EQ(UnquoteDisplay(long_text, 255).size(), 255u);
  // 2000 hex digits decode to 1000 bytes, which the bound cuts to 255.
  EXPECT_EQ(DecodeUui(std::string(2000, '4') + ";encoding=hex", 255).size(), 255u);
  EXPECT_EQ(Bounded(long_text, 79).size(), 79u);
  // A value that is not hex is taken as it is; a truncated escape stays literal.
  EXPECT_EQ(DecodeUui("hello;encoding=hex", 255), "hello");
  EXPECT_EQ(UnescapeUriUser("ab%4", 255), "ab%4");
  // The %00 escape is dropped rather than kept as a NUL byte, and %41 decodes to "A".
  EXPECT_EQ(UnescapeUriUser("%00%41", 255), "A");
}

TEST(TelephoneEvent, QueuedDigitsArriveOnceEachInOrder) {
  EventSender sender;
  sender.Queue("42#x*d");
  EventReceiver receiver;
  std::string heard;
  int end_packets = 0;
  // Each step moves the clock by 160 timestamp units, one 20 ms frame at 8000 Hz; the now == 0
  // term lets the first frame be asked for before the sender is busy.
  for (std::uint32_t now = 0; sender.Busy() || now == 0; now += 160) {
    auto packet = sender.NextFrame(now);
    if (!packet) continue;
    auto decoded = DecodeEvent(packet->payload);
    ASSERT_TRUE(decoded.has_value());
    if (decoded->end) ++end_packets;
    // The receiver yields a digit once per event, however many packets carry it.
    if (auto digit = receiver.OnPacket(packet->timestamp, packet->payload)) heard += *digit;
  }
  // The unknown 'x' is skipped and the lower-case 'd' is heard as "D".
  EXPECT_EQ(heard, "42#*D");
  EXPECT_EQ(end_packets, 5 * 3);  // each end sent three times
}

TEST(TelephoneEvent, MalformedOrUnknownEventsAreIgnored) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
  };
  // A DTMF event payload is four bytes, so one byte or none is too short; codes from 16 up lie
  // past D and are not digits.
  const Case cases[] = {
      {"short", {5}},
      {"empty", {}},
      {"code past D", {16, 0x0a, 0, 160}},
      {"code 255", {255, 0x8a, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh receiver for each case keeps one case's state out of the next.
    EventReceiver receiver;
    EXPECT_FALSE(receiver.OnPacket(1000, c.payload).has_value());
  }
}

}  // namespace
}  // namespace dlgsim::sip
