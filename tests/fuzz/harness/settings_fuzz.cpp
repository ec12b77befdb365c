// The settings reader on top of the INI reader: [Control], [Voice] (with the value
// part of the IPF declarations), [Tones], [Signaling], [ISDN] and the device map of
// [Devices] or [Boards], then the start-up dumps. The input is qrvlx.ini, held in
// memory: the reader parses it with the code that parses the file, without the disk.
#include <cstdint>

#include "common/readprof.h"
#include "common/strsave.h"
#include "config/device_config.h"
#include "config/tone_section.h"
#include "phrases/prompt_files.h"
#include "platform/kernel/ini.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

// Prompt-file declarations open the files they name; only their values are parsed
// here (the prompt-file harness covers the files).
void PromptFileValue(const char*, const char* value) { (void)qrvlx::ParseIpfValue(value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Setup();
  // Held for this input only: what an input allocates it frees, or libFuzzer takes
  // the difference for a leak and runs the input again to look for one.
  const platform::ProfileInMemory settings(kIniFileName, fuzz::Text(data, size));

  ResetSettings();
  ReadControlSettings();
  OtherSettingsHooks hooks;
  hooks.prompt_file = PromptFileValue;
  hooks.read_tones = config::ReadTones;
  hooks.read_device_map = config::ReadDeviceMap;
  ReadOtherSettings(hooks);
  DumpControlSettings();
  DumpVoiceSettings();
  config::DumpTones();

  config::FreeTones();
  ResetSettings();
  StrFreeAll();
  return 0;
}
