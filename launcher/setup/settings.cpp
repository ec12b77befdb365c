// The first settings file of an installation.
#include "launcher/setup/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/kernel/root.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSettingsFileName = "qrvlx.ini";

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // The lengths must match before the characters are compared one by one without regard to case,
  // so "QRVLX.INI" and "Qrvlx.ini" both match.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> ReadWhole(const fs::path& file) {
  // The file is read in binary mode so its bytes are compared with the recorded text exactly; an
  // unopenable file gives nullopt.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string SettingsText(const fs::path& prompts) {
  // For prompts in /r/p, the text is "[Voice]\nIPFD=/r/p/D.ipf\nIPFS=/r/p/S.ipf\n".
  return "[Voice]\nIPFD=" + (prompts / "D.ipf").string() + "\nIPFS=" + (prompts / "S.ipf").string() + "\n";
}

std::optional<fs::path> ExistingSettingsFile() {
  std::error_code ec;
  // A folder that cannot be listed leaves ec set and an empty loop, so it reads the same as having
  // no settings file.
  for (const auto& entry : fs::directory_iterator(platform::WindowsDirectory(), ec)) {
    if (SameNameIgnoringCase(entry.path().filename().string(), kSettingsFileName)) return entry.path();
  }
  return std::nullopt;
}

std::expected<bool, std::string> WriteSettingsIfMissing(const std::string& text) {
  // Any existing file under this name, whatever its case, means nothing is written and no error is
  // returned.
  if (ExistingSettingsFile()) return false;
  const fs::path file = platform::WindowsDirectory() / kSettingsFileName;
  // "x": created here or not at all, so a file that appeared meanwhile is kept too.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wx"), &std::fclose);
  if (!out) {
    // EEXIST means a file appeared between the check above and the open; it is kept and reported
    // as not written.
    if (errno == EEXIST) return false;
    return std::unexpected("cannot write " + file.string() + ": " + std::strerror(errno));
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
  // release() hands the FILE to fclose so the deleter does not close it again; fclose's result
  // catches buffered writes that failed.
  const bool closed = std::fclose(out.release()) == 0;
  if (!written || !closed) {
    std::error_code ec;
    // A partly written file is removed so a later run does not find it and keep it as someone's
    // settings.
    fs::remove(file, ec);
    return std::unexpected("cannot write " + file.string());
  }
  return true;
}

bool RemoveSettingsIfUnchanged(const std::string& text) {
  std::optional<fs::path> file = ExistingSettingsFile();
  // A missing or unreadable file (nullopt compares unequal to the text), or any changed byte,
  // leaves the file where it is.
  if (!file || ReadWhole(*file) != text) return false;
  std::error_code ec;
  return fs::remove(*file, ec);
}

}  // namespace setup
