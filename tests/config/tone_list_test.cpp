// Tone list: value parsing with its codes, defaults, checks, duplicates and the dump.
#include <gtest/gtest.h>

#include "config/tone_list.h"
#include "config/tone_parse.h"

namespace config {
namespace {

// Every refused value in this table gives 30042 with the key, the first 15 characters of the
// value, "..." and the code. Frequencies from 300 to 3500 and on times up to 10000 are accepted,
// and a tolerance is a single +number. on=500+10 without off and repeat is refused as a cadence,
// while Dialtone with on=300 alone is accepted. Digit keys whose character is a DTMF character are
// refused.
TEST(ToneParse, CodesOfRefusedValues) {
  struct Case {
    const char* key;
    const char* value;
    int code;  // 0: accepted
  };
  const Case cases[] = {
      {"Busy", "f=480+30, f=620+30, on=500, off=500, repeat=2", 0},
      {"Busy", "F : 480 + 30 ,\tF=620,ON=500,OFF=500,REPEAT=2,", 0},
      {"Ring", "f=44a", TPC_NUMBER},
      {"Ring", "f=+20", TPC_NUMBER},
      {"Ring", "f=440+20+5", TPC_TOLERANCE},
      {"Ring", "f=440+", TPC_TOLERANCE},
      {"Ring", "f=440,f=480,f=620", TPC_THIRD_F},
      {"Ring", "f=440,on=500,off=500,repeat=2+1", TPC_REPEAT_TOL},
      {"Ring", "f=440,freq=3", TPC_NAME},
      {"Ring", "f=440,on", TPC_NO_VALUE},
      {"Ring", "f=", TPC_NO_VALUE},
      {"Ring", "f=440,toolong=3", TPC_NAME_LONG},
      {"Ring", "f=4400000000000000", TPC_VALUE_LONG},
      {"Ring", "f=440,repeat=2", TPC_CADENCE},
      {"Ring", "f=440,on=500,repeat=2", TPC_CADENCE},
      {"Ring", "f=440,off=500", TPC_CADENCE},
      {"Ring", "f=440,on=500+10", TPC_CADENCE},
      {"Ring", "f=299", TPC_FREQUENCY},
      {"Ring", "f=440,f=3501", TPC_FREQUENCY},
      {"Ring", "on=500", TPC_FREQUENCY},
      {"Ring", "f=3500,f=300", 0},
      {"Ring", "f=440,on=10001,off=500,repeat=1", TPC_TIME},
      {"Ring", "f=440,on=10000,off=1,repeat=1", 0},
      {"Digit5", "f=1000", TPC_RESERVED_DIGIT},
      {"Digit#", "f=1000", TPC_RESERVED_DIGIT},
      {"Digitc", "f=1000", TPC_RESERVED_DIGIT},
      {"DigitZ", "f=1000", 0},
      {"Dialtone", "f=350, on=300", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    ToneList list;
    const std::optional<ConfigError> error = list.AddEntry(c.key, c.value);
    if (c.code == 0) {
      EXPECT_FALSE(error.has_value()) << error->Text;
      EXPECT_EQ(list.Tones().size(), 1u);
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->Code, 30042);
      // For f=440,on=500,off=500,repeat=2+1 the text holds "f=440,on=500,of..." followed by the
      // code.
      EXPECT_EQ(error->Text, "Invalid tone def " + std::string(c.key) + "=" +
                                 std::string(c.value).substr(0, 15) +
                                 "..., Code=" + std::to_string(c.code));
      EXPECT_TRUE(list.Tones().empty());
    }
  }
}

// Without a tolerance, a frequency gets 50 and a cadence time a quarter of itself, so on=500 gives
// OnTol 125. An on time with no off and repeat stays continuous with OnTol 0. Named keys get fixed
// ids, such as 253 for Busy here, while Digit keys take ids counted up from 1.
TEST(ToneParse, DefaultsAndTypes) {
  ToneList list;
  ASSERT_FALSE(list.AddEntry("Busy", "f=480+30, f=620+30, on=500, off=500, repeat=2"));
  ASSERT_FALSE(list.AddEntry("Disconnect1", "f=425, on=250+20, off=250, repeat=3"));
  ASSERT_FALSE(list.AddEntry("Dialtone", "f=350, on=300"));
  ASSERT_FALSE(list.AddEntry("FaxModem", "f=2100, f=1300+10"));
  ASSERT_FALSE(list.AddEntry("DigitZ", "f=1000+20"));
  const std::vector<Tone>& t = list.Tones();
  ASSERT_EQ(t.size(), 5u);
  // Most recent first.
  EXPECT_EQ(t[0].Id, 1);
  EXPECT_EQ(t[0].Use, TONEUSE_DIGIT);
  EXPECT_EQ(t[0].Digit, 'Z');
  EXPECT_EQ(t[0].Type, TONE_SINGLE_CONTINUOUS);
  EXPECT_EQ(t[0].F1Tol, 20);
  EXPECT_EQ(t[1].Id, 258);
  EXPECT_EQ(t[1].Type, TONE_DUAL_CONTINUOUS);
  EXPECT_EQ(t[1].F1Tol, 50);
  EXPECT_EQ(t[1].F2Tol, 10);
  EXPECT_EQ(t[2].Id, 250);
  EXPECT_EQ(t[2].Type, TONE_SINGLE_CONTINUOUS);
  EXPECT_EQ(t[2].On, 300);
  EXPECT_EQ(t[2].OnTol, 0);
  EXPECT_EQ(t[3].Id, 191);
  EXPECT_EQ(t[3].Use, TONEUSE_DISCONNECT);
  EXPECT_EQ(t[3].Type, TONE_SINGLE_CADENCE);
  EXPECT_EQ(t[3].OnTol, 20);
  EXPECT_EQ(t[3].OffTol, 62);  // 250 * 25 / 100
  EXPECT_EQ(t[4].Id, 253);
  EXPECT_EQ(t[4].Use, TONEUSE_CALLPROGRESS);
  EXPECT_EQ(t[4].Type, TONE_DUAL_CADENCE);
  EXPECT_EQ(t[4].OnTol, 125);
  EXPECT_EQ(t[4].OffTol, 125);
  EXPECT_EQ(t[4].F1Tol, 30);
}

// Keys match in any case, and the duplicate texts use the spelling of the first entry. A second
// DisconnectN gives 30044, a second Busy 30041 and a second Digit 20006. Disconnect takes only 1
// to 9: 30043 for a bad single character, 30047 for Disconnect10 or an unknown key.
TEST(ToneList, KeysAndDuplicates) {
  struct Step {
    const char* key;
    const char* value;
    int code;
    const char* text;
  };
  const Step steps[] = {
      {"Disconnect3", "f=425", 0, ""},
      {"DISCONNECT3", "f=480", 30044, "[Tone] Disconnect3 defined twice"},
      {"Disconnect0", "f=425", 30043, "Disconnect0: must be 1..9"},
      {"Disconnectx", "f=425", 30043, "Disconnectx: must be 1..9"},
      {"Disconnect10", "f=425", 30047, "[Tone] Disconnect10=... not recognized"},
      {"Busy", "f=480", 0, ""},
      {"busy", "f=620", 30041, "Internal error -- Tone id 253 defined twice"},
      {"Hum", "f=50", 30047, "[Tone] Hum=... not recognized"},
      {"DigitX", "f=1000", 0, ""},  // id 1
      {"digitX", "f=1100", 20006, "[Tone] DigitX defined twice"},  // id 2, refused
      {"DigitY", "f=1200", 0, ""},  // id 3
  };
  ToneList list;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    const std::optional<ConfigError> error = list.AddEntry(s.key, s.value);
    if (s.code == 0) {
      EXPECT_FALSE(error.has_value());
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(*error, (ConfigError{s.code, s.text}));
    }
  }
  ASSERT_EQ(list.Tones().size(), 4u);
  // The first Disconnect3 is kept; the refused digit entry used up id 2.
  EXPECT_EQ(list.Tones()[3].F1, 425);
  EXPECT_EQ(list.Tones()[0].Id, 3);
}

// After the refused Digit5 takes id 1, the loop adds 189 digits with ids 2 to 190, skipping DTMF
// characters, so the next digit gets 30045. Free empties the list and starts the ids again at 1.
TEST(ToneList, DigitCounterRunsOut) {
  ToneList list;
  // A refused digit entry still uses up an id: 189 more fit below 191.
  ASSERT_TRUE(list.AddEntry("Digit5", "f=1000").has_value());
  char key[] = "Digit?";
  // Characters from 0xfe down, skipping the DTMF ones.
  int added = 0;
  for (int c = 0xfe; added < 189; --c) {
    if (std::string_view("0123456789abcdABCD*#").find(static_cast<char>(c)) != std::string_view::npos) continue;
    key[5] = static_cast<char>(c);
    ASSERT_FALSE(list.AddEntry(key, "f=1000")) << c;
    ++added;
  }
  EXPECT_EQ(list.Tones().front().Id, 190);
  key[5] = '!';
  const std::optional<ConfigError> error = list.AddEntry(key, "f=1000");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, (ConfigError{30045, "[Tone] Too many DigitX= tones defined"}));
  list.Free();
  EXPECT_TRUE(list.Tones().empty());
  EXPECT_FALSE(list.AddEntry("Digit!", "f=1000"));
  EXPECT_EQ(list.Tones()[0].Id, 1);
}

