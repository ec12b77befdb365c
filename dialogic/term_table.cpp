// Building the line's termination table and transfer list.
#include "dialogic/term_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "channels/scchan.h"
#include "common/log.h"
#include "config/tone_list.h"
#include "dialogic/digit_mask.h"

namespace dialogic {

namespace {

constexpr int kTptGrowth = 16;
constexpr int kIottGrowth = 10;
constexpr unsigned short kMore = 1;  // IO_CONT: more entries follow
constexpr unsigned short kLast = 4;  // IO_EOT

constexpr int kFirstDisconnectId = 191;
constexpr int kLastDisconnectId = 199;

// The multiplication is done in long before clamping: 5 s gives 50, 7000 s gives 65535 and a
// negative time gives 0.
unsigned short Tenths(int seconds) {
  // The runtime counts 100 ms units in 16 bits; longer limits are cut to the largest.
  const long v = std::clamp(static_cast<long>(seconds) * 10, 0L, 65535L);
  return static_cast<unsigned short>(v);
}

// Allocates only when the array is full or not yet allocated. The new array is capacity+step long,
// value-initialised, and gets the first count entries. If allocation fails, the old array and
// capacity stay as they were.
template <typename T>
bool Grow(std::unique_ptr<T[]>& array, std::int32_t count, std::int32_t& capacity, int step) {
  if (count < capacity && array) return true;
  const std::int32_t wanted = capacity + step;
  std::unique_ptr<T[]> bigger(new (std::nothrow) T[static_cast<std::size_t>(wanted)]());
  if (!bigger) return false;
  if (array) std::copy(array.get(), array.get() + count, bigger.get());
  array = std::move(bigger);
  capacity = wanted;
  return true;
}

}  // namespace

// The line's table gains one entry at its end. TptCursor is left pointing at that newest entry.
bool AddTermEntry(int line, unsigned short termno, unsigned short length, unsigned short flags,
                  unsigned short data) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (!Grow(ch.TptArray, ch.TptCount, ch.TptCapacity, kTptGrowth)) {
    ErrorBox(30002, "Not enough memory (ADDTPTEntry)");
    return false;
  }
  // Clearing the old last mark before writing the new entry keeps exactly one kLast entry, always
  // the final one.
  if (ch.TptCount > 0) ch.TptArray[static_cast<std::size_t>(ch.TptCount - 1)].tp_type = kMore;
  DV_TPT& e = ch.TptArray[static_cast<std::size_t>(ch.TptCount++)];
  e = DV_TPT{};
  e.tp_type = kLast;
  e.tp_termno = termno;
  e.tp_length = length;
  e.tp_flags = flags;
  e.tp_data = data;
  ch.TptCursor = &e;
  return true;
}

// Only the count and cursor are reset; the array and its capacity are kept for the next operation.
// The loop-current entry always comes first, then the disconnect tones in tone-list order.
// AddTermEntry's result is not checked here.
void StartTermTable(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.TptCount = 0;
  ch.TptCursor = nullptr;
  AddTermEntry(line, DX_LCOFF, 1, TF_LCOFF, 0);
  const auto& tones = config::TheToneList().Tones();
  for (const config::Tone& t : tones) {
    if (t.Id >= kFirstDisconnectId && t.Id <= kLastDisconnectId)
      AddTermEntry(line, DX_TONE, static_cast<unsigned short>(t.Id), TF_TONE, DX_TONEON);
  }
}

void AddDigitMaskEntry(int line, int stopSelect, const char* stopTones) {
  // Only these two stop selections add a digit mask; any other value leaves the table without one.
  if (stopSelect != kStopAny && stopSelect != kStopListed) return;
  AddTermEntry(line, DX_DIGMASK, StopToneMask(stopSelect, stopTones != nullptr ? stopTones : ""),
               TF_DIGMASK, 0);
}

void AddMaxSilenceEntry(int line, int seconds) { AddTermEntry(line, DX_MAXSIL, Tenths(seconds), TF_MAXSIL, 0); }
void AddMaxTimeEntry(int line, int seconds) { AddTermEntry(line, DX_MAXTIME, Tenths(seconds), TF_MAXTIME, 0); }
// The digit count is clamped into 0..65535 to fit the 16-bit length field.
void AddMaxDigitsEntry(int line, int digits) {
  AddTermEntry(line, DX_MAXDTMF, static_cast<unsigned short>(std::clamp(digits, 0, 65535)), TF_MAXDTMF, 0);
}

