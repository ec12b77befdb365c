// The [Tones] section of the settings file: reading it into the process-wide tone
// list, dumping the list to the log and freeing it.
#pragma once

namespace config {

// Handler of [Tones] entries for ReadSection: adds the entry to the process-wide
// list, or shows the error box that tells why it was dropped.
void TonesSectionEntry(const char* key, const char* value);

// Reads [Tones] into the process-wide list (the ReadOtherSettings hook).
void ReadTones();

// Writes the list into the log (start-up with LogStartup).
void DumpTones();

// Frees the list (last control's stop).
void FreeTones();

}  // namespace config
