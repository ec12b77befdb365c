/*
 * Reads capture.log line by line and keeps the "play" entry with the most bytes. It returns that
 * WAVE's data chunk and passes back its format through the optional pointer.
 */
#include "tests/support/capture.h"

#include <fstream>
#include <sstream>

namespace testing_support {

Bytes LongestCapturedPlay(const std::filesystem::path& capture_dir, std::string* format) {
  std::ifstream log(capture_dir / "capture.log");
  std::string text, longest;
  // Starting at -1 lets a zero-byte play still win; on equal counts the first line stays.
  long most = -1;
  while (std::getline(log, text)) {
    std::istringstream words(text);
    std::string ms, kind, file, fmt;
    long bytes = 0;
    words >> ms >> kind >> file >> fmt >> bytes;
    if (kind == "play" && bytes > most) {
      most = bytes;
      longest = file;
      if (format != nullptr) *format = fmt;
    }
  }
  if (longest.empty()) return {};
  return DataChunk(Read(capture_dir / longest));
}

}  // namespace testing_support
