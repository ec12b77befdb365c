// Property bags and the exchange of named properties.
#include "platform/control/persistence.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace platform {
namespace {

// Compares names ASCII-letter by letter without regard to case, so "Caption" and "CAPTION" match.
// Each char is cast to unsigned char before tolower, because a negative char value is not a valid
// tolower argument.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Accepts only text that strtoll consumes to its end, in base 10. "12" gives 12, while "12x", an
// empty string and a value beyond long long (ERANGE) give nothing. Leading blanks are skipped by
// strtoll itself.
std::optional<long long> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return std::nullopt;
  return v;
}

// Loading checks the parsed value against the range of Int before narrowing. For std::int16_t,
// "40000" is above 32767, so the member gets default_value and the call returns false instead of
// wrapping.
template <class Int>
bool ExchangeInteger(PropertyBag& bag, bool loading, std::string_view name, Int& value, Int default_value) {
  if (!loading) {
    bag.Set(name, std::to_string(value));
    return true;
  }
  auto text = bag.Get(name);
  auto v = text ? ParseInteger(*text) : std::nullopt;
  if (!v || *v < std::numeric_limits<Int>::min() || *v > std::numeric_limits<Int>::max()) {
    value = default_value;
    return false;
  }
  value = static_cast<Int>(*v);
  return true;
}

}  // namespace

std::optional<std::string> PropertyBag::Get(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (SameName(n, name)) return v;
  }
  return std::nullopt;
}

// Replaces the value of the first entry whose name matches without regard to case, and keeps that
// entry's spelling and place. Only a new name is appended, so saving keeps the bag's order.
void PropertyBag::Set(std::string_view name, std::string value) {
  for (auto& [n, v] : entries_) {
    if (SameName(n, name)) {
      v = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::move(value));
}

// The stored text must parse and lie in 0..0xFFFFFFFF; otherwise default_version is taken.
// MakeVersion(1, 2) is saved as "65538" and loads back as 65538.
std::uint32_t PropExchange::ExchangeVersion(std::uint32_t& version, std::uint32_t default_version) {
  if (!loading_) {
    bag_.Set("_Version", std::to_string(version));
    return version;
  }
  auto text = bag_.Get("_Version");
  auto v = text ? ParseInteger(*text) : std::nullopt;
  version = (v && *v >= 0 && *v <= 0xFFFFFFFFLL) ? static_cast<std::uint32_t>(*v) : default_version;
  return version;
}

bool PropExchange::Short(std::string_view name, std::int16_t& value, std::int16_t default_value) {
  return ExchangeInteger(bag_, loading_, name, value, default_value);
}

bool PropExchange::Long(std::string_view name, std::int32_t& value, std::int32_t default_value) {
  return ExchangeInteger(bag_, loading_, name, value, default_value);
}

// Saves true as "-1". Loading takes any nonzero integer as true ("1" or "-1"), while non-numeric
// text such as "yes" gives the default and false.
bool PropExchange::Bool(std::string_view name, bool& value, bool default_value) {
  if (!loading_) {
    bag_.Set(name, value ? "-1" : "0");
    return true;
  }
  auto text = bag_.Get(name);
  auto v = text ? ParseInteger(*text) : std::nullopt;
  if (!v) {
    value = default_value;
    return false;
  }
  value = *v != 0;
  return true;
}

// A present but empty entry still counts as found and returns true. Only a missing name takes
// default_value.
bool PropExchange::String(std::string_view name, std::string& value, std::string_view default_value) {
  if (!loading_) {
    bag_.Set(name, value);
    return true;
  }
  auto text = bag_.Get(name);
  value = text ? *text : std::string(default_value);
  return text.has_value();
}

}  // namespace platform
