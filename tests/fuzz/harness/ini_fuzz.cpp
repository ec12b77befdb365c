// The INI reader: section names, key lists and values read back with the platform's
// buffer rules and buffers of every awkward size, whole sections, numbers, and a
// change followed by a read. The input is the file's text, parsed in memory by the
// code that parses files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/ini.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

// Buffer sizes around the edges of the list and value rules, and the sizes the
// settings reader uses.
constexpr platform::DWORD kSizes[] = {1, 2, 3, 7, 64, 255, 4096};

// Look-ups per input. Each is a search from the start of the profile, so looking up
// everything would make an input's cost grow with the square of its size, and the
// thousandth look-up runs the same code as the tenth.
constexpr std::size_t kSectionsLookedUp = 32;
constexpr std::size_t kValuesLookedUp = 64;

// A heap buffer of exactly `size` bytes, so that a write past it is caught.
std::unique_ptr<char[]> Buffer(platform::DWORD size) { return std::make_unique<char[]>(size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const platform::ParsedProfile profile = platform::ParseProfile(text);
  const platform::DWORD chosen = kSizes[size == 0 ? 0 : data[0] % std::size(kSizes)];

  for (platform::DWORD n : {chosen, platform::DWORD{4096}}) {
    auto names = Buffer(n);
    platform::LookUpProfileString(profile, nullptr, nullptr, nullptr, names.get(), n);
  }
  // One buffer serves every look-up: it is exactly `chosen` bytes all the same.
  auto out = Buffer(chosen);
  std::size_t values = 0;
  const std::vector<platform::ProfileSection>& sections = profile.sections;
  for (std::size_t s = 0; s < sections.size() && s < kSectionsLookedUp; ++s) {
    // Names as a caller passes them: NUL-terminated.
    const std::string name(sections[s].name);
    platform::LookUpProfileString(profile, name.c_str(), nullptr, "", out.get(), chosen);
    platform::LookUpProfileSection(profile, name.c_str(), out.get(), chosen);
    const auto& entries = sections[s].entries;
    for (std::size_t e = 0; e < entries.size() && values < kValuesLookedUp; ++e, ++values) {
      const std::string key(entries[e].first);
      platform::LookUpProfileString(profile, name.c_str(), key.c_str(), "default ", out.get(), chosen);
      (void)platform::LookUpProfileInt(profile, name.c_str(), key.c_str(), -1);
    }
  }
  // For half the inputs (first byte's top bit) one change, then the text read again
  // as a whole: a new key, or (next bit) the first key of the first section deleted.
  if (size > 0 && (data[0] & 0x80) != 0) {
    const bool remove = (data[0] & 0x40) != 0 && !sections.empty() && !sections[0].entries.empty();
    const std::string changed =
        remove ? platform::EditProfileText(text, std::string(sections[0].name).c_str(),
                                           std::string(sections[0].entries[0].first).c_str(), nullptr)
               : platform::EditProfileText(text, "Fuzz", "Key", "value");
    (void)platform::ParseProfile(changed);
  }
  return 0;
}
