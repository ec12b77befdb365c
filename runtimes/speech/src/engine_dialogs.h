// The engine's four dialogs, shown through the platform's prompter.
#pragma once

#include <string>

#include "runtimes/speech/include/speech.h"

namespace speech {

struct EngineSettingsView {
  const TTSMODEINFOA* mode;
  WORD pitch;
  DWORD speed;
  DWORD volume;
  DWORD real_time;
  int output_rate;
};

enum class EngineDialog { kAbout, kGeneral, kLexicon, kTranslate };

// TTSERR_INVALIDWINDOW for a parent that is not 0 and no window.
HRESULT ShowEngineDialog(EngineDialog which, HWND parent, const char* title, const EngineSettingsView& view);

}  // namespace speech
