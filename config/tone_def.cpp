// Names of tone types and of the call-progress tones.
#include "config/tone_def.h"

#include <array>
#include <strings.h>

namespace config {
namespace {

struct CpaTone {
  const char* Name;
  int Id;
};

// Both lookups below scan this table linearly: CpaToneName by id, CpaToneId by name in any case.
// Id 257 is not among them.
constexpr std::array<CpaTone, 9> kCpaTones{{{"Dialtone", 250},
                                            {"AltDialtone1", 251},
                                            {"AltDialtone2", 252},
                                            {"Busy", 253},
                                            {"Ring", 254},
                                            {"AltBusy", 255},
                                            {"AltRing", 256},
                                            {"FaxModem", 258},
                                            {"CallingFax", 259}}};

// Indexed by the TONE_* constants 0 to 4. Any type outside that range, such as -1 or 5, is named
// "Undef".
constexpr std::array<const char*, 5> kTypeNames{
    {"Undef", "Single,Continuous", "Single,Cadence", "Dual,Continuous", "Dual,Cadence"}};

}  // namespace

const char* ToneTypeName(int type) {
  return type >= 0 && type < static_cast<int>(kTypeNames.size())
             ? kTypeNames[static_cast<std::size_t>(type)]
             : kTypeNames[0];
}

const char* CpaToneName(int id) {
  for (const CpaTone& t : kCpaTones) {
    if (t.Id == id) return t.Name;
  }
  // tone_load.cpp compares against this exact text to detect unknown ids, so the two must stay the
  // same.
  return "?CPA Id?";
}

int CpaToneId(const std::string& key) {
  for (const CpaTone& t : kCpaTones) {
    if (strcasecmp(t.Name, key.c_str()) == 0) return t.Id;
  }
  // 0 stands for "no call-progress key" because no listed id is 0.
  return 0;
}

}  // namespace config
