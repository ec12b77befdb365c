// The INI reader: section names, key lists and values read back through the
// platform calls with buffers of every awkward size, whole sections, numbers, and a
// write followed by a read. The input is the file.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/ini.h"
#include "platform/kernel/root.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

// Buffer sizes around the edges of the list and value rules, and the sizes the
// settings reader uses.
constexpr platform::DWORD kSizes[] = {1, 2, 3, 7, 64, 255, 4096};

// A heap buffer of exactly `size` bytes, so that a write past it is caught.
std::unique_ptr<char[]> Buffer(platform::DWORD size) { return std::make_unique<char[]>(size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Setup();
  static const std::string file = (platform::WindowsDirectory() / "fuzz.ini").string();
  fuzz::WriteFile(file, data, size);
  const platform::DWORD chosen = kSizes[size == 0 ? 0 : data[0] % std::size(kSizes)];

  for (platform::DWORD n : {chosen, platform::DWORD{4096}}) {
    auto names = Buffer(n);
    platform::GetPrivateProfileSectionNames(names.get(), n, file.c_str());
  }
  for (const platform::ProfileSection& section : platform::ReadProfile(file)) {
    auto keys = Buffer(chosen);
    platform::GetPrivateProfileString(section.name.c_str(), nullptr, "", keys.get(), chosen, file.c_str());
    auto lines = Buffer(chosen);
    platform::GetPrivateProfileSection(section.name.c_str(), lines.get(), chosen, file.c_str());
    for (const auto& [key, value] : section.entries) {
      auto text = Buffer(chosen);
      platform::GetPrivateProfileString(section.name.c_str(), key.c_str(), "default ", text.get(), chosen,
                                        file.c_str());
      (void)platform::GetPrivateProfileInt(section.name.c_str(), key.c_str(), -1, file.c_str());
    }
  }
  // For half the inputs (first byte's top bit) one change, then the file read again
  // as a whole; rewriting the file costs more than all the reading.
  if (size > 0 && (data[0] & 0x80) != 0 &&
      platform::WritePrivateProfileString("Fuzz", "Key", "value", file.c_str())) {
    (void)platform::ReadProfile(file);
  }
  return 0;
}
