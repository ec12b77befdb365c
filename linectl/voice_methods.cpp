// The voice methods of CQrvlxCtrl by DISPID.
#include "linectl/voice_methods.h"

#include <string>
#include <string_view>

#include "channels/line_owner.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/dispids.h"
#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;
using platform::VT_I2;
using platform::VT_VARIANT;

// The method bodies need the control's properties and checks.
struct VoiceMethods {
  static void Add(CQrvlxCtrl& c);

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
  static int OptionalShort(const Variant& v, int fallback) {
    if (voice::IsDefaulted(v)) return fallback;
    auto s = v.ToShort();
    if (!s) platform::Control::ThrowError(s.error(), {});
    return *s;
  }
  static std::string Text(const Variant& v) { return v.ToString().value_or(std::string()); }
  static int Short(const Variant& v) { return v.ToShort().value_or(0); }

  // ---- play and record ----

  static void PlayVox(CQrvlxCtrl& c, const std::string& file, int voxType, const Variant& stops, const Variant& off) {
    MethodCall call(c, "PlayVox");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    LogNumber(call, "SkipSecs   ", c.skipSecs_);
    call.Begin();
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    const long offset = voice::ConvertOffset(&c, off, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::PlayFileAction(&c, c.Line(), file, voxType, tones.selection, tones.text, c.skipSecs_, offset));
  }

  static void PlayVoxError(CQrvlxCtrl& c, const std::string& file, int voxType) {
    MethodCall call(c, "PlayVoxError");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    call.Begin();
    call.Done(voice::PlayErrorMsgAction(&c, c.Line(), file, voxType));
  }

