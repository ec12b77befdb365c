// The engine's dialogs as prompter dialogs; see engine_dialogs.h.
#include "runtimes/speech/src/engine_dialogs.h"

#include "platform/ui/prompter.h"
#include "platform/window/window.h"

namespace speech {
namespace {

// Only a null title picks the fallback; an empty non-null title is kept as given.
std::string Or(const char* title, const char* fallback) { return title ? title : fallback; }

}  // namespace

// Builds one informational dialog with a single OK button from the mode info and the settings
// snapshot in view, shows it and returns S_OK; nothing in the dialog feeds back into the engine.
HRESULT ShowEngineDialog(EngineDialog which, HWND parent, const char* title, const EngineSettingsView& view) {
  // A parent of 0 is accepted; any other value must be a live window, else TTSERR_INVALIDWINDOW.
  if (parent != 0 && !platform::IsWindow(parent)) return TTSERR_INVALIDWINDOW;
  platform::ui::Dialog dialog;
  dialog.buttons.push_back({platform::ui::IDOK, "OK"});
  dialog.default_button = platform::ui::IDOK;
  // view.mode must be non-null, since every dialog kind reads it.
  const TTSMODEINFOA& mode = *view.mode;
  switch (which) {
    case EngineDialog::kAbout:
      dialog.kind = "TTSAbout";
      dialog.title = Or(title, "About eSpeak NG");
      dialog.lines = {std::string(mode.szProductName), std::string("Voice: ") + mode.szModeName,
                      std::string("Language: ") + mode.language.szDialect,
                      "Speech by libespeak-ng, resampled with libsoxr."};
      break;
    case EngineDialog::kGeneral:
      dialog.kind = "TTSGeneral";
      dialog.title = Or(title, "eSpeak NG Settings");
      // The volume line shows the low and high 16-bit halves separately, low first, so 0x80004000
      // reads "16384 / 32768".
      dialog.lines = {std::string("Voice: ") + mode.szModeName, "Pitch: " + std::to_string(view.pitch),
                      "Speed: " + std::to_string(view.speed) + " words per minute",
                      "Volume: " + std::to_string(view.volume & 0xFFFF) + " / " + std::to_string(view.volume >> 16),
                      "Real time: " + std::to_string(view.real_time),
                      "Audio: 16-bit mono PCM, " + std::to_string(view.output_rate) + " Hz"};
      break;
    case EngineDialog::kLexicon:
      dialog.kind = "TTSLexicon";
      dialog.title = Or(title, "eSpeak NG Lexicon");
      dialog.lines = {std::string("Pronunciations come from the libespeak-ng dictionary of ") +
                          mode.language.szDialect + ".",
                      "The dictionary is edited with the espeak-ng tools, not here."};
      break;
    case EngineDialog::kTranslate:
      dialog.kind = "TTSTranslate";
      dialog.title = Or(title, "eSpeak NG Text Rules");
      dialog.lines = {"Numbers, abbreviations and punctuation are read by the rules of the voice's language.",
                      "Tagged text understands <mark name=\"N\"/> bookmarks."};
      break;
  }
  // The button pressed is not examined.
  platform::ui::ShowDialog(dialog);
  return platform::S_OK;
}

}  // namespace speech
