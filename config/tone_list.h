// The process-wide tone list built from the [Tones] section of the settings file.
//
// Records are held most recent first. Keys (any case): the call-progress names
// (Dialtone, AltDialtone1, AltDialtone2, Busy, Ring, AltBusy, AltRing, FaxModem,
// CallingFax), Disconnect1 to Disconnect9, and DigitX for a user tone reported as
// digit X. Digit tones take ids from a counter that starts at 1 and may reach 190;
// the counter advances even for an entry that is then refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_error.h"
#include "config/tone_def.h"

namespace config {

class ToneList {
 public:
  // Parses, validates and adds one entry; the error to show when it is refused.
  [[nodiscard]] std::optional<ConfigError> AddEntry(std::string_view key, std::string_view value);

  // The tones, most recent first.
  const std::vector<Tone>& Tones() const { return tones_; }

  // The dump of the start-up log: "\n[Tones]\n" and two lines per tone.
  std::string Dump() const;

  // Frees the list and restarts the digit counter (last control's stop).
  void Free();

  // Puts a record at the head of the list as it is, without checks.
  void PushFront(const Tone& tone) { tones_.insert(tones_.begin(), tone); }

 private:
  const Tone* FindId(int id) const;
  const Tone* FindDigit(std::uint8_t digit) const;

  std::vector<Tone> tones_;
  int digit_counter_ = 0;
};

// The process-wide list.
ToneList& TheToneList();

}  // namespace config
