// Speed and volume tables and keys.
#include "dialogic/speed_volume.h"

namespace dialogic {

// Copies the 21 steps into the table's three fields: steps[0..9] go to decrease, steps[10] to
// origin and steps[11..20] to increase, so with kSpeedSteps origin is 0 and increase[0] is 10.
DX_SVMT ModificationTable(const std::array<signed char, 21>& steps) {
  DX_SVMT t{};
  for (std::size_t i = 0; i < 10; ++i) t.decrease[i] = static_cast<char>(steps[i]);
  t.origin = static_cast<char>(steps[10]);
  for (std::size_t i = 0; i < 10; ++i) t.increase[i] = static_cast<char>(steps[11 + i]);
  return t;
}

// Key i of kKeys belongs to text position 4+i; positions holding '-' or lying past the end of the
// text add nothing, so a text of all '-' gives an empty vector.
std::vector<DX_SVCB> SpeedVolumeConditions(std::string_view text) {
  struct Key {
    unsigned short type;
    short adjsize;
  };
  // Positions 4..9: volume up, volume down, speed up, speed down, normal volume, normal
  // speed.
  constexpr Key kKeys[6] = {
      {SV_VOLUMETBL | SV_RELCURPOS, 2}, {SV_VOLUMETBL | SV_RELCURPOS, -2},
      {SV_SPEEDTBL | SV_RELCURPOS, 2},  {SV_SPEEDTBL | SV_RELCURPOS, -2},
      {SV_VOLUMETBL | SV_ABSPOS, 0},    {SV_SPEEDTBL | SV_ABSPOS, 0}};
  std::vector<DX_SVCB> out;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t pos = 4 + i;
    if (pos >= text.size() || text[pos] == '-') continue;
    DX_SVCB c{};
    c.type = kKeys[i].type;
    c.adjsize = kKeys[i].adjsize;
    c.digit = static_cast<unsigned char>(text[pos]);
    c.digtype = 0;  // DTMF
    out.push_back(c);
  }
  return out;
}

}  // namespace dialogic
