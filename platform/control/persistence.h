// Persistence of a control's named properties with a format version.
//
// A PropertyBag is an ordered list of name = text pairs; the control's
// DoPropExchange reads or writes it through a PropExchange, as MFC's PX_ functions
// do: each call names a property, the member that holds it and its default. The
// format version is stored under "_Version" as (major << 16) | minor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class PropertyBag {
 public:
  std::optional<std::string> Get(std::string_view name) const;  // without regard to case
  void Set(std::string_view name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

constexpr std::uint32_t MakeVersion(std::uint16_t major, std::uint16_t minor) {
  return (std::uint32_t{major} << 16) | minor;
}

class PropExchange {
 public:
  // Loading reads from the bag into the members; saving writes the members.
  PropExchange(PropertyBag& bag, bool loading) : bag_(bag), loading_(loading) {}
  bool IsLoading() const { return loading_; }

  // Saving writes `version`; loading reads the stored one into it (default when the
  // bag has none) and returns it.
  std::uint32_t ExchangeVersion(std::uint32_t& version, std::uint32_t default_version);

  // Each returns false when loading found no valid value (the default is taken).
  bool Short(std::string_view name, std::int16_t& value, std::int16_t default_value);
  bool Long(std::string_view name, std::int32_t& value, std::int32_t default_value);
  bool Bool(std::string_view name, bool& value, bool default_value);
  bool String(std::string_view name, std::string& value, std::string_view default_value);

 private:
  PropertyBag& bag_;
  bool loading_;
};

}  // namespace platform
