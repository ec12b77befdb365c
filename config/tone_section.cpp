// The [Tones] section of the settings file.
#include "config/tone_section.h"

#include "common/log.h"
#include "common/readprof.h"
#include "config/tone_list.h"

namespace config {

// AddEntry returns an error only for a refused entry, and then an error box shows that error's
// code and text; the function returns normally either way.
void TonesSectionEntry(const char* key, const char* value) {
  if (const std::optional<ConfigError> error = TheToneList().AddEntry(key, value)) {
    ErrorBox(error->Code, "%s", error->Text.c_str());
  }
}

void ReadTones() { ReadSection("Tones", TonesSectionEntry); }

// Dump builds the whole list as one text, so the log receives it in a single write.
void DumpTones() { LogPuts(TheToneList().Dump().c_str()); }

void FreeTones() { TheToneList().Free(); }

}  // namespace config
