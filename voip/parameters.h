// The parameters of an IPLink device object: the call information received with an
// offered call (read-only texts), the call information to send, the host's name and
// address, the bus coding and the coder to offer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace voip {

enum class ParamKind { kText, kNumber };

struct ParamSpec {
  int id;
  ParamKind kind;
  bool read_only;
  std::int32_t default_number;
};

// Longest text a parameter keeps (its field holds 80 characters with the terminator).
inline constexpr std::size_t kParamTextMax = 79;

inline constexpr int kParamCallerId = 1024;
inline constexpr int kParamHostAddress = 1290;
inline constexpr int kParamHostName = 1291;
inline constexpr int kParamBusCoding = 1296;
inline constexpr int kParamCoderType = 1536;

inline constexpr std::array<ParamSpec, 29> kParamSpecs = {{
    {1024, ParamKind::kText, true, 0},  {1025, ParamKind::kText, true, 0},
    {1026, ParamKind::kText, true, 0},  {1027, ParamKind::kText, true, 0},
    {1028, ParamKind::kText, true, 0},  {1029, ParamKind::kText, true, 0},
    {1030, ParamKind::kText, true, 0},  {1031, ParamKind::kText, true, 0},
    {1032, ParamKind::kText, true, 0},  {1033, ParamKind::kText, true, 0},
    {1034, ParamKind::kText, true, 0},  {1280, ParamKind::kText, false, 0},
    {1281, ParamKind::kText, false, 0}, {1282, ParamKind::kText, false, 0},
    {1283, ParamKind::kText, false, 0}, {1284, ParamKind::kText, false, 0},
    {1285, ParamKind::kText, false, 0}, {1286, ParamKind::kText, false, 0},
    {1287, ParamKind::kText, false, 0}, {1288, ParamKind::kText, false, 0},
    {1289, ParamKind::kText, false, 0}, {1290, ParamKind::kText, false, 0},
    {1291, ParamKind::kText, false, 0}, {1296, ParamKind::kNumber, false, 0},
    {1536, ParamKind::kNumber, false, 0}, {1537, ParamKind::kNumber, false, 30},
    {1538, ParamKind::kNumber, false, 1}, {1539, ParamKind::kNumber, false, 0},
    {1540, ParamKind::kNumber, false, 0},
}};

class Parameters {
 public:
  Parameters();

  // The application's access. Each returns 0 or a system error: an id outside the
  // table or a size of 0 is an invalid parameter; so is a write to a read-only text
  // and a number given in fewer than 4 bytes. A text is copied up to `size` bytes with
  // its terminator; a number is a 32-bit value.
  [[nodiscard]] std::uint32_t Get(int id, void* buffer, std::size_t size) const;
  [[nodiscard]] std::uint32_t Set(int id, const void* value, std::size_t size);

  // The layer's own access, read-only texts included; a text keeps its first 79
  // characters.
  void StoreText(int id, std::string_view text);
  const std::string& Text(int id) const;
  std::int32_t Number(int id) const;

 private:
  static int IndexOf(int id);
  std::array<std::string, kParamSpecs.size()> texts_;
  std::array<std::int32_t, kParamSpecs.size()> numbers_{};
};

}  // namespace voip
