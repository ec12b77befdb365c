// The auto-attendant's menu loop.
#include "attendant.h"

#include <array>
#include <optional>
#include <string_view>

namespace attendant {
namespace {

struct Destination {
  char key;
  std::string_view name;
};
// Key '9' is left out of the table because Run handles it before looking up a destination.
constexpr std::array kDestinations{Destination{'1', "sales"}, Destination{'2', "support"}, Destination{'0', "operator"}};
constexpr char kExtensionKey = '9';

// Linear search of the table; any key not listed gives nullopt, and Run then plays the invalid
// prompt.
std::optional<std::string_view> DestinationOf(char key) {
  for (const Destination& d : kDestinations) {
    if (d.key == key) return d.name;
  }
  return std::nullopt;
}

}  // namespace

Choice Run(qrvlx::app::Line& line, const Prompts& prompts, const Settings& settings, const Cue& cue) {
  Choice choice;
  // Works for any result that has has_value and error; a failure records its text, and the false
  // return lets the caller stop at once with that error in the choice.
  const auto ok = [&](const auto& r) {
    if (!r) choice.error = "error " + std::to_string(r.error().number) + ": " + r.error().description;
    return r.has_value();
  };
  // With attempts set to 0 no menu plays and the caller goes straight to the goodbye prompt.
  while (choice.attempts < settings.attempts && choice.destination.empty()) {
    ++choice.attempts;
    if (cue) cue(choice.attempts);
    // Any key stops the menu and stays in the digit buffer: callers who know the
    // menu need not listen to it.
    if (!ok(line.PlayVox(prompts.menu))) return choice;
    // Waits for one digit, with firstDigitSecs as both the overall limit and the silence limit,
    // and no terminating tone.
    const auto first = line.Call("GetDigits", {std::int16_t{1}, settings.firstDigitSecs, settings.firstDigitSecs});
    if (!ok(first)) return choice;
    const std::string key = std::get<std::string>(*first);
    // A key that is neither '9' nor in the table keeps this invalid prompt; only an empty result
    // switches to the no-input prompt.
    std::string_view retry = prompts.invalid;
    if (key.empty()) {
      retry = prompts.noInput;
    } else if (key[0] == kExtensionKey) {
      // MaxSilence is the inter-digit time-out; MaxSecs only bounds the whole entry.
      const std::int16_t maxSecs = static_cast<std::int16_t>(settings.maxExtensionDigits * settings.interDigitSecs);
      auto digits = line.Call("GetDigits", {settings.maxExtensionDigits, maxSecs, settings.interDigitSecs, std::string("#")});
      if (!ok(digits)) return choice;
      std::string extension = std::get<std::string>(*digits);
      // The '#' terminator comes back in the text and is dropped. A lone "#" leaves the extension
      // empty, so the attempt counts as failed and the invalid prompt plays.
      if (!extension.empty() && extension.back() == '#') extension.pop_back();
      if (!extension.empty()) choice.destination = "extension " + extension;
    } else if (auto destination = DestinationOf(key[0])) {
      choice.destination = *destination;
    }
    // The retry prompt plays only when another attempt follows; a failed last attempt goes
    // straight to goodbye.
    if (choice.destination.empty() && choice.attempts < settings.attempts) {
      if (!ok(line.PlayVox(std::string(retry)))) return choice;
    }
  }
  // An error from the goodbye play is recorded in the choice, but the choice is returned either
  // way.
  if (choice.destination.empty()) (void)ok(line.PlayVox(prompts.goodbye));
  return choice;
}

}  // namespace attendant