// The pointer changes whenever the table grows, so it is fetched after the last entry has been
// added.
DV_TPT* TermTable(int line) { return qrvlx::Chan(line)->TptArray.get(); }
int TermTableCount(int line) { return qrvlx::Chan(line)->TptCount; }

// Keeps the storage and capacity for reuse, as StartTermTable does for the table.
void ClearTransferList(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.IottCount = 0;
  ch.IottCursor = nullptr;
}

bool AddTransferEntry(int line, int handle, long offset, long length) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (!Grow(ch.IottArray, ch.IottCount, ch.IottCapacity, kIottGrowth)) {
    ErrorBox(30002, "Not enough memory (ADDIOTTEntry)");
    return false;
  }
  if (ch.IottCount > 0) {
    DX_IOTT& prev = ch.IottArray[static_cast<std::size_t>(ch.IottCount - 1)];
    // The previous last entry gains IO_CONT and loses IO_EOT, so only the new entry ends the list.
    prev.io_type = static_cast<unsigned short>((prev.io_type | IO_CONT) & ~IO_EOT);
  }
  DX_IOTT& e = ch.IottArray[static_cast<std::size_t>(ch.IottCount++)];
  e = DX_IOTT{};
  e.io_type = IO_DEV | IO_EOT;
  e.io_fhandle = handle;
  e.io_offset = static_cast<unsigned long>(offset);
  e.io_length = length;
  ch.IottCursor = &e;
  return true;
}

DX_IOTT* TransferList(int line) { return qrvlx::Chan(line)->IottArray.get(); }
int TransferListCount(int line) { return qrvlx::Chan(line)->IottCount; }

std::string DescribeTransferList(int line) {
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  std::string out;
  char buf[160];
  for (int i = 0; i < ch.IottCount; ++i) {
    const DX_IOTT& e = ch.IottArray[static_cast<std::size_t>(i)];
    std::snprintf(buf, sizeof buf, "pIOTT[%d] = IO_DEV Handle=%ld Pos=%ld Bytes=%ld", i,
                  static_cast<long>(e.io_fhandle), static_cast<long>(e.io_offset), e.io_length);
    out += buf;
    // IO_EOT is tested before IO_LINK; any entry with neither bit is shown as IO_CONT.
    out += (e.io_type & IO_EOT) ? "  IO_EOT\n" : (e.io_type & IO_LINK) ? "  IO_LINK\n" : "  IO_CONT\n";
  }
  return out;
}

std::string DescribeTermTable(int line) {
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  std::string out;
  char buf[160];
  for (int i = 0; i < ch.TptCount; ++i) {
    const DV_TPT& e = ch.TptArray[static_cast<std::size_t>(i)];
    // Every name is padded to 11 characters so the length column lines up; an unknown termno shows
    // as "?".
    const char* name = "?          ";
    switch (e.tp_termno) {
      case DX_MAXDTMF: name = "DX_MAXDTMF "; break;
      case DX_MAXSIL: name = "DX_MAXSIL  "; break;
      case DX_MAXNOSIL: name = "DX_MAXONSIL"; break;
      case DX_LCOFF: name = "DX_LCOFF   "; break;
      case DX_IDDTIME: name = "DX_IDDTIME "; break;
      case DX_MAXTIME: name = "DX_MAXTIME "; break;
      case DX_DIGMASK: name = "DX_DIGMASK "; break;
      case DX_PMOFF: name = "DX_PMOFF   "; break;
      case DX_PMON: name = "DX_PMON    "; break;
      case DX_TONE: name = "DX_TONE    "; break;
      default: break;
    }
    std::snprintf(buf, sizeof buf, "pTPT[%d] = %s length %3d", i, name, e.tp_length);
    out += buf;
    static constexpr std::pair<unsigned short, const char*> kFlags[] = {
        {TF_LEVEL, " LEVEL"}, {TF_CLREND, " CLREND"}, {TF_CLRBEG, " CLRBEG"}, {TF_USE, " USE"},
        {TF_SETINIT, " SETINIT"}, {TF_10MS, " 10MS"}, {TF_FIRST, " FIRST"}};
    // The flag names are added in this fixed order, whatever order the bits were set in.
    for (const auto& [bit, text] : kFlags)
      if (e.tp_flags & bit) out += text;
    out += "\n";
  }
  return out;
}

}  // namespace dialogic
