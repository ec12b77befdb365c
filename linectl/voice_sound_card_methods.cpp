// The line control's methods that play and record on the sound card.
#include "linectl/voice_members.h"

#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"

namespace qrvlx {

using platform::Variant;

// Each method of this group follows the same order: it logs its arguments on the call, calls
// Begin, converts any Variant argument and then calls ArgumentsDone, and finally hands the
// action's status to Done. All four run in synchronous mode only.
struct VoiceMethods::SoundCard {
  static void PlayVoxOnWave(CQrvlxCtrl& c, const std::string& file, int voxType, const Variant& off) {
    MethodCall call(c, "PlayVoxOnWave", MethodCall::Mode::kSyncOnly);
    LogFile(call, file);
    LogNumber(call, "VoxFileType", voxType);
    // The skip seconds come from the control's own skipSecs_ field, not from the caller, so they
    // are logged here so the log shows the value actually used.
    LogNumber(call, "SkipSecs   ", c.skipSecs_);
    call.Begin();
    // The offset Variant is converted only after Begin. The call's logging flag is passed so the
    // conversion can log what it made of the value.
    const long offset = voice::ConvertOffset(&c, off, call.Logging());
    call.ArgumentsDone();
    // The action seeks to skipSecs times the file type's bytes per second, plus the offset. For
    // example, with 2 skip seconds and a type of 8000 bytes a second, playing starts at byte 16000
    // + offset.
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
};

// Each closure holds a raw pointer to c, so the registered methods stay valid only while this
// control lives.
void VoiceMethods::AddSoundCard(CQrvlxCtrl& c) {
  CQrvlxCtrl* const self = &c;
  using Group = SoundCard;
  // The last argument stays a Variant for ConvertOffset. The second is turned into a file type by
  // VoxType, which needs the control.
  Method(c, dispid::kPlayVoxOnWave, "PlayVoxOnWave", {S, V, V}, [self](std::span<Variant> a) {
    Group::PlayVoxOnWave(*self, Text(a[0]), VoxType(*self, a[1]), a[2]);
    return Variant();
  });
  Method(c, dispid::kPlayWaveOnWave, "PlayWaveOnWave", {S}, [self](std::span<Variant> a) {
    Group::PlayWaveOnWave(*self, Text(a[0]));
    return Variant();
  });
  Method(c, dispid::kRecordVoxOnWave, "RecordVoxOnWave", {S, I, V}, [self](std::span<Variant> a) {
    // MaxSecs is narrowed by Short before it reaches the action.
    Group::RecordVoxOnWave(*self, Text(a[0]), Short(a[1]), VoxType(*self, a[2]));
    return Variant();
  });
  Method(c, dispid::kRecordWaveOnWave, "RecordWaveOnWave", {S, I, I}, [self](std::span<Variant> a) {
    Group::RecordWaveOnWave(*self, Text(a[0]), Short(a[1]), Short(a[2]));
    return Variant();
  });

}

}  // namespace qrvlx
