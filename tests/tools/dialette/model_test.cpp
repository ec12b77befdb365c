// The simulator's model: what link commands, application windows, streams and the
// keyboard do to the line's state and the event list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/dialette/keyboard.h"
#include "tools/dialette/model.h"

namespace {

using namespace dialette;

// Keeps only the texts, dropping times, so tests compare the wording and order of events.
std::vector<std::string> Texts(const EventList& events) {
  std::vector<std::string> out;
  for (const Event& e : events.events()) out.push_back(e.text);
  return out;
}

TEST(DialetteModel, LinkCommands) {
  EventList events;
  Model model(events);
  // The second field, 0x1234, shows as process 4660 in the "connected" event, and the window
  // prints in hex as 0x123400000001.
  const Application app{0x1234'00000001, 0x1234, "ivr"};
  // A newly alive application is logged as "connected" before any link command.
  model.ApplicationsAlive({app});
  model.OnLinkCommand(kDigitQueue, 0, std::string("<empty>"));
  // kLineAssignedTo records the owner ("owner ..."); kAssignment 1 then reports "assigned to" that
  // owner.
  model.OnLinkCommand(kLineAssignedTo, static_cast<std::int64_t>(app.window));
  model.OnLinkCommand(kAssignment, 1);
  EXPECT_TRUE(model.Holds(Condition::kAssigned));
  EXPECT_EQ(model.state().owner, app.window);
  model.OnLinkCommand(kHookState, 1);
  EXPECT_TRUE(model.Holds(Condition::kOffHook));
  model.OnLinkCommand(kDigitQueue, 0, std::string("12#"));
  EXPECT_TRUE(model.Holds(Condition::kDigits, "12#"));
  EXPECT_FALSE(model.Holds(Condition::kDigits, "12"));
  // An atom that names nothing.
  model.OnLinkCommand(kDigitQueue, 0, std::nullopt);
  EXPECT_EQ(model.state().digits, "?");
  model.OnLinkCommand(kDigitQueue, 0, std::string("<empty>"));
  // "<empty>" becomes an empty digit string, which is what "digits=" with no keys matches.
  EXPECT_TRUE(model.Holds(Condition::kDigits, ""));
  // An unknown code is logged with its value and changes no state.
  model.OnLinkCommand(42, 7);
  model.OnLinkCommand(kHookState, 0);
  model.OnLinkCommand(kAssignment, 0);
  EXPECT_TRUE(model.Holds(Condition::kReleased));
  EXPECT_TRUE(model.Holds(Condition::kOnHook));
  // Release clears the owner back to 0.
  EXPECT_EQ(model.state().owner, 0u);
  EXPECT_EQ(Texts(events), (std::vector<std::string>{
                               "connected: process 4660 (ivr) window 0x123400000001",
                               "digits <empty>",
                               "owner 0x123400000001",
                               "assigned to 0x123400000001",
                               "off hook",
                               "digits 12#",
                               "digits ?",
                               "digits <empty>",
                               "unknown command 42 (7)",
                               "on hook",
                               "released",
                           }));
}

TEST(DialetteModel, AnOwnerThatDiesReleasesTheLine) {
  EventList events;
  Model model(events);
  const Application first{0x10'00000001, 0x10, "a"};
  const Application second{0x20'00000001, 0x20, ""};
  model.ApplicationsAlive({first, second});
  model.OnLinkCommand(kLineAssignedTo, static_cast<std::int64_t>(first.window));
  model.OnLinkCommand(kAssignment, 1);
  model.OnLinkCommand(kHookState, 1);
  // The same list again logs nothing: only changes to the alive set are logged.
  model.ApplicationsAlive({first, second});  // nothing changed: no event
  const std::size_t before = events.events().size();
  // Losing the owner's application logs "gone", then releases the line with the owner named and
  // leaves it on hook, though no "on hook" event is added.
  model.ApplicationsAlive({second});
  EXPECT_TRUE(model.Holds(Condition::kReleased));
  EXPECT_TRUE(model.Holds(Condition::kOnHook));
  EXPECT_EQ(model.state().applications, std::vector<Application>{second});
  const auto texts = Texts(events);
  // Only the events added since the count taken before.
  const std::vector<std::string> added(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end());
  EXPECT_EQ(added, (std::vector<std::string>{"gone: process 16 (a) window 0x1000000001",
                                             "released (the owner 0x1000000001 is gone)"}));
}

TEST(DialetteModel, Streams) {
  EventList events;
  Model model(events);
  EXPECT_TRUE(model.Holds(Condition::kIdle));
  model.StreamOpened("out/0001.wav", "PCM 8000 Hz");
  EXPECT_TRUE(model.Holds(Condition::kPlaying));
  model.StreamProgress(1.5);
  EXPECT_DOUBLE_EQ(model.state().playing->seconds, 1.5);
  // A close for a stream other than the one playing is ignored.
  model.StreamClosed("out/0002.wav");  // not the one playing
  EXPECT_TRUE(model.Holds(Condition::kPlaying));
  model.StreamClosed("out/0001.wav");
  EXPECT_TRUE(model.Holds(Condition::kIdle));
  EXPECT_EQ(Texts(events), (std::vector<std::string>{"playing out/0001.wav PCM 8000 Hz",
                                                     "idle (out/0001.wav played 1.50 s)"}));
}

TEST(DialetteModel, EventListKeepsTheNewestAndTimesThem) {
  auto now = std::chrono::steady_clock::time_point{};
  // Capacity 2 and a clock the test moves: the list keeps the newest two, while the sink sees
  // every event as it is added.
  EventList events(2, [&] { return now; });
  std::vector<std::string> seen;
  events.SetSink([&](const Event& e) { seen.push_back(Format(e)); });
  events.Add("a");
  now += std::chrono::milliseconds(1500);
  events.Add("b");
  events.Add("c");
  EXPECT_EQ(Texts(events), (std::vector<std::string>{"b", "c"}));
  // Times count from the first event, so 1500 ms later prints as "   1.500".
  EXPECT_EQ(seen, (std::vector<std::string>{"   0.000  a", "   1.500  b", "   1.500  c"}));
}

TEST(DialetteKeyboard, KeysAndTheSpeakPrompt) {
  struct Case {
    std::vector<int> keys;
    KeyAction::Kind kind;
    char key;
    std::string file;
  };
  // Lowercase keypad letters come out uppercase ('c' gives 'C'); 'x' is no key. In the speak
  // prompt, Backspace drops the 'x' so Enter gives "q1.w"; Escape leaves the prompt so 'q' quits,
  // and Enter on an empty prompt only redraws.
  const Case cases[] = {
      {{'5'}, KeyAction::kPress, '5', ""},
      {{'#'}, KeyAction::kPress, '#', ""},
      {{'c'}, KeyAction::kPress, 'C', ""},
      {{'D'}, KeyAction::kPress, 'D', ""},
      {{'r'}, KeyAction::kRing, 0, ""},
      {{'H'}, KeyAction::kHangUp, 0, ""},
      {{'m'}, KeyAction::kMicrophone, 0, ""},
      {{'Q'}, KeyAction::kQuit, 0, ""},
      {{'x'}, KeyAction::kNone, 0, ""},
      {{kKeyResize}, KeyAction::kRedraw, 0, ""},
      // While asking for a file, keypad and command letters are text.
      {{'s', 'q', '1', 'x', kKeyBackspace, '.', 'w', '\r'}, KeyAction::kSpeak, 0, "q1.w"},
      {{'S', 'a', kEscape, 'q'}, KeyAction::kQuit, 0, ""},
      {{'S', '\n'}, KeyAction::kRedraw, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    Keyboard keyboard;
    KeyAction last;
    // Only the action from the last key is checked; keys fed inside the prompt return no finished
    // action.
    for (int k : c.keys) last = keyboard.Feed(k);
    EXPECT_EQ(last.kind, c.kind);
    EXPECT_EQ(last.key, c.key);
    EXPECT_EQ(last.file, c.file);
    // Every sequence ends with the prompt closed.
    EXPECT_FALSE(keyboard.prompting());
  }
  // 'S' opens the prompt; 'a' stays in it as text until Enter or Escape.
  Keyboard keyboard;
  keyboard.Feed('S');
  keyboard.Feed('a');
  EXPECT_TRUE(keyboard.prompting());
  EXPECT_EQ(keyboard.prompt_text(), "a");
}

}  // namespace
