// The text store: private copies of setting texts, kept until the process's last
// control stops and then freed together.
#pragma once

// Returns a copy of `text` that stays valid until StrFreeAll. When no copy can be
// made, shows error box 30002 and returns "<<out of memory>>".
const char* Strsave(const char* text);

// Frees every copy made by Strsave. Text settings point into the store: the last
// stop calls ResetSettings (common/readprof.h) before this.
void StrFreeAll();
