// An auto-attendant menu: "1 sales, 2 support, 0 operator, 9 and an extension".
// A caller who presses nothing within the first-digit time-out, or a key that means
// nothing, hears why and the menu again, up to a retry limit. An extension ends with
// "#" or when no digit follows within the inter-digit time-out.
#pragma once

#include <functional>
#include <string>

#include <qrvlx/qrvlx.h>

namespace attendant {

struct Prompts {
  std::string menu;     // the choices; a key stops it
  std::string noInput;  // "we did not hear a choice"
  std::string invalid;  // "that is not a choice"
  std::string goodbye;
};

struct Settings {
  int attempts = 3;              // the menu is offered this often at most
  std::int16_t firstDigitSecs = 5;
  std::int16_t interDigitSecs = 3;
  std::int16_t maxExtensionDigits = 4;
};

struct Choice {
  std::string destination;  // "sales", "support", "operator", "extension 123"; empty: none
  int attempts = 0;         // menus offered
  std::string error;        // the control's error that ended the call, if any
};

// Told "menu" with the attempt number each time the menu is about to play.
using Cue = std::function<void(int attempt)>;

// Runs the menu on an answered call and returns where the caller goes.
Choice Run(qrvlx::app::Line& line, const Prompts& prompts, const Settings& settings, const Cue& cue = {});

}  // namespace attendant
