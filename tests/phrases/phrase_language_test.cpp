// The phrase language: syntax, typed-value expansion, limits and the log dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "phrases/ipf_format.h"
#include "phrases/phrase_dump.h"
#include "phrases/phrase_expand.h"
#include "phrases/phrase_log.h"
#include "phrases/phrase_parse.h"
#include "phrases/phrase_player.h"
#include "tests/support/test_main.h"

namespace {

using namespace qrvlx;

// Collects every text sent to the phrase log sink while a LogCapture is alive. Pieces are joined
// with nothing between them, so each expected log string carries its own trailing newlines.
std::string g_log;
void Capture(const std::string& text) { g_log += text; }

// RAII guard for the log: the constructor empties g_log, installs Capture and keeps the sink it
// replaced, and the destructor puts that sink back. An ASSERT that leaves a test early still
// restores it.
struct LogCapture {
  LogCapture() {
    g_log.clear();
    previous = SetPhraseLogSink(&Capture);
  }
  ~LogCapture() { SetPhraseLogSink(previous); }
  PhraseLogSink previous;
};

// Turns one phrase into one comparable string: the ElementListText of the prepared list, or "error
// <code>: <text>" on failure. The error's reason field is left out, which is why
// ErrorsCarryTheirReason reads it directly.
std::string Expand(const std::string& phrase) {
  auto list = PreparePhrase(phrase);
  if (!list) return "error " + std::to_string(list.error().code) + ": " + list.error().text;
  return ElementListText(*list);
}

// Each typed value is compared with a fixed list of prompt ids. The cases cover zero, signs, large
// and minimum integers, stray characters after a number, fractional money, short and full dates,
// times with and without seconds, and keywords in upper or mixed case.
TEST(PhraseLanguage, TypedValuesExpandToTheirPrompts) {
  struct Case {
    const char* phrase;
    const char* prompts;
  };
  const Case cases[] = {
      {"num=0", "D.48"},
      {"num=-5", "D.31 D.53"},
      {"num=12345", "D.60 D.77 D.51 D.76 D.70 D.53"},
      {"num=2000000001", "D.50 D.79 D.49"},
      {"num= +7xyz", "D.55"},
      {"num=1000000", "D.49 D.78"},
      {"num=20", "D.68"},
      {"num=-2147483648", "D.31 D.50 D.79 D.49 D.76 D.70 D.55 D.78 D.52 D.76 D.74 D.51 D.77 D.54 D.76 D.70 D.56"},
      {"ord=1", "S.15"},
      {"ord=32", "D.69 S.16"},
      {"ord=40", "D.102"},
      {"ord=100", "D.49 D.108"},
      {"ord=1000", "D.49 D.109"},
      {"ord=1234", "D.49 D.77 D.50 D.76 D.69 S.18"},
      {"ord=0", "D.48"},
      {"ord=-3", "S.17"},
      {"ord=2000000", "D.50 D.110"},
      {"mny=1", "D.49 D.37"},
      {"mny=2.5", "D.50 D.38 S.82 D.71 D.40"},
      {"mny=3.00", "D.51 D.38 S.82 D.48 D.40"},
      {"mny=12.345", "D.60 D.38 S.82 D.69 D.52 D.40"},
      {"mny=0.01", "D.48 D.38 S.82 D.49 D.39"},
      {"mny=5.", "D.53 D.38"},
      {"date=19991231", "S.12 S.45 D.67 D.75 D.57"},
      {"date=51231", "S.12 S.45 D.50 D.77 D.53"},
      {"date=1231", "S.12 S.45"},
      {"date=1300", "S.12 S.15"},
      {"date=21500101", "S.1 S.15 D.68 D.49 D.71"},
      {"date=20000704", "S.7 S.18 D.50 D.77"},
      {"date=19000101", "S.1 S.15 D.67 D.76"},
      {"date=19050101", "S.1 S.15 D.67 D.47 D.53"},
      {"time=0000", "D.60 S.84"},
      {"time=1200", "D.60 S.83"},
      {"time=0905", "D.57 D.47 D.53 S.13"},
      {"time=0700", "D.55 D.48 D.48 S.13"},
      {"time=093005", "D.57 D.69 S.13 S.82 D.53"},
      {"time=2345", "D.59 D.70 D.53 S.14"},
      {"time=2599", "D.49 D.71 D.57 S.13"},
      {"str=Ab9#?", "D.1 D.2 D.57 D.35"},
      {"str=+<=%>&.*$/\\-", "D.27 D.28 D.29 D.30 D.32 D.33 D.34 D.36 D.37 D.44 D.45 D.46"},
      {"NUM=3", "D.51"},
      {"Str=z", "D.26"},
  };
  // One EXPECT serves every row, so SCOPED_TRACE is what makes a failure name the phrase that
  // broke.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    EXPECT_EQ(Expand(c.phrase), c.prompts);
  }
}

