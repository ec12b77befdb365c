// Digit mask bits per key.
#include "dialogic/digit_mask.h"

namespace dialogic {

namespace {

// Each key owns one bit of the 16-bit mask, from D at 0x0001 up to C at 0x8000; any other
// character gives 0, so it adds nothing.
unsigned short BitOf(char c) {
  switch (c) {
    case 'D': case 'd': return 0x0001;
    case '1': return 0x0002;
    case '2': return 0x0004;
    case '3': return 0x0008;
    case '4': return 0x0010;
    case '5': return 0x0020;
    case '6': return 0x0040;
    case '7': return 0x0080;
    case '8': return 0x0100;
    case '9': return 0x0200;
    case '0': return 0x0400;
    case '*': return 0x0800;
    case '#': return 0x1000;
    case 'A': case 'a': return 0x2000;
    case 'B': case 'b': return 0x4000;
    case 'C': case 'c': return 0x8000;
    default: return 0;
  }
}

}  // namespace

unsigned short DigitMask(std::string_view digits) {
  unsigned short mask = 0;
  // Bits are ORed, so repeated keys change nothing: "1#1" gives 0x0002 | 0x1000 = 0x1002, and an
  // empty view gives 0.
  for (char c : digits) mask = static_cast<unsigned short>(mask | BitOf(c));
  return mask;
}

unsigned short StopToneMask(int selection, std::string_view text) {
  if (selection == kStopAny) return 0xFFFF;
  if (selection == kStopListed) return DigitMask(text);
  // kStopNone and any unknown selection give 0, so no digit ends the operation.
  return 0;
}

}  // namespace dialogic
