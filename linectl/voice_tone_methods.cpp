// The line control's phrase and tone methods.
#include "linectl/voice_members.h"

#include "common/log.h"
#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"

namespace qrvlx {

using platform::Variant;

// These are the phrase method and the four tone methods. The four tone methods share PlayTone and
// differ only in which Tone fields they fill and in the two flags.
struct VoiceMethods::PhrasesAndTones {
  static void PlayPhrase(CQrvlxCtrl& c, const std::string& phrase, const Variant& stops) {
    MethodCall call(c, "PlayPhrase", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    // The phrase is written straight to the log, in quotes, and only while the call is logging.
    if (call.Logging()) LogPrintf("@M     Phrase     :\"%s\"\n", phrase.c_str());
    call.Begin();
    // The stop tones are converted after Begin, and both the selection and its text are passed on
    // to the action.
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    call.ArgumentsDone();
    // The file type is the control's voxFileType_ property, not an argument of the method.
    call.Done(voice::PlayPhraseAction(&c, c.Line(), phrase, tones.selection, tones.text, c.voxFileType_));
  }

  // Every field starts at 0. Each registration fills only the fields its method takes, and the
  // rest go to PlayToneAction as 0. For example, PlayTone leaves freq2, amp2, repeat, onTime and
  // offTime at 0.
  struct Tone {
    int freq1 = 0, amp1 = 0, freq2 = 0, amp2 = 0;
    int maxSecs = 0, repeat = 0, onTime = 0, offTime = 0;
  };

  static void PlayTone(CQrvlxCtrl& c, const char* name, const char* returnsName, bool dual, bool cadence,
                       const Tone& t, const Variant& stops) {
    // The cadence forms run in synchronous mode only, while the steady tones accept any mode.
    MethodCall call(c, name, cadence ? MethodCall::Mode::kSyncOnly : MethodCall::Mode::kAnyMode);
    LogLine(call, c.phoneLine_);
    // The dual flag chooses which names are logged: the numbered pair for two tones, the plain
    // names for one.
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
    // The arguments follow the action's order: the amplitudes come before the frequencies, and
    // offTime comes before onTime. The result goes back as an int, under returnsName, which is
    // null for three of the four methods.
    call.Done(voice::PlayToneAction(&c, c.Line(), t.amp1, t.amp2, t.freq1, t.freq2, t.maxSecs, t.offTime, t.onTime,
                                    t.repeat, tones.selection, tones.text),
              MethodCall::Returns::kInt, returnsName);
  }
};

void VoiceMethods::AddPhrasesAndTones(CQrvlxCtrl& c) {
  CQrvlxCtrl* const self = &c;
  using Group = PhrasesAndTones;
  Method(c, dispid::kPlayPhrase, "PlayPhrase", {S, V}, [self](std::span<Variant> a) {
    Group::PlayPhrase(*self, Text(a[0]), a[1]);
    return Variant();
  });
  // These are the frequency, the amplitude, the maximum seconds and the stop-tones Variant.
  Method(c, dispid::kPlayTone, "PlayTone", {I, I, I, V}, [self](std::span<Variant> a) {
    Group::Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.maxSecs = Short(a[2]);
    Group::PlayTone(*self, "PlayTone", nullptr, false, false, t, a[3]);
    return Variant();
  });
  Method(c, dispid::kPlayDualTone, "PlayDualTone", {I, I, I, I, I, V}, [self](std::span<Variant> a) {
    Group::Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.freq2 = Short(a[2]);
    t.amp2 = Short(a[3]);
    t.maxSecs = Short(a[4]);
    Group::PlayTone(*self, "PlayDualTone", nullptr, true, false, t, a[5]);
    return Variant();
  });
  // Cadence methods take repeat, on time and off time instead of MaxSecs, which stays 0.
  Method(c, dispid::kPlayToneCadence, "PlayToneCadence", {I, I, I, I, I, V}, [self](std::span<Variant> a) {
    Group::Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.repeat = Short(a[2]);
    t.onTime = Short(a[3]);
    t.offTime = Short(a[4]);
    Group::PlayTone(*self, "PlayToneCadence", nullptr, false, true, t, a[5]);
    return Variant();
  });
  Method(c, dispid::kPlayDualToneCadence, "PlayDualToneCadence", {I, I, I, I, I, I, I, V}, [self](std::span<Variant> a) {
    Group::Tone t;
    t.freq1 = Short(a[0]);
    t.amp1 = Short(a[1]);
    t.freq2 = Short(a[2]);
    t.amp2 = Short(a[3]);
    t.repeat = Short(a[4]);
    t.onTime = Short(a[5]);
    t.offTime = Short(a[6]);
    // Its first log line carries the single-tone name, its last its own.
    Group::PlayTone(*self, "PlayToneCadence", "PlayDualToneCadence", true, true, t, a[7]);
    return Variant();
  });
}

}  // namespace qrvlx
