// The test script of the line simulator: commands that act on the line and waits on
// what the application does with it.
//
// A script is lines of commands; a line may hold several separated by ';'. A line
// whose first character (after blanks) is '#' is a comment. Commands:
//   ring | hangup | quit
//   keys TEXT            keys 0-9 * # A-D, in order
//   speak FILE           a WAVE file spoken into the line
//   sleep MS
//   wait WHAT [MS]       WHAT: assigned, released, offhook, onhook, digits=TEXT
//                        (the queue exactly; digits= is the empty queue), playing, idle;
//                        MS bounds the wait (default kDefaultWait)
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace dialette {

enum class Verb { kRing, kKeys, kHangup, kSpeak, kSleep, kWait, kQuit };
enum class Condition { kAssigned, kReleased, kOffHook, kOnHook, kDigits, kPlaying, kIdle };

inline constexpr std::chrono::milliseconds kDefaultWait{10000};

struct Command {
  Verb verb = Verb::kQuit;
  std::string text;                       // keys, the file to speak, the digits awaited
  Condition condition = Condition::kIdle;  // for wait
  std::chrono::milliseconds duration{0};   // sleep, or the bound of a wait
  int line = 0;                           // where the command stands, from 1
  std::string source;                     // the command as written, for messages
};

struct ScriptError {
  int line = 0;
  std::string message;
};

[[nodiscard]] std::expected<std::vector<Command>, ScriptError> ParseScript(std::string_view text);

// "line N: message", for the user.
std::string Describe(const ScriptError& error);

}  // namespace dialette
