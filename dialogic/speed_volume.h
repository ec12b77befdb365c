// Play speed and volume: the 21-step tables loaded onto every voice channel and the key
// conditions built from the play-control digit text.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "dxxxlib.h"

namespace dialogic {

// Percent change per step, 10 below normal, normal, 10 above.
inline constexpr std::array<signed char, 21> kSpeedSteps{
    -50, -50, -50, -50, -50, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 50, 50, 50, 50, 50};
// dB change per step.
inline constexpr std::array<signed char, 21> kVolumeSteps{
    -20, -18, -16, -14, -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 10, 10, 10, 10, 10};

// The runtime's modification table for one of the step lists.
DX_SVMT ModificationTable(const std::array<signed char, 21>& steps);

// Length the play-control digit text must have.
inline constexpr std::size_t kPlayCtlDigits = 10;

// Key conditions of positions 4 to 9 of the text, in that order, '-' meaning no key.
// The text must be kPlayCtlDigits long (checked by the caller).
std::vector<DX_SVCB> SpeedVolumeConditions(std::string_view text);

}  // namespace dialogic
