// Pitch, real-time rate, speed and volume through the engine's attributes
// interface, and the engine's dialogs.
#include "tts/layer_internal.h"
#include "tts/tts_codes.h"

using namespace tts;

namespace {

using Attributes = speech::ITTSAttributesA;
using Dialogs = speech::ITTSDialogsA;

// Runs `operation` on the handle's attributes interface; the code.
template <class Operation>
long WithAttributes(int handle, Operation operation) {
  // The layer lock is held for the whole operation, including the call into the engine. An unknown
  // handle gives TERR_BADDEVICEHANDLE, and a record without an attributes interface gives
  // TERR_NOSUCHINTERFACE.
  std::lock_guard lock(Layer().lock);
  HandleRecord* record = FindRecord(handle);
  if (record == nullptr) return TERR_BADDEVICEHANDLE;
  if (!record->attributes) return TERR_NOSUCHINTERFACE;
  return operation(*record->attributes.Get());
}

// A read: `name` as traced ("TTSGetPitch"), then `outcome` for its outcome line.
template <class Value, class Getter>
int Get(const char* name, const char* outcome, int handle, long* value, Getter getter) {
  // With a null value pointer the handle is still looked up, so a bad handle is reported before
  // the bad parameter.
  Trace("%s(%d)", name, handle);
  long code = 0;
  if (value == nullptr) {
    std::lock_guard lock(Layer().lock);
    code = FindRecord(handle) == nullptr ? TERR_BADDEVICEHANDLE : TERR_BADPARAMETER;
  } else {
    code = WithAttributes(handle, [&](Attributes& attributes) {
      // The engine writes into its own Value type, which is then widened to long. *value is
      // written only when the call returns S_OK, and is left as it was otherwise.
      Value read{};
      const platform::HRESULT hr = (attributes.*getter)(&read);
      if (hr == platform::S_OK) *value = static_cast<long>(read);
      return static_cast<long>(hr);
    });
  }
  // The exit trace uses `outcome`, which the callers pass separately from the entry name.
  Trace("%s(%d) returns %s", outcome, handle, TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

// The value is narrowed to the engine's Value type for the call, while both trace lines show the
// value as it was passed in.
template <class Value, class Setter>
int Set(const char* name, int handle, long value, Setter setter) {
  Trace("%s(%d, %d)", name, handle, static_cast<int>(value));
  const long code = WithAttributes(handle, [&](Attributes& attributes) {
    return static_cast<long>((attributes.*setter)(static_cast<Value>(value)));
  });
  Trace("%s(%d, %d) returns %s", name, handle, static_cast<int>(value), TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

using DialogMethod = platform::HRESULT (Dialogs::*)(platform::HWND, const char*);

// The dialogs interface is copied under the lock and shown after the lock is released. The ComPtr
// copy holds its own reference while the dialog runs.
int Dialog(const char* name, int handle, platform::HWND parent, DialogMethod method) {
  // The parent window is traced as an unsigned hexadecimal number.
  const auto window = static_cast<unsigned>(parent);
  Trace("%s(%d, 0x%x)", name, handle, window);
  ComPtr<Dialogs> dialogs;
  long code = 0;
  {
    std::lock_guard lock(Layer().lock);
    HandleRecord* record = FindRecord(handle);
    if (record == nullptr) code = TERR_BADDEVICEHANDLE;
    else if (!record->dialogs) code = TERR_NOSUCHINTERFACE;
    else dialogs = record->dialogs;
  }
  // Shown without the lock: a dialog may run a message loop of its own.
  if (dialogs) code = (dialogs.Get()->*method)(parent, nullptr);
  Trace("%s(%d, 0x%x) returns %s", name, handle, window, TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

}  // namespace

// Pitch is read and written as a WORD; real-time rate, speed and volume use DWORD.
int TTSGetPitch(int handle, long* value) {
  return Get<speech::WORD>("TTSGetPitch", "TTSGetPitch", handle, value, &Attributes::PitchGet);
}
int TTSSetPitch(int handle, long value) {
  return Set<speech::WORD>("TTSSetPitch", handle, value, &Attributes::PitchSet);
}
int TTSGetRealTime(int handle, long* value) {
  return Get<speech::DWORD>("TTSGetRealTime", "TTSGetRealTIme", handle, value, &Attributes::RealTimeGet);
}
int TTSSetRealTime(int handle, long value) {
  return Set<speech::DWORD>("TTSSetRealTime", handle, value, &Attributes::RealTimeSet);
}
int TTSGetSpeed(int handle, long* value) {
  return Get<speech::DWORD>("TTSGetSpeed", "TTSGetSpeed", handle, value, &Attributes::SpeedGet);
}
int TTSSetSpeed(int handle, long value) {
  return Set<speech::DWORD>("TTSSetSpeed", handle, value, &Attributes::SpeedSet);
}
int TTSGetVolume(int handle, long* value) {
  return Get<speech::DWORD>("TTSGetVolume", "TTSGetVolume", handle, value, &Attributes::VolumeGet);
}
int TTSSetVolume(int handle, long value) {
  return Set<speech::DWORD>("TTSSetVolume", handle, value, &Attributes::VolumeSet);
}

// Each dialog entry point passes the matching dialogs method to Dialog, with the same handle
// checks and trace lines as the others.
int TTSDlgAbout(int handle, platform::HWND parent) { return Dialog("TTSDlgAbout", handle, parent, &Dialogs::AboutDlg); }
int TTSDlgGeneral(int handle, platform::HWND parent) {
  return Dialog("TTSDlgGeneral", handle, parent, &Dialogs::GeneralDlg);
}
int TTSDlgLexicon(int handle, platform::HWND parent) {
  return Dialog("TTSDlgLexicon", handle, parent, &Dialogs::LexiconDlg);
}
int TTSDlgTranslate(int handle, platform::HWND parent) {
  return Dialog("TTSDlgTranslate", handle, parent, &Dialogs::TranslateDlg);
}
