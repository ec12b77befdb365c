// Termination-reason names for the event log.
#include "dialogic/term_mask.h"

#include <array>
#include <cstdio>
#include <utility>

namespace dialogic {

namespace {

// Each entry is one reason bit, plus 0 for a normal end; a mask with several bits set matches no
// entry.
constexpr std::array<std::pair<long, const char*>, 13> kNames{{
    {0x0, "TM_NORMTERM"},
    {0x1, "TM_MAXDTMF"},
    {0x2, "TM_MAXSIL"},
    {0x4, "TM_MAXNOSIL"},
    {0x8, "TM_LCOFF"},
    {0x10, "TM_IDDTIME"},
    {0x20, "TM_MAXTIME"},
    {0x40, "TM_DIGIT"},
    {0x80, "TM_PATTERN"},
    {0x100, "TM_USRSTOP"},
    {0x200, "TM_EOD"},
    {0x2000, "TM_TONE"},
    {0x80000, "TM_ERROR"},
}};

}  // namespace

// Matches by exact equality: 0x200 gives "TM_EOD", but 0x201 gives nullptr.
const char* TermMaskName(long mask) {
  for (const auto& [value, name] : kNames)
    if (value == mask) return name;
  return nullptr;
}

std::string TermMaskText(long mask) {
  char buf[96];
  // n is the length of the prefix, so the name or the "Default" text is written right after it in
  // the same buffer.
  int n = std::snprintf(buf, sizeof buf, " TermMask=0x%x ", static_cast<unsigned>(mask));
  if (const char* name = TermMaskName(mask))
    std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%-11s ", name);
  else
    std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "Default 0x%lx ", mask);
  return buf;
}

}  // namespace dialogic
