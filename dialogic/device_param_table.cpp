// The device parameter table, built at compile time from the ranges of each kind.
#include "dialogic/device_param_table.h"

#include <array>
#include <cstddef>

#include "dxxxlib.h"

namespace dialogic {

namespace {

using Table = std::array<ParameterEntry, kParameterCount>;

constexpr std::int32_t kVoiceNumbers[] = {
    0x20000101, 0x20000201, 0x20000203, 0x20000204, 0x20000205, 0x20000206, 0x20000207, 0x22000201,
    0x22000202, 0x21000E01, 0x21000E02, 0x20000801, 0x28000001, 0x30000002, 0x20000E04, 0x20000E05,
};

// Ids 80 to 97, in id order.
constexpr std::int32_t kT1E1Numbers[] = {13, 9, 18, 130, 129, 128, 10, 28, 12, 11, 25, 24, 23, 19, 20, 21, 29, 30};

struct IdNumber {
  int id;
  std::int32_t number;
};
constexpr IdNumber kIsdnNumbers[] = {{110, 0x403}, {112, 0x404}, {113, 0x405}, {114, 0x7003}, {115, 0x7004},
                                     {116, 0x6C03}, {117, 0x6C04}, {118, 0x6C05}, {119, 0x6C06}};

// MAKECALL_BLK: the byte fields of ids 230 to 244 and the 32-byte number texts of 245
// to 247, by offset.
constexpr std::int32_t kCallSetupOffsets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 41, 42, 75, 76, 109, 110, 9, 43, 77};
constexpr std::int32_t kCallSetupTextSize = 32;

constexpr void Set(Table& t, int id, std::int32_t number, ParameterKind kind, std::int32_t offset = -1,
                   std::int32_t size = -1) {
  t[static_cast<std::size_t>(id)] = ParameterEntry{number, kind, offset, size};
}

// A run of ids whose runtime numbers count up from `first`.
constexpr void SetRun(Table& t, int from, int to, std::int32_t first, ParameterKind kind) {
  for (int id = from; id <= to; ++id) Set(t, id, first + (id - from), kind);
}

constexpr Table Build() {
  Table t{};
  for (int id = 0; id < 16; ++id) Set(t, id, kVoiceNumbers[id], kParmVoice);

  SetRun(t, 30, 39, 0x20800301, kParmBoard);
  SetRun(t, 40, 56, 0x20800401, kParmBoard);
  Set(t, 57, 0x20800601, kParmBoard);
  Set(t, 58, 0x20800602, kParmBoard);
  Set(t, 59, 0x20800604, kParmBoard);
  SetRun(t, 60, 63, 0x22000101, kParmBoard);

  for (int id = 80; id <= 97; ++id) Set(t, id, kT1E1Numbers[id - 80], kParmT1E1Boards);
  for (const IdNumber& p : kIsdnNumbers) Set(t, p.id, p.number, kParmIsdnLine);

  // DX_CAP: 16-bit fields up to offset 104, then two bytes and two 16-bit fields.
  for (int id = 130; id <= 182; ++id) Set(t, id, id, kParmCallProgress, 2 * (id - 130), 2);
  Set(t, 183, 183, kParmCallProgress, 106, 1);
  Set(t, 184, 184, kParmCallProgress, 107, 1);
  Set(t, 185, 185, kParmCallProgress, 108, 2);
  Set(t, 186, 186, kParmCallProgress, 110, 2);

  for (int id = 200; id <= 208; ++id) Set(t, id, 0, kParmVoiceStatus);
  for (int id = 220; id <= 222; ++id) Set(t, id, 0, kParmReserved);

  for (int id = 230; id <= 247; ++id)
    Set(t, id, id, kParmCallSetup, kCallSetupOffsets[id - 230], id < 245 ? 1 : kCallSetupTextSize);

  SetRun(t, 248, 258, 1024, kParmIPLinkText);
  SetRun(t, 259, 270, 1280, kParmIPLinkText);
  SetRun(t, 271, 275, 1536, kParmIPLinkNumber);
  Set(t, 276, 1296, kParmIPLinkNumber);
  Set(t, 277, 277, kParmIPLinkNumber);
  return t;
}

constexpr Table kTable = Build();

// The fields stay inside their blocks: DX_CAP and the 127-byte MAKECALL_BLK.
constexpr bool FieldsInside(int from, int to, std::int32_t block) {
  for (int id = from; id <= to; ++id) {
    const ParameterEntry& e = kTable[static_cast<std::size_t>(id)];
    if (e.Offset < 0 || e.Size < 1 || e.Offset + e.Size > block) return false;
  }
  return true;
}
static_assert(sizeof(DX_CAP) == 112 && FieldsInside(130, 186, sizeof(DX_CAP)));
static_assert(FieldsInside(230, 247, 127));

}  // namespace

ParameterEntry LookupParameter(long id) {
  if (id < 0 || id >= kParameterCount) return ParameterEntry{};
  return kTable[static_cast<std::size_t>(id)];
}

}  // namespace dialogic
