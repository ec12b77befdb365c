// An error found while reading the settings: its number and its text, shown in an
// error box by the section readers.
#pragma once

#include <string>

namespace config {

struct ConfigError {
  int Code = 0;
  std::string Text;
  bool operator==(const ConfigError&) const = default;
};

}  // namespace config
