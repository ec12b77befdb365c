// The parameter table of an IPLink device object and the rules of reading and writing it.
#include "voip/parameters.h"

#include <cstring>

#include "platform/kernel/last_error.h"

namespace voip {

// Every number starts at its table default (1537 at 30, 1538 at 1, the rest at 0), and every text
// starts empty.
Parameters::Parameters() {
  for (std::size_t i = 0; i < kParamSpecs.size(); ++i) numbers_[i] = kParamSpecs[i].default_number;
}

// A linear search over the table. The position it finds indexes both texts_ and numbers_, so both
// arrays follow the table's order.
int Parameters::IndexOf(int id) {
  for (std::size_t i = 0; i < kParamSpecs.size(); ++i)
    if (kParamSpecs[i].id == id) return static_cast<int>(i);
  return -1;
}

std::uint32_t Parameters::Get(int id, void* buffer, std::size_t size) const {
  const int i = IndexOf(id);
  // The size is checked for zero here because the text branch below computes size - 1, which would
  // wrap around for a size of 0.
  if (i < 0 || size == 0 || buffer == nullptr) return platform::ERROR_INVALID_PARAMETER;
  if (kParamSpecs[i].kind == ParamKind::kNumber) {
    if (size < sizeof(std::int32_t)) return platform::ERROR_INVALID_PARAMETER;
    std::memcpy(buffer, &numbers_[i], sizeof(std::int32_t));
    return 0;
  }
  const std::string& text = texts_[i];
  // Room is kept for the terminator. With a size of 10 and a 20-character text, 9 characters and a
  // '\0' are copied.
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  static_cast<char*>(buffer)[n] = '\0';
  return 0;
}

std::uint32_t Parameters::Set(int id, const void* value, std::size_t size) {
  const int i = IndexOf(id);
  if (i < 0 || size == 0 || value == nullptr || kParamSpecs[i].read_only) return platform::ERROR_INVALID_PARAMETER;
  if (kParamSpecs[i].kind == ParamKind::kNumber) {
    if (size < sizeof(std::int32_t)) return platform::ERROR_INVALID_PARAMETER;
    std::memcpy(&numbers_[i], value, sizeof(std::int32_t));
    return 0;
  }
  // The text ends at its terminator or at `size`, whichever comes first.
  const char* text = static_cast<const char*>(value);
  // memchr looks only within `size` bytes, so a value without a terminator is read no further than
  // `size`.
  const void* end = std::memchr(text, '\0', size);
  const std::size_t n = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : size;
  StoreText(id, std::string_view(text, n));
  return 0;
}

void Parameters::StoreText(int id, std::string_view text) {
  const int i = IndexOf(id);
  if (i < 0 || kParamSpecs[i].kind != ParamKind::kText) return;
  // Ids of number parameters are ignored here.
  texts_[i].assign(text.substr(0, kParamTextMax));
}

const std::string& Parameters::Text(int id) const {
  static const std::string kEmpty;
  const int i = IndexOf(id);
  // An unknown id gets a shared empty string rather than an error.
  return i < 0 ? kEmpty : texts_[i];
}

std::int32_t Parameters::Number(int id) const {
  const int i = IndexOf(id);
  // An unknown id reads as 0, which is also the default of most numbers.
  return i < 0 ? 0 : numbers_[i];
}

}  // namespace voip
