// The request record: its layout, texts cut to 511 characters, fields never read
// past their end.
#include "messaging/mail_message.h"

#include <gtest/gtest.h>

#include "messaging/request_ids.h"
#include "messaging/slot_names.h"

namespace {

using namespace qrvlx::messaging;

// The record is 1036 bytes: a 12-byte header followed by two 512-byte text fields, at offsets
// 12..523 and 524..1035.
TEST(MailMessage, LayoutAndRoundTrip) {
  MailMessage m{.type = kQrvlxAsyncRequest, .requestId = 0x1234, .targetLine = 200, .sourceLine = 3,
                .broadcast = 1, .text1 = "hello", .text2 = "type"};
  const MailRecord r = Encode(m);
  EXPECT_EQ(r.size(), 1036u);
  // The type is stored low byte first, so bytes 0x21 and 0x02 read back as 0x0221. Byte 2 holding
  // 0x34 of 0x1234 shows the same order for requestId.
  EXPECT_EQ(std::to_integer<int>(r[0]), 0x21);
  EXPECT_EQ(std::to_integer<int>(r[1]), 0x02);
  EXPECT_EQ(std::to_integer<int>(r[2]), 0x34);
  // targetLine, sourceLine and broadcast sit at offsets 4, 6 and 8. Only their low bytes are
  // checked here.
  EXPECT_EQ(std::to_integer<int>(r[4]), 200);
  EXPECT_EQ(std::to_integer<int>(r[6]), 3);
  EXPECT_EQ(std::to_integer<int>(r[8]), 1);
  EXPECT_EQ(std::to_integer<char>(r[12]), 'h');
  EXPECT_EQ(std::to_integer<char>(r[524]), 't');
  // "hello" fills offsets 12..16, so offset 17 holds its terminating zero.
  EXPECT_EQ(std::to_integer<int>(r[12 + 5]), 0);
  const MailMessage back = Decode(r);
  EXPECT_EQ(back.type, m.type);
  EXPECT_EQ(back.requestId, m.requestId);
  EXPECT_EQ(back.targetLine, m.targetLine);
  EXPECT_EQ(back.sourceLine, m.sourceLine);
  EXPECT_EQ(back.broadcast, m.broadcast);
  EXPECT_EQ(back.text1, "hello");
  EXPECT_EQ(back.text2, "type");
}

TEST(MailMessage, TextsAreCutAndTheRestIsZero) {
  struct Case {
    std::string text;
    std::size_t travels;
  };
  // Each field keeps at most 511 characters so its last byte can stay zero: 512 and 600 characters
  // both travel as 511. "ab\0cd" travels as 2 because the text ends at its first zero byte.
  for (const Case& c : {Case{"", 0}, Case{std::string(511, 'a'), 511}, Case{std::string(512, 'b'), 511},
                        Case{std::string(600, 'c'), 511}, Case{std::string("ab\0cd", 5), 2}}) {
    SCOPED_TRACE(c.text.size());
    MailMessage m{.type = kHubRequest, .text1 = c.text, .text2 = c.text};
    const MailRecord r = Encode(m);
    // Everything from the end of the travelling text to the end of each field must be zero. For
    // 511 characters that leaves only byte 523 (and 1035) to check.
    for (std::size_t i = 12 + c.travels; i < 524; ++i) ASSERT_EQ(std::to_integer<int>(r[i]), 0) << i;
    for (std::size_t i = 524 + c.travels; i < 1036; ++i) ASSERT_EQ(std::to_integer<int>(r[i]), 0) << i;
    const MailMessage back = Decode(r);
    EXPECT_EQ(back.text1.size(), c.travels);
    EXPECT_EQ(back.text2.size(), c.travels);
  }
  // Fields without their terminating zero: each is cut to 511 characters and
  // nothing of the next field (or past the record) is read.
  MailRecord full;
  full.fill(std::byte{'z'});
  // Byte 523 is the last byte of text1. A decoder that read 512 characters would include the '!',
  // and one that read on would run into text2.
  full[523] = std::byte{'!'};
  const MailMessage cut = Decode(full);
  EXPECT_EQ(cut.text1, std::string(511, 'z'));
  EXPECT_EQ(cut.text2, std::string(511, 'z'));
}

TEST(MailMessage, SlotNamesAndRequestIds) {
  // Line numbers are zero-padded to three digits (7 gives Line007). Asynchronous slots add an
  // Async segment to the path.
  EXPECT_EQ(LineAsyncSlotName(7), "\\\\.\\mailslot\\Quorvel\\Async\\Line007");
  EXPECT_EQ(LineSyncSlotName(200), "\\\\.\\mailslot\\Quorvel\\Line200");
  EXPECT_STREQ(kHubAsyncSlotName, "\\\\.\\mailslot\\Quorvel\\Async\\QuorHub");
  EXPECT_STREQ(kHubSyncSlotName, "\\\\.\\mailslot\\Quorvel\\QuorHub");
  // Three counters of their own, each starting at 1.
  EXPECT_EQ(NextLineHubAsyncId(), 1);
  EXPECT_EQ(NextLineHubAsyncId(), 2);
  EXPECT_EQ(NextLineQrvlxAsyncId(), 1);
  EXPECT_EQ(NextHubAsyncId(), 1);
}

}  // namespace
