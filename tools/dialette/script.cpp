// Parsing the line simulator's scripts.
#include "tools/dialette/script.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "tools/dialette/keys.h"

namespace dialette {
namespace {

// A message of three pieces. Appended, not concatenated: GCC 12 at -O3 warns falsely
// (-Wrestrict) on a literal added to a temporary string.
std::string Joined(std::string_view before, std::string_view middle, std::string_view after) {
  std::string text;
  text.reserve(before.size() + middle.size() + after.size());
  text += before;
  text += middle;
  text += after;
  return text;
}

// Waits named by a single word, optionally followed by a time; digits=TEXT is handled separately.
constexpr std::array<std::pair<std::string_view, Condition>, 6> kPlainConditions{{
    {"assigned", Condition::kAssigned},
    {"released", Condition::kReleased},
    {"offhook", Condition::kOffHook},
    {"onhook", Condition::kOnHook},
    {"playing", Condition::kPlaying},
    {"idle", Condition::kIdle},
}};
constexpr std::string_view kDigitsPrefix = "digits=";

// Strips spaces, tabs and carriage returns at both ends, so files with CRLF lines parse too; an
// all-blank text gives an empty view.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The first word and the rest, both trimmed.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s) {
  // Splits at the first space or tab; with none, the rest is empty. For example, "wait playing
  // 500" gives "wait" and "playing 500".
  const auto space = s.find_first_of(" \t");
  if (space == std::string_view::npos) return {s, {}};
  return {s.substr(0, space), Trim(s.substr(space))};
}

// Accepts only a whole non-negative decimal number. "250" is 250 ms, while "250ms", "-1", an empty
// text and a number too large for long long are all refused.
std::optional<std::chrono::milliseconds> Milliseconds(std::string_view s) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value < 0) return std::nullopt;
  return std::chrono::milliseconds(value);
}

std::expected<Command, std::string> ParseWait(std::string_view argument, Command command) {
  auto [what, rest] = SplitWord(argument);
  if (what.empty()) return std::unexpected("wait needs what to wait for");
  bool known = false;
  for (const auto& [name, condition] : kPlainConditions) {
    if (what == name) {
      command.condition = condition;
      known = true;
    }
  }
  // Tried only when no plain name matched; the text after the prefix passes through UpperKeys
  // before AreKeys checks it.
  if (!known && what.starts_with(kDigitsPrefix)) {
    command.condition = Condition::kDigits;
    command.text = UpperKeys(what.substr(kDigitsPrefix.size()));
    if (!AreKeys(command.text))
      return std::unexpected(Joined("digits=", what.substr(kDigitsPrefix.size()), " holds a character that is no key"));
    known = true;
  }
  if (!known) return std::unexpected(Joined("cannot wait for \"", what, "\""));
  // Without a time, a wait lasts kDefaultWait; a given time replaces it, 0 included.
  command.duration = kDefaultWait;
  if (!rest.empty()) {
    auto ms = Milliseconds(rest);
    if (!ms) return std::unexpected(Joined("\"", rest, "\" is no time in milliseconds"));
    command.duration = *ms;
  }
  return command;
}

// Parses one command, already trimmed and free of ';'. Verbs are compared exactly, so "RING" is an
// unknown command. The source text and line number travel with the command for later messages.
std::expected<Command, std::string> ParseCommand(std::string_view text, int line) {
  Command command;
  command.line = line;
  command.source = std::string(text);
  // Named variables, not a structured binding: the lambda below captures them, which
  // clang 14 refuses for bindings.
  const auto words = SplitWord(text);
  const std::string_view verb = words.first;
  const std::string_view argument = words.second;
  // Shared by the three verbs that take no argument; anything after them is an error rather than
  // ignored.
  auto no_argument = [&](Verb v) -> std::expected<Command, std::string> {
    if (!argument.empty()) return std::unexpected(std::string(verb) + " takes no argument");
    command.verb = v;
    return command;
  };
  if (verb == "ring") return no_argument(Verb::kRing);
  if (verb == "hangup") return no_argument(Verb::kHangup);
  if (verb == "quit") return no_argument(Verb::kQuit);
  if (verb == "keys") {
    command.verb = Verb::kKeys;
    // The argument passes through UpperKeys before the checks; the error message quotes the
    // argument as it was written.
    command.text = UpperKeys(argument);
    if (command.text.empty()) return std::unexpected("keys needs the keys to press");
    if (!AreKeys(command.text)) return std::unexpected(Joined("\"", argument, "\" holds a character that is no key"));
    return command;
  }
  if (verb == "speak") {
    if (argument.empty()) return std::unexpected("speak needs a file");
    command.verb = Verb::kSpeak;
    // The file name is kept as written, inner spaces included; whether the file exists is not
    // checked here.
    command.text = std::string(argument);
    return command;
  }
  if (verb == "sleep") {
    auto ms = Milliseconds(argument);
    if (!ms) return std::unexpected("sleep needs a time in milliseconds");
    command.verb = Verb::kSleep;
    command.duration = *ms;
    return command;
  }
  if (verb == "wait") {
    command.verb = Verb::kWait;
    return ParseWait(argument, std::move(command));
  }
  return std::unexpected(Joined("unknown command \"", verb, "\""));
}

}  // namespace

// The loop runs once even on empty text, so an empty script gives no commands rather than an
// error, and a trailing newline adds no extra line. Lines are counted from 1, and the first
// command that fails stops the parse, with its line number in the error.
std::expected<std::vector<Command>, ScriptError> ParseScript(std::string_view text) {
  std::vector<Command> commands;
  int line = 0;
  while (!text.empty() || line == 0) {
    ++line;
    const auto newline = text.find('\n');
    std::string_view row = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // A line is skipped whole, semicolons included, only when its first non-blank character is #.
    if (Trim(row).starts_with('#')) continue;
    // A line may hold several commands separated by ';'. Empty pieces, as in "ring;;hangup" or
    // after a trailing ';', are skipped.
    while (true) {
      const auto semicolon = row.find(';');
      const std::string_view piece = Trim(row.substr(0, semicolon));
      if (!piece.empty()) {
        auto command = ParseCommand(piece, line);
        if (!command) return std::unexpected(ScriptError{line, command.error()});
        commands.push_back(std::move(*command));
      }
      if (semicolon == std::string_view::npos) break;
      row = row.substr(semicolon + 1);
    }
  }
  return commands;
}

std::string Describe(const ScriptError& error) { return "line " + std::to_string(error.line) + ": " + error.message; }

}  // namespace dialette