  static void PlayVoxCtl(CQrvlxCtrl& c, const std::string& file, int voxType) {
    MethodCall call(c, "PlayVoxCtl", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    call.Begin();
    call.Done(voice::PlayFileCtlAction(&c, c.Line(), file, voxType, c.playCtlDigits_, c.stopToneSelect_,
                                       c.stopTones_));
  }

  static void PlayWave(CQrvlxCtrl& c, const std::string& file, const Variant& stops) {
    MethodCall call(c, "PlayWave");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "SkipSecs   ", c.skipSecs_);
    call.Begin();
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::PlayWaveAction(&c, c.Line(), file, tones.selection, tones.text, c.skipSecs_));
  }

  static void PlayWaveError(CQrvlxCtrl& c, const std::string& file) {
    MethodCall call(c, "PlayWaveError");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    call.Begin();
    call.Done(voice::PlayWaveAction(&c, c.Line(), file, voice::kStopNone, "", c.skipSecs_));
  }

  static void PlayWaveCtl(CQrvlxCtrl& c, const std::string& file) {
    MethodCall call(c, "PlayWaveCtl", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    call.Begin();
    call.Done(voice::PlayWaveCtlAction(&c, c.Line(), file, c.playCtlDigits_));
  }

  static void RecordVox(CQrvlxCtrl& c, const std::string& file, int maxSecs, int maxSilence, int voxType,
                        const Variant& stops, const Variant& append) {
    MethodCall call(c, "RecordVox");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "MaxSecs    ", maxSecs);
    LogNumber(call, "MaxSilence ", maxSilence);
    LogNumber(call, "VoxFileType", voxType);
    call.Begin();
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    const long appendAt = voice::ConvertAppend(&c, append, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::RecordFileAction(&c, c.Line(), file, maxSecs, maxSilence, c.recordBeep_, voxType,
                                      tones.selection, tones.text, appendAt));
  }

  static void RecordWave(CQrvlxCtrl& c, const std::string& file, int maxSecs, int maxSilence, int fileType,
                         const Variant& stops) {
    MethodCall call(c, "RecordWave");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "MaxSecs    ", maxSecs);
    LogNumber(call, "MaxSilence ", maxSilence);
    LogNumber(call, "FileType   ", fileType);
    call.Begin();
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::RecordWaveAction(&c, c.Line(), file, maxSecs, maxSilence, c.recordBeep_, fileType,
                                      tones.selection, tones.text));
  }

  // ---- sound card ----

  static void PlayVoxOnWave(CQrvlxCtrl& c, const std::string& file, int voxType, const Variant& off) {
    MethodCall call(c, "PlayVoxOnWave", MethodCall::Mode::kSyncOnly);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    LogNumber(call, "SkipSecs   ", c.skipSecs_);
    call.Begin();
    const long offset = voice::ConvertOffset(&c, off, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::PlayVoxOnWaveAction(&c, file, voxType, c.skipSecs_, offset));
  }

  static void PlayWaveOnWave(CQrvlxCtrl& c, const std::string& file) {
    MethodCall call(c, "PlayWaveOnWave", MethodCall::Mode::kSyncOnly);
    LogFile(call, file);
    call.Begin();
    call.Done(voice::PlayWaveOnWaveAction(&c, file));
  }

  static void RecordVoxOnWave(CQrvlxCtrl& c, const std::string& file, int maxSecs, int voxType) {
    MethodCall call(c, "RecordVoxOnWave", MethodCall::Mode::kSyncOnly);
    LogFile(call, file);
    LogNumber(call, "MaxSecs    ", maxSecs);
    LogNumber(call, "VoxFileType", voxType);
    call.Begin();
    call.Done(voice::RecordVoxOnWaveAction(&c, file, maxSecs, voxType));
  }

  static void RecordWaveOnWave(CQrvlxCtrl& c, const std::string& file, int maxSecs, int fileType) {
    MethodCall call(c, "RecordWaveOnWave", MethodCall::Mode::kSyncOnly);
    LogFile(call, file);
    LogNumber(call, "MaxSecs    ", maxSecs);
    LogNumber(call, "FileType   ", fileType);
    call.Begin();
    call.Done(voice::RecordWaveOnWaveAction(&c, file, maxSecs, fileType));
  }

  // ---- phrases and tones ----

  static void PlayPhrase(CQrvlxCtrl& c, const std::string& phrase, const Variant& stops) {
    MethodCall call(c, "PlayPhrase", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    if (call.Logging()) LogPrintf("@M     Phrase     :\"%s\"\n", phrase.c_str());
    call.Begin();
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::PlayPhraseAction(&c, c.Line(), phrase, tones.selection, tones.text, c.voxFileType_));
  }

  struct Tone {
    int freq1 = 0, amp1 = 0, freq2 = 0, amp2 = 0;
    int maxSecs = 0, repeat = 0, onTime = 0, offTime = 0;
  };

  static void PlayTone(CQrvlxCtrl& c, const char* name, const char* returnsName, bool dual, bool cadence,
                       const Tone& t, const Variant& stops) {
    MethodCall call(c, name, cadence ? MethodCall::Mode::kSyncOnly : MethodCall::Mode::kAnyMode);
    LogLine(call, c.phoneLine_);
    if (dual) {
      LogNumber(call, "Frequency1 ", t.freq1);
      LogNumber(call, "Amplitude1 ", t.amp1);
      LogNumber(call, "Frequency2 ", t.freq2);
      LogNumber(call, "Amplitude2 ", t.amp2);
    } else {
      LogNumber(call, "Frequency  ", t.freq1);
      LogNumber(call, "Amplitude  ", t.amp1);
    }
    if (cadence) {
      LogNumber(call, "Repeat     ", t.repeat);
      LogNumber(call, "OnTime     ", t.onTime);
      LogNumber(call, "OffTime    ", t.offTime);
    } else {
      LogNumber(call, "MaxSecs    ", t.maxSecs);
    }
    call.Begin();
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::PlayToneAction(&c, c.Line(), t.amp1, t.amp2, t.freq1, t.freq2, t.maxSecs, t.offTime, t.onTime,
                                    t.repeat, tones.selection, tones.text),
              MethodCall::Returns::kInt, returnsName);
  }

  // ---- digits ----

  static std::string GetDigits(CQrvlxCtrl& c, int maxDigits, const Variant& secs, const Variant& silence,
                               const Variant& term) {
    MethodCall call(c, "GetDigits", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    LogNumber(call, "MaxDigits  ", maxDigits);
    call.Begin();
    const int maxSilence = voice::ConvertMaxSilence(&c, silence, call.Logging());
    const int maxSecs = voice::ConvertMaxSecs(&c, secs, maxDigits, maxSilence, call.Logging());
    const std::string termTones = voice::ConvertTermTones(&c, term, call.Logging());
    call.ArgumentsDone();
    std::string digits;
    const Status st = voice::GetDigitsAction(&c, c.Line(), maxDigits, maxSecs, maxSilence, termTones, &digits);
    if (st != kTermAppTerminated) {
      if (call.Logging()) LogPrintf("@M     Digits     :\"%s\"\n", digits.c_str());
      c.digits_ = digits;
    }
    call.Done(st, MethodCall::Returns::kInt);
    return digits;
  }

  static void DigitOperation(CQrvlxCtrl& c, const char* name, int digitType, bool withType) {
    MethodCall call(c, name);
    LogLine(call, c.phoneLine_);
    if (withType) LogNumber(call, "Digit Type ", digitType);
    call.Begin();
    const DxApi& api = voice::LineApi(c.Line());
    Status st = 0;
    if (!withType) st = api.ClearDigits(&c, c.Line());
    else if (std::string_view(name) == "EnableDigitType") st = api.EnableDigitType(&c, c.Line(), digitType);
    else st = api.DisableDigitType(&c, c.Line(), digitType);
    call.Done(st, MethodCall::Returns::kInt);
  }
};