// The cases show several rules. A file item without ",n" gets UseProp. Empty items and blanks or
// tabs around items are dropped, but a space inside a file name is kept. A prompt number above
// 65535 is clamped to 65535. A str= value that yields no prompt leaves no element.
TEST(PhraseLanguage, ItemsParseIntoFilesPromptsAndTypedValues) {
  struct Case {
    const char* phrase;
    const char* elements;
  };
  const Case cases[] = {
      {"welcome.vox;A.12;A.13", "welcome.vox,UseProp A.12 A.13"},
      {"welcome.vox,0;A.12", "welcome.vox,0 A.12"},
      {"  ;; ab.vox,3; \tB.7  ;", "ab.vox,3 B.7"},
      {"my file.vox;x.1", "my file.vox,UseProp x.1"},
      {"A.99999", "A.65535"},
      {"str=?;b.2", "b.2"},
      {"", ""},
      {" ; ;", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    EXPECT_EQ(Expand(c.phrase), c.elements);
  }
}

// The cases map to three fixed errors. A single 4, 9 or a after the comma gives the wave error. An
// empty, two-digit or space-padded suffix, or a malformed prompt, gives the syntax error. An
// unknown keyword or an over-long str= gives 20071.
TEST(PhraseLanguage, BadPhrasesAreRefusedWithTheirErrors) {
  const std::string syntax = "error 30038: Bad phrase: Please check the syntax of your phrase.";
  const std::string wave = "error 30038: Bad phrase: Wave files are not supported in phrases.";
  const std::string part = "error 20071: Part of the phrase is too long.";
  struct Case {
    std::string phrase;
    std::string error;
  };
  // The rows hold std::string, so the 200-character str= case can be built inline.
  const Case cases[] = {
      {"x,4", wave},          {"x,9;A.1", wave},     {"x,a", wave},        {"a.vox", syntax},
      {"x=", syntax},         {"x=;A.1", syntax},    {"x,", syntax},       {"x,;", syntax},
      {"x,12", syntax},       {"x,3 ;", syntax},       {"A.", syntax},        {"A.1x", syntax},     {"A.1 2", syntax},
      {"foo=12", part},       {"str=" + std::string(200, 'a'), part},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    EXPECT_EQ(Expand(c.phrase), c.error);
  }
}

TEST(PhraseLanguage, LimitsOfOnePhrase) {
  // "D.1;" is 4 characters: 127 of them fit in the 512 of one typed value, 128 do not.
  EXPECT_EQ(Expand("str=" + std::string(128, 'a')), "error 20071: Part of the phrase is too long.");
  // 127 typed-value prompts plus one file make 128 elements, the most one phrase may hold.
  const std::string phrase = "str=" + std::string(127, 'a') + ";xy.vox";
  // Worked: 127 × 4 = 508 characters of "D.1 ", plus 14 for the file element, gives 522.
  EXPECT_EQ(Expand(phrase).size(), 127u * 4 + 14);  // "D.1 " x 127, "xy.vox,UseProp"
  LogCapture log;
  // One more element makes 129. The whole phrase then fails with the shorter text "Phrase too
  // long" and writes one log line that names the maximum.
  EXPECT_EQ(Expand(phrase + ";A.1"), "error 20071: Phrase too long");
  EXPECT_EQ(g_log, "Phrase too long. Max = 128\n");

  // Thousands of typed values end at the 129th element, one log line; the expansion
  // stops there instead of expanding (and moving) the whole list first.
  g_log.clear();
  std::string many;
  // 21800 items of "num=1;" make a 130800-character phrase.
  for (int i = 0; i < 21800; ++i) many += "num=1;";
  EXPECT_EQ(Expand(many), "error 20071: Phrase too long");
  // The log still holds exactly one line, so the limit is reported once and not once per extra
  // element.
  EXPECT_EQ(g_log, "Phrase too long. Max = 128\n");
}

// Error 20071 keeps its fixed text for an unknown keyword too; the reason comes with it
// for tools to show.
TEST(PhraseLanguage, ErrorsCarryTheirReason) {
  // Keeps any log lines these errors write out of the previous sink.
  LogCapture log;
  struct Case {
    const char* phrase;
    const char* reason;
  } cases[] = {
      {"foo=1", "unknown keyword foo: num, ord, mny, date, time or str"},
      {"STR=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "the prompts of STR= pass 512 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    auto list = PreparePhrase(c.phrase);
    ASSERT_FALSE(list.has_value());
    // The code matches the 20071 that Expand shows for these phrases. Only the reason differs
    // between the cases, and the upper-case STR= case shows the keyword is quoted as written.
    EXPECT_EQ(list.error().code, kErrPhraseTooLong);
    EXPECT_EQ(list.error().text, "Part of the phrase is too long.");
    EXPECT_EQ(list.error().reason, c.reason);
  }
}

TEST(PhraseLanguage, LogLinesOfBadPhrasesAndTheDump) {
  LogCapture log;
  // A wave-file error writes nothing to the log.
  EXPECT_EQ(Expand("ab.vox,1;D.3;zz.vox,4"), "error 30038: Bad phrase: Wave files are not supported in phrases.");
  EXPECT_EQ(g_log, "");
  // A syntax error dumps the elements parsed before the bad item under the title "Bad Phrase".
  // Here ab.vox with type 1 is shown as 32 Kbps.
  EXPECT_EQ(Expand("ab.vox,1;D.3;a.vox"), "error 30038: Bad phrase: Please check the syntax of your phrase.");
  EXPECT_EQ(g_log, "Quorvl:DmpPhrase(Bad Phrase)\nab.vox,32 Kbps;IPFD.3\n");
  g_log.clear();
  // Date=1 parses, then the unknown keyword logs its whole item, "foo=bar".
  EXPECT_EQ(Expand("Date=1;foo=bar"), "error 20071: Part of the phrase is too long.");
  EXPECT_EQ(g_log, "ERROR Phrase: Unknown val foo=bar\n");

  // The hand-built list covers each dump form: UseProp, a numeric VOX type shown as a rate, a
  // prompt as IPF plus letter and number, a typed value as keyword=value, kind 0, and an
  // unrecognised kind.
  PhraseList list(6);
  list[0] = {kElFile, "hello.vox", kVoxUseProp, 0, 0, ""};
  list[1] = {kElFile, "x.vox", 2, 0, 0, ""};
  list[2] = {kElPrompt, "", 0, 'S', 82, ""};
  list[3] = {kElTyped, "num", 0, 0, 0, "42"};
  list[4].kind = 0;
  list[5].kind = 7;
  EXPECT_EQ(DumpPhraseText("T", list),
            "Quorvl:DmpPhrase(T)\nhello.vox,UseProp;x.vox,48 Kbps;IPFS.82;num=42;[Eltype=NONE];?ElType=7?\n");
  // An empty list dumps as "El=NULL" after the title line.
  EXPECT_EQ(DumpPhraseText("T", {}), "Quorvl:DmpPhrase(T)\nEl=NULL\n");
}

}  // namespace

namespace {

// Every prompt that an expansion can produce has a word in the standard vocabulary.
TEST(PhraseLanguage, VocabularySpeaksEveryPromptTheExpansionsUse) {
  // The source directory comes from the environment. Without it the test fails; it does not skip.
  const char* source = std::getenv("QRVLX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream words(std::string(source) + "/phrases/vocabulary/words.txt");
  ASSERT_TRUE(words.good());
  std::set<std::string> spoken;
  // Blank lines and lines starting with '#' are skipped. The first two whitespace-separated fields
  // form an id "file.number", the same form built from expansions below.
  for (std::string line; std::getline(words, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, number;
    fields >> file >> number;
    spoken.insert(file + "." + number);
  }

  std::vector<std::string> phrases;
  // The sweeps cover every small number, round and boundary values, and a negative, so every
  // prompt a number can produce is exercised.
  for (int v = 0; v <= 21; ++v) phrases.push_back("num=" + std::to_string(v));
  for (int v : {30, 45, 99, 100, 101, 110, 999, 1000, 1001, 12345, 1000000, 2000000001, -5})
    phrases.push_back("num=" + std::to_string(v));
  for (int v = 0; v <= 130; ++v) phrases.push_back("ord=" + std::to_string(v));
  for (int v : {1000, 2000, 1000000, 3000000, 1000000000, 1234567891}) phrases.push_back("ord=" + std::to_string(v));
  for (const char* v : {"1", "2.5", "3.01", "0.99", "12.345"}) phrases.push_back(std::string("mny=") + v);
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 31; ++d) phrases.push_back("date=" + std::to_string(19990000 + m * 100 + d));
  // y*10000 + 101 is January 1 of year y, for example 1905 → 19050101.
  for (int y : {1900, 1905, 1999, 2000, 2005, 2010, 2150}) phrases.push_back("date=" + std::to_string(y * 10000 + 101));
  for (int h = 0; h < 24; ++h)
    for (int m : {0, 5, 30, 59}) phrases.push_back("time=" + std::to_string(h * 100 + m + 10000).substr(1) + "05");
  phrases.push_back("str=abcdefghijklmnopqrstuvwxyz0123456789+<=%>&.#*$/\\-");

  std::set<std::string> used;
  for (const std::string& phrase : phrases) {
    auto list = PreparePhrase(phrase);
    ASSERT_TRUE(list.has_value()) << phrase;
    // Every phrase here is a typed value, so each element is a prompt and contributes its ipf
    // letter and number.
    for (const PhraseElement& el : *list) used.insert(std::string(1, el.ipf) + "." + std::to_string(el.prompt));
  }
  for (const std::string& id : used) EXPECT_TRUE(spoken.count(id)) << id << " has no word";
  // ... and the vocabulary says nothing that no expansion uses.
  for (const std::string& id : spoken) EXPECT_TRUE(used.count(id)) << id << " is never used";
}

}  // namespace