// The dump lists the newest tone first, each with its values and a ToneType line. Tolerances show
// as +n, so the default 50 and 125 appear although the entries gave none. Repeat carries no
// tolerance.
TEST(ToneList, Dump) {
  ToneList list;
  ASSERT_FALSE(list.AddEntry("Busy", "f=480+30, f=620+30, on=500, off=500, repeat=2"));
  ASSERT_FALSE(list.AddEntry("Disconnect2", "f=425"));
  ASSERT_FALSE(list.AddEntry("Digitz", "f=1000, on=200"));
  EXPECT_EQ(list.Dump(),
            "\n[Tones]\n"
            "Digitz= f:1000+50\nToneType=Single,Continuous\n"
            "Disconnect2= f:425+50\nToneType=Single,Continuous\n"
            "Busy= f:480+30, f:620+30, on:500+125, off:500+125, repeat:2\nToneType=Dual,Cadence\n");
  Tone odd;
  // A tone whose Use is 7 makes the dump print only a marker line for it.
  odd.Use = 7;
  list.PushFront(odd);
  EXPECT_EQ(list.Dump(), "\n[Tones]\n[Undefined tone use 7]=<<Invalid Use>>\n");
  // CpaToneName maps an id to a name and gives "?CPA Id?" for 257.
  EXPECT_STREQ(CpaToneName(259), "CallingFax");
  EXPECT_STREQ(CpaToneName(257), "?CPA Id?");
}

}  // namespace
}  // namespace config
