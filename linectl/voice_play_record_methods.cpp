// The play and record methods of the line control, and the methods that choose
// between their Vox and Wave forms by the file type.
#include "linectl/voice_members.h"

#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"

namespace qrvlx {

using platform::Variant;

// The play and record methods. Each one logs its arguments, runs Begin, converts its optional
// arguments, calls ArgumentsDone and hands the action's status to Done.
struct VoiceMethods::PlayAndRecord {
  // voxType has already been resolved by VoxType, which takes the VoxFileType property when the
  // argument is left out. SkipSecs always comes from the control's property.
  static void PlayVox(CQrvlxCtrl& c, const std::string& file, int voxType, const Variant& stops, const Variant& off) {
    MethodCall call(c, "PlayVox");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    LogNumber(call, "SkipSecs   ", c.skipSecs_);
    call.Begin();
    // StopTones is converted before Offset. A wrong type in either records 20022, and the first
    // recorded error is raised at ArgumentsDone before the line is touched.
    const voice::StopTones tones = voice::ConvertStopTones(&c, stops, call.Logging());
    const long offset = voice::ConvertOffset(&c, off, call.Logging());
    call.ArgumentsDone();
    call.Done(voice::PlayFileAction(&c, c.Line(), file, voxType, tones.selection, tones.text, c.skipSecs_, offset));
  }

  // There are no stop-tone or offset arguments: the action plays from the file's start and no
  // digit interrupts it.
  static void PlayVoxError(CQrvlxCtrl& c, const std::string& file, int voxType) {
    MethodCall call(c, "PlayVoxError");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    call.Begin();
    call.Done(voice::PlayErrorMsgAction(&c, c.Line(), file, voxType));
  }

