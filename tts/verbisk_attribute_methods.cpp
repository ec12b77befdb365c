// Pitch, real-time rate, speed and volume, and the engine's dialogs.
#include <array>
#include <cstdint>

#include "platform/kernel/last_error.h"
#include "tts/tts_layer.h"
#include "tts/verbisk_common.h"
#include "tts/verbisk_members.h"

namespace verbsapi {

namespace {

// Each row pairs the getter's and setter's dispatch id and name with their layer functions;
// AddAttributeMethods turns each row into two methods.
struct Attribute {
  VerbiskDispid get_id;
  const char* get_name;
  int (*get)(int, long*);
  VerbiskDispid set_id;
  const char* set_name;
  int (*set)(int, long);
};

constexpr std::array<Attribute, 4> kAttributes{{
    {kDispGetPitch, "GetPitch", &TTSGetPitch, kDispSetPitch, "SetPitch", &TTSSetPitch},
    {kDispGetRealTime, "GetRealTime", &TTSGetRealTime, kDispSetRealTime, "SetRealTime", &TTSSetRealTime},
    {kDispGetSpeed, "GetSpeed", &TTSGetSpeed, kDispSetSpeed, "SetSpeed", &TTSSetSpeed},
    {kDispGetVolume, "GetVolume", &TTSGetVolume, kDispSetVolume, "SetVolume", &TTSSetVolume},
}};

struct EngineDialog {
  VerbiskDispid id;
  const char* name;
  int (*show)(int, platform::HWND);
};

constexpr std::array<EngineDialog, 4> kDialogs{{
    {kDispDlgAbout, "DlgAbout", &TTSDlgAbout},
    {kDispDlgGeneral, "DlgGeneral", &TTSDlgGeneral},
    {kDispDlgLexicon, "DlgLexicon", &TTSDlgLexicon},
    {kDispDlgTranslate, "DlgTranslate", &TTSDlgTranslate},
}};

// The layer leaves its code in the thread's last-error value. Reading it through int32 makes a
// code with the top bit set negative, so 0x80004005 becomes -2147467259 and prints that way in the
// %d messages.
long LayerError() { return static_cast<std::int32_t>(platform::GetLastError()); }

}  // namespace

void VerbiskMembers::AddAttributeMethods(CVerbiskCtrl& c) {
  for (const Attribute& attribute : kAttributes) {
    // Each method captures its row by value and the control by reference. RequireAssigned raises
    // before the layer is called when no engine is assigned, and Raise does not return, so Returns
    // is reached only on success.
    c.AddMethod({attribute.get_id, attribute.get_name, {}, [&c, attribute](std::span<platform::Variant>) {
                   c.TraceMethod(attribute.get_name);
                   c.TraceState();
                   c.RequireAssigned();
                   long value = 0;
                   if (attribute.get(c.device_handle_, &value) != 0) {
                     const long code = LayerError();
                     c.Raise(code, Format("%s() returns error %d. Please make sure your 3rd party TTS engine is "
                                          "installed properly and supports this feature.",
                                          attribute.get_name, static_cast<int>(code)));
                   }
                   // The getter's value comes back as a 32-bit integer variant.
                   c.Returns(attribute.get_name, value);
                   return platform::Variant(static_cast<std::int32_t>(value));
                 }});
    c.AddMethod({attribute.set_id, attribute.set_name, {platform::VT_I4},
                 [&c, attribute](std::span<platform::Variant> a) {
                   // The argument is converted before tracing. The setter's value is echoed in the
                   // error text so the rejected value shows.
                   const long value = *a[0].ToLong();
                   c.TraceMethod(attribute.set_name);
                   c.TraceState();
                   c.RequireAssigned();
                   if (attribute.set(c.device_handle_, value) != 0) {
                     const long code = LayerError();
                     c.Raise(code, Format("%s(%d) returns error %d. Please make sure your 3rd party TTS engine is "
                                          "installed properly and supports this feature and this value.",
                                          attribute.set_name, static_cast<int>(value), static_cast<int>(code)));
                   }
                   c.ReturnsOk(attribute.set_name);
                   return platform::Variant();
                 }});
  }
  // The four dialog methods take no arguments and return an empty variant; they differ only in
  // their layer function and name.
  for (const EngineDialog& dialog : kDialogs) {
    c.AddMethod({dialog.id, dialog.name, {}, [&c, dialog](std::span<platform::Variant>) {
                   c.TraceMethod(dialog.name);
                   c.TraceState();
                   c.RequireAssigned();
                   // The engine's dialog is shown with the control's window as its parent.
                   if (dialog.show(c.device_handle_, c.GetHwnd()) != 0) {
                     const long code = LayerError();
                     c.Raise(code, Format("%s() returns error %d. Please make sure your 3rd party TTS engine is "
                                          "installed properly and supports this feature.",
                                          dialog.name, static_cast<int>(code)));
                   }
                   c.ReturnsOk(dialog.name);
                   return platform::Variant();
                 }});
  }
}

}  // namespace verbsapi
