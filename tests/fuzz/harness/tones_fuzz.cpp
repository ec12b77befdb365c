// One [Tones] entry: the key and value are the input split at its first '='. Parsing,
// defaults and checks, the duplicate rules against a list that already holds one tone
// of each kind, and the dump.
#include <cstdint>
#include <string>

#include "config/tone_list.h"
#include "tests/fuzz/harness/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [key, value] = fuzz::Split(fuzz::Text(data, size), "=");
  config::ToneList list;
  (void)list.AddEntry("Busy", "f=480+30, f=620+30, on=500, off=500, repeat=2");
  (void)list.AddEntry("Disconnect3", "f=425, on=300");
  (void)list.AddEntry("DigitZ", "f=1000");
  (void)list.AddEntry(key, value);
  (void)list.AddEntry(key, value);
  (void)list.Dump();
  return 0;
}