  // Controlled play takes its keys and its stop rules from the PlayCtlDigits, StopToneSelect and
  // StopTones properties, not from arguments, and is refused in asynchronous mode.
  static void PlayVoxCtl(CQrvlxCtrl& c, const std::string& file, int voxType) {
    MethodCall call(c, "PlayVoxCtl", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    call.Begin();
    call.Done(voice::PlayFileCtlAction(&c, c.Line(), file, voxType, c.playCtlDigits_, c.stopToneSelect_,
                                       c.stopTones_));
  }

  // PlayWave has no Offset argument; its skip is SkipSecs x 8000 bytes.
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

  // Runs PlayWave with kStopNone so no digit stops it. Unlike PlayVoxError, it still starts
  // SkipSecs into the file.
  static void PlayWaveError(CQrvlxCtrl& c, const std::string& file) {
    MethodCall call(c, "PlayWaveError");
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    call.Begin();
    call.Done(voice::PlayWaveAction(&c, c.Line(), file, voice::kStopNone, "", c.skipSecs_));
  }

  // A controlled Wave play ignores the stop properties: only the control keys keep it going.
  static void PlayWaveCtl(CQrvlxCtrl& c, const std::string& file) {
    MethodCall call(c, "PlayWaveCtl", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    LogFile(call, file);
    call.Begin();
    call.Done(voice::PlayWaveCtlAction(&c, c.Line(), file, c.playCtlDigits_));
  }

  // maxSecs and maxSilence come in through Short, so an argument that does not convert arrives as
  // 0.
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
    // The converted Append value picks the mode: 0 empties the file, -1 writes at its end, and n >
    // 0 overwrites from n seconds on.
    const long appendAt = voice::ConvertAppend(&c, append, call.Logging());
    call.ArgumentsDone();
    // The beep flag comes from the control's recordBeep_ property.
    call.Done(voice::RecordFileAction(&c, c.Line(), file, maxSecs, maxSilence, c.recordBeep_, voxType,
                                      tones.selection, tones.text, appendAt));
  }

  // Here fileType is a required argument and is not defaulted from VoxFileType.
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
};

void VoiceMethods::AddPlayAndRecord(CQrvlxCtrl& c) {
  CQrvlxCtrl* const self = &c;
  using Group = PlayAndRecord;
  Method(c, dispid::kPlayVox, "PlayVox", {S, V, V, V}, [self](std::span<Variant> a) {
    Group::PlayVox(*self, Text(a[0]), VoxType(*self, a[1]), a[2], a[3]);
    return Variant();
  });
  Method(c, dispid::kPlayWave, "PlayWave", {S, V}, [self](std::span<Variant> a) {
    Group::PlayWave(*self, Text(a[0]), a[1]);
    return Variant();
  });
  Method(c, dispid::kPlayVoxError, "PlayVoxError", {S, V}, [self](std::span<Variant> a) {
    Group::PlayVoxError(*self, Text(a[0]), VoxType(*self, a[1]));
    return Variant();
  });
  Method(c, dispid::kPlayWaveError, "PlayWaveError", {S}, [self](std::span<Variant> a) {
    Group::PlayWaveError(*self, Text(a[0]));
    return Variant();
  });
  Method(c, dispid::kPlayVoxCtl, "PlayVoxCtl", {S, V}, [self](std::span<Variant> a) {
    Group::PlayVoxCtl(*self, Text(a[0]), VoxType(*self, a[1]));
    return Variant();
  });
  Method(c, dispid::kPlayWaveCtl, "PlayWaveCtl", {S}, [self](std::span<Variant> a) {
    Group::PlayWaveCtl(*self, Text(a[0]));
    return Variant();
  });
  Method(c, dispid::kRecordVox, "RecordVox", {S, I, I, V, V, V}, [self](std::span<Variant> a) {
    Group::RecordVox(*self, Text(a[0]), Short(a[1]), Short(a[2]), VoxType(*self, a[3]), a[4], a[5]);
    return Variant();
  });
  Method(c, dispid::kRecordWave, "RecordWave", {S, I, I, I, V}, [self](std::span<Variant> a) {
    Group::RecordWave(*self, Text(a[0]), Short(a[1]), Short(a[2]), Short(a[3]), a[4]);
    return Variant();
  });
  // FileType 0 to 3 runs the Vox method, any other value the Wave method.
  Method(c, dispid::kPlay, "Play", {S, V, V, V}, [self](std::span<Variant> a) {
    // Play("a", 2) runs PlayVox with type 2. Play("a", 5) runs PlayWave and drops the Offset
    // argument a[3]. With the type left out, the VoxFileType property decides.
    const int type = VoxType(*self, a[1]);
    if (IsVoxType(type)) Group::PlayVox(*self, Text(a[0]), type, a[2], a[3]);
    else Group::PlayWave(*self, Text(a[0]), a[2]);
    return Variant();
  });
  Method(c, dispid::kRecord, "Record", {S, I, I, V, V, V}, [self](std::span<Variant> a) {
    // A non-Vox type goes to RecordWave as its fileType, and the Append argument a[5] is dropped.
    const int type = VoxType(*self, a[3]);
    if (IsVoxType(type)) Group::RecordVox(*self, Text(a[0]), Short(a[1]), Short(a[2]), type, a[4], a[5]);
    else Group::RecordWave(*self, Text(a[0]), Short(a[1]), Short(a[2]), type, a[4]);
    return Variant();
  });
  Method(c, dispid::kPlayError, "PlayError", {S, V}, [self](std::span<Variant> a) {
    const int type = VoxType(*self, a[1]);
    // For a Wave type, PlayError drops the type and plays with no stop digits from SkipSecs.
    if (IsVoxType(type)) Group::PlayVoxError(*self, Text(a[0]), type);
    else Group::PlayWaveError(*self, Text(a[0]));
    return Variant();
  });
  Method(c, dispid::kPlayCtl, "PlayCtl", {S, V}, [self](std::span<Variant> a) {
    const int type = VoxType(*self, a[1]);
    // For a Wave type, PlayCtl drops the type; both forms read PlayCtlDigits.
    if (IsVoxType(type)) Group::PlayVoxCtl(*self, Text(a[0]), type);
    else Group::PlayWaveCtl(*self, Text(a[0]));
    return Variant();
  });

}

}  // namespace qrvlx
