// The simulator's script language: what parses to what, and errors naming the line.
#include <gtest/gtest.h>

#include "tools/dialette/script.h"

namespace {

using namespace dialette;
using namespace std::chrono_literals;

TEST(DialetteScript, Commands) {
  // Lines count from 1 with comment and blank lines included; ";" splits commands, keys are
  // uppercased, and speak takes the rest of its line, spaces and all.
  const auto parsed = ParseScript(
      "# a call\n"
      "ring; wait assigned\n"
      "  keys 12#*abD ;wait digits=12#*ABD 250\n"
      "speak /tmp/hello world.wav\n"
      "\n"
      "sleep 40; wait offhook; wait onhook 0; wait playing; wait idle; wait released; wait digits=; hangup; quit\n");
  ASSERT_TRUE(parsed.has_value()) << Describe(parsed.error());
  const std::vector<Command>& c = *parsed;
  // 14 commands: the comment and the empty line give none.
  ASSERT_EQ(c.size(), 14u);
  EXPECT_EQ(c[0].verb, Verb::kRing);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].condition, Condition::kAssigned);
  // A wait with no time gets kDefaultWait.
  EXPECT_EQ(c[1].duration, kDefaultWait);
  EXPECT_EQ(c[2].verb, Verb::kKeys);
  EXPECT_EQ(c[2].text, "12#*ABD");
  EXPECT_EQ(c[2].line, 3);
  EXPECT_EQ(c[3].condition, Condition::kDigits);
  EXPECT_EQ(c[3].text, "12#*ABD");
  EXPECT_EQ(c[3].duration, 250ms);
  EXPECT_EQ(c[4].verb, Verb::kSpeak);
  EXPECT_EQ(c[4].text, "/tmp/hello world.wav");
  EXPECT_EQ(c[5].verb, Verb::kSleep);
  EXPECT_EQ(c[5].duration, 40ms);
  EXPECT_EQ(c[5].line, 6);
  EXPECT_EQ(c[6].condition, Condition::kOffHook);
  EXPECT_EQ(c[7].condition, Condition::kOnHook);
  // A time of 0 is kept as 0 and not replaced by the default.
  EXPECT_EQ(c[7].duration, 0ms);
  EXPECT_EQ(c[8].condition, Condition::kPlaying);
  EXPECT_EQ(c[9].condition, Condition::kIdle);
  EXPECT_EQ(c[10].condition, Condition::kReleased);
  EXPECT_EQ(c[11].condition, Condition::kDigits);
  // "digits=" with nothing after waits for an empty queue.
  EXPECT_EQ(c[11].text, "");
  EXPECT_EQ(c[12].verb, Verb::kHangup);
  EXPECT_EQ(c[13].verb, Verb::kQuit);
  // Empty text, and text of only separators and newlines, parse to no commands rather than an
  // error.
  EXPECT_TRUE(ParseScript("").value().empty());
  EXPECT_TRUE(ParseScript(" ; ;\n\n").value().empty());
}

TEST(DialetteScript, ErrorsNameTheirLine) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"jump", 1, "unknown command \"jump\""},
      {"ring\nring 2", 2, "ring takes no argument"},
      {"ring\n\nkeys", 3, "keys needs the keys to press"},
      {"keys 12x", 1, "\"12x\" holds a character that is no key"},
      {"keys 1 2", 1, "\"1 2\" holds a character that is no key"},
      {"sleep", 1, "sleep needs a time in milliseconds"},
      {"sleep -5", 1, "sleep needs a time in milliseconds"},
      {"sleep 5s", 1, "sleep needs a time in milliseconds"},
      {"ring; wait", 1, "wait needs what to wait for"},
      {"wait ringing", 1, "cannot wait for \"ringing\""},
      {"wait assigned soon", 1, "\"soon\" is no time in milliseconds"},
      {"wait digits=12x", 1, "digits=12x holds a character that is no key"},
      {"speak", 1, "speak needs a file"},
      {"hangup now", 1, "hangup takes no argument"},
      {"# comment\nquit\nRING", 3, "unknown command \"RING\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto parsed = ParseScript(c.script);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().line, c.line);
    EXPECT_EQ(parsed.error().message, c.message);
    // Describe puts "line N: " before the message.
    EXPECT_EQ(Describe(parsed.error()), "line " + std::to_string(c.line) + ": " + c.message);
  }
}

}  // namespace
