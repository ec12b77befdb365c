// The voice methods' registration, one function a member group (one file each), and
// what the groups share: the argument logging and conversions. A group is a nested
// type of VoiceMethods, which the control befriends for its properties and checks.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/log.h"
#include "linectl/dispids.h"
#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_args.h"
#include "platform/com/variant.h"

namespace qrvlx {

struct VoiceMethods {
  struct PlayAndRecord;    // voice_play_record_methods.cpp
  struct SoundCard;        // voice_sound_card_methods.cpp
  struct PhrasesAndTones;  // voice_tone_methods.cpp
  struct Digits;           // voice_digit_methods.cpp
  static void AddPlayAndRecord(CQrvlxCtrl& c);
  static void AddSoundCard(CQrvlxCtrl& c);
  static void AddPhrasesAndTones(CQrvlxCtrl& c);
  static void AddDigits(CQrvlxCtrl& c);

  static constexpr platform::VARTYPE S = platform::VT_BSTR, I = platform::VT_I2, V = platform::VT_VARIANT;
  static void Method(CQrvlxCtrl& c, platform::DISPID id, const char* name, std::vector<platform::VARTYPE> params,
                     std::function<platform::Variant(std::span<platform::Variant>)> body) {
    c.AddMethod({id, name, std::move(params), std::move(body)});
  }

  static void LogLine(const MethodCall& call, int value) {
    if (call.Logging()) LogPrintf("@M     PhoneLine  :%d\n", value);
  }
  static void LogFile(const MethodCall& call, const std::string& file) {
    if (call.Logging()) LogPrintf("@M     FileName   :\"%s\"\n", file.c_str());
  }
  // "@M     <label>:<value>": the labels carry their own padding.
  static void LogNumber(const MethodCall& call, const char* label, long value) {
    if (call.Logging()) LogPrintf("@M     %s:%d\n", label, static_cast<int>(value));
  }

  // A typed argument that may be left out (the type arguments of the play methods take
  // the VoxFileType property then); a value that does not convert is a type mismatch.
  static int OptionalShort(const platform::Variant& v, int fallback) {
    if (voice::IsDefaulted(v)) return fallback;
    auto s = v.ToShort();
    if (!s) platform::Control::ThrowError(s.error(), {});
    return *s;
  }
  static std::string Text(const platform::Variant& v) { return v.ToString().value_or(std::string()); }
  static int Short(const platform::Variant& v) { return v.ToShort().value_or(0); }

  // The VOX type of the Vox methods and the file type of the chooser methods may be
  // left out: they take the VoxFileType property then.
  static int VoxType(const CQrvlxCtrl& c, const platform::Variant& v) { return OptionalShort(v, c.voxFileType_); }
  // FileType 0 to 3 runs the Vox method, any other value the Wave method.
  static bool IsVoxType(int fileType) { return fileType >= 0 && fileType <= 3; }
};

}  // namespace qrvlx
