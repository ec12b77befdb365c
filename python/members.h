// The line control's members as Python sees them: every property with the Python
// type it reads as, every method with the names of its arguments, so that methods
// take keyword arguments and editors complete names (the stubs list the same).
#pragma once

#include <span>
#include <string_view>

namespace qrvlx::python {

struct PropertyEntry {
  std::string_view name;
  std::string_view type;  // the Python type a read gives: int, bool or str
  bool writable;
};

struct MethodEntry {
  std::string_view name;
  std::span<const std::string_view> params;  // in order; trailing ones may be left out
  std::string_view returns;                  // the Python type of the result, "None" when nothing
};

std::span<const PropertyEntry> LineProperties();
std::span<const MethodEntry> LineMethods();

}  // namespace qrvlx::python