void AddVoiceMethods(CQrvlxCtrl& control) { VoiceMethods::Add(control); }

void VoiceMethods::Add(CQrvlxCtrl& control) {
  CQrvlxCtrl* const self = &control;
  auto method = [self](platform::DISPID id, const char* name, std::vector<platform::VARTYPE> params,
                       std::function<Variant(std::span<Variant>)> call) {
    self->AddMethod({id, name, std::move(params), std::move(call)});
  };
  const platform::VARTYPE S = VT_BSTR, I = VT_I2, V = VT_VARIANT;
  // The VOX type of the Vox methods and the file type of the chooser methods may be
  // left out: they take the VoxFileType property then.
  auto voxType = [self](const Variant& v) { return OptionalShort(v, self->voxFileType_); };
  auto isVox = [](int fileType) { return fileType >= 0 && fileType <= 3; };

  method(dispid::kPlayVox, "PlayVox", {S, V, V, V}, [self, voxType](std::span<Variant> a) {
    PlayVox(*self, Text(a[0]), voxType(a[1]), a[2], a[3]);
    return Variant();
  });
  method(dispid::kPlayWave, "PlayWave", {S, V}, [self](std::span<Variant> a) {
    PlayWave(*self, Text(a[0]), a[1]);
    return Variant();
  });
  method(dispid::kPlayVoxError, "PlayVoxError", {S, V}, [self, voxType](std::span<Variant> a) {
    PlayVoxError(*self, Text(a[0]), voxType(a[1]));
    return Variant();
  });
  method(dispid::kPlayWaveError, "PlayWaveError", {S}, [self](std::span<Variant> a) {
    PlayWaveError(*self, Text(a[0]));
    return Variant();
  });
  method(dispid::kPlayVoxCtl, "PlayVoxCtl", {S, V}, [self, voxType](std::span<Variant> a) {
    PlayVoxCtl(*self, Text(a[0]), voxType(a[1]));
    return Variant();
  });
  method(dispid::kPlayWaveCtl, "PlayWaveCtl", {S}, [self](std::span<Variant> a) {
    PlayWaveCtl(*self, Text(a[0]));
    return Variant();
  });
  method(dispid::kPlayPhrase, "PlayPhrase", {S, V}, [self](std::span<Variant> a) {
    PlayPhrase(*self, Text(a[0]), a[1]);
    return Variant();
  });
  method(dispid::kPlayTone, "PlayTone", {I, I, I, V}, [self](std::span<Variant> a) {
    Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.maxSecs = Short(a[2]);
    PlayTone(*self, "PlayTone", nullptr, false, false, t, a[3]);
    return Variant();
  });
  method(dispid::kPlayDualTone, "PlayDualTone", {I, I, I, I, I, V}, [self](std::span<Variant> a) {
    Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.freq2 = Short(a[2]);
    t.amp2 = Short(a[3]);
    t.maxSecs = Short(a[4]);
    PlayTone(*self, "PlayDualTone", nullptr, true, false, t, a[5]);
    return Variant();
  });
  method(dispid::kPlayToneCadence, "PlayToneCadence", {I, I, I, I, I, V}, [self](std::span<Variant> a) {
    Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.repeat = Short(a[2]);
    t.onTime = Short(a[3]);
    t.offTime = Short(a[4]);
    PlayTone(*self, "PlayToneCadence", nullptr, false, true, t, a[5]);
    return Variant();
  });
  method(dispid::kPlayDualToneCadence, "PlayDualToneCadence", {I, I, I, I, I, I, I, V}, [self](std::span<Variant> a) {
    Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.freq2 = Short(a[2]);
    t.amp2 = Short(a[3]);
    t.repeat = Short(a[4]);
    t.onTime = Short(a[5]);
    t.offTime = Short(a[6]);
    // Its first log line carries the single-tone name, its last its own.
    PlayTone(*self, "PlayToneCadence", "PlayDualToneCadence", true, true, t, a[7]);
    return Variant();
  });
  method(dispid::kPlayVoxOnWave, "PlayVoxOnWave", {S, V, V}, [self, voxType](std::span<Variant> a) {
    PlayVoxOnWave(*self, Text(a[0]), voxType(a[1]), a[2]);
    return Variant();
  });
  method(dispid::kPlayWaveOnWave, "PlayWaveOnWave", {S}, [self](std::span<Variant> a) {
    PlayWaveOnWave(*self, Text(a[0]));
    return Variant();
  });
  method(dispid::kRecordVox, "RecordVox", {S, I, I, V, V, V}, [self, voxType](std::span<Variant> a) {
    RecordVox(*self, Text(a[0]), Short(a[1]), Short(a[2]), voxType(a[3]), a[4], a[5]);
    return Variant();
  });
  method(dispid::kRecordWave, "RecordWave", {S, I, I, I, V}, [self](std::span<Variant> a) {
    RecordWave(*self, Text(a[0]), Short(a[1]), Short(a[2]), Short(a[3]), a[4]);
    return Variant();
  });
  method(dispid::kRecordVoxOnWave, "RecordVoxOnWave", {S, I, V}, [self, voxType](std::span<Variant> a) {
    RecordVoxOnWave(*self, Text(a[0]), Short(a[1]), voxType(a[2]));
    return Variant();
  });
  method(dispid::kRecordWaveOnWave, "RecordWaveOnWave", {S, I, I}, [self](std::span<Variant> a) {
    RecordWaveOnWave(*self, Text(a[0]), Short(a[1]), Short(a[2]));
    return Variant();
  });

  // FileType 0 to 3 runs the Vox method, any other value the Wave method.
  method(dispid::kPlay, "Play", {S, V, V, V}, [self, voxType, isVox](std::span<Variant> a) {
    const int type = voxType(a[1]);
    if (isVox(type)) PlayVox(*self, Text(a[0]), type, a[2], a[3]);
    else PlayWave(*self, Text(a[0]), a[2]);
    return Variant();
  });
  method(dispid::kRecord, "Record", {S, I, I, V, V, V}, [self, voxType, isVox](std::span<Variant> a) {
    const int type = voxType(a[3]);
    if (isVox(type)) RecordVox(*self, Text(a[0]), Short(a[1]), Short(a[2]), type, a[4], a[5]);
    else RecordWave(*self, Text(a[0]), Short(a[1]), Short(a[2]), type, a[4]);
    return Variant();
  });
  method(dispid::kPlayError, "PlayError", {S, V}, [self, voxType, isVox](std::span<Variant> a) {
    const int type = voxType(a[1]);
    if (isVox(type)) PlayVoxError(*self, Text(a[0]), type);
    else PlayWaveError(*self, Text(a[0]));
    return Variant();
  });
  method(dispid::kPlayCtl, "PlayCtl", {S, V}, [self, voxType, isVox](std::span<Variant> a) {
    const int type = voxType(a[1]);
    if (isVox(type)) PlayVoxCtl(*self, Text(a[0]), type);
    else PlayWaveCtl(*self, Text(a[0]));
    return Variant();
  });

  method(dispid::kClearDigits, "ClearDigits", {}, [self](std::span<Variant>) {
    DigitOperation(*self, "ClearDigits", 0, false);
    return Variant();
  });
  method(dispid::kGetDigits, "GetDigits", {I, V, V, V}, [self](std::span<Variant> a) {
    return Variant(GetDigits(*self, Short(a[0]), a[1], a[2], a[3]));
  });
  method(dispid::kEnableDigitType, "EnableDigitType", {I}, [self](std::span<Variant> a) {
    DigitOperation(*self, "EnableDigitType", Short(a[0]), true);
    return Variant();
  });
  method(dispid::kDisableDigitType, "DisableDigitType", {I}, [self](std::span<Variant> a) {
    DigitOperation(*self, "DisableDigitType", Short(a[0]), true);
    return Variant();
  });
}

}  // namespace qrvlx
