// The file-error texts.
#include "channels/file_errors.h"

#include <array>
#include <cstdio>

namespace qrvlx {

namespace {

// Indexed directly by error number: entry i holds the text for i, so the entries must stay in
// order, and the size of 37 sets the range 0 to 36 that FileErrorText looks up.
constexpr std::array<const char*, 37> kFileErrors{
    "0 (No DOS error)", "1 Invalid DOS call", "2 File not found", "3 Directory not found",
    "4 No free file handles", "5 Permission denied", "6 Invalid file handle",
    "7 Memory corrupted", "8 Not enough memory", "9 Invalid memory address",
    "10 Invalid environment", "11 Invalid format", "12 Invalid file open mode",
    "13 Invalid data", "14 (Resvd.)", "15 Invalid drive letter",
    "16 Cannot remove current directory", "17 Cannot rename across drives",
    "18 No more files in directory", "19 Disk is write protected", "20 Bad disk unit",
    "21 Drive not ready", "22 Invalid disk command", "23 Data checksum error",
    "24 Invalid length", "25 Seek error", "26 Not MS-DOS disk", "27 Sector not found",
    "28 Out of paper", "29 Write fault", "30 Read fault", "31 General failure",
    "32 File in use", "33 File locked", "34 Disk swapped", "35 FCB unavailable",
    "36 SHARE buffer overflow"};

}  // namespace

std::string FileErrorText(int error) {
  // 48 bytes hold the longest formatted text, "-2147483648 (Unknown DOS error)", which is 31
  // characters plus the terminator.
  char buf[48];
  // A negative number fails the first test before the cast, so -1 falls through to the unknown
  // text.
  if (error >= 0 && static_cast<std::size_t>(error) < kFileErrors.size())
    return kFileErrors[static_cast<std::size_t>(error)];
  // 37 to 49, above 88, and negatives all reach the unknown text. For example, 40 gives "40
  // (Unknown DOS error)" and 50 gives "50 Network error".
  if (error >= 50 && error <= 88)
    std::snprintf(buf, sizeof buf, "%d Network error", error);
  else
    std::snprintf(buf, sizeof buf, "%d (Unknown DOS error)", error);
  // The buffer is copied into the returned std::string, so the local array is not used after
  // return.
  return buf;
}

}  // namespace qrvlx
