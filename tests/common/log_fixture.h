// Helpers for tests of the log: a fresh machine root with a settings file, the
// log's files read back, and lines split at CR LF.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/readprof.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace log_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Lines of a log file, each with its CR LF removed; a last line without CR LF is
// returned as it is.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Pattern match: '#' is a digit, '?' any character, '*' any run of characters.
inline bool Like(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (Like(text.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  bool ok = pattern[0] == '?' || (pattern[0] == '#' ? (text[0] >= '0' && text[0] <= '9') : text[0] == pattern[0]);
  return ok && Like(text.substr(1), pattern.substr(1));
}

// "HHMMSS.t " before the thread part.
inline const std::string kTime = "######.# ";
// The thread part of a thread without letter or line, and its blank.
inline const std::string kPlain = "##/##     ";

// Writes qrvlx.ini with a [Control] section, reads it and opens the log.
inline void StartLog(const std::string& control = "") {
  ResetSettings();
  WriteFile(platform::WindowsDirectory() / "qrvlx.ini", "[Control]\r\n" + control);
  ReadControlSettings();
  LogInit();
  LogEnable();
}

inline std::filesystem::path LogPath() { return platform::MachineRoot() / "qrvlx.log"; }
inline std::filesystem::path SecondPath() { return platform::MachineRoot() / "qrvlx1.log"; }

}  // namespace log_test
