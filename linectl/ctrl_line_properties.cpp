// The line control's properties whose reads or writes reach the line: audio events,
// hang-up deferral and detection, hook state, digit count, line assignment,
// asynchronous mode, play speed and volume, rings before answer and the log level.
#include <cstdint>

#include "channels/scchan.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"

namespace qrvlx {

using platform::DesignRead;
using platform::DesignWrite;
using platform::Variant;

namespace {
const char* TrueFalse(bool v) { return v ? "True" : "False"; }
}  // namespace

// Properties are registered through Behaviour; most setters check started_, so design-time writes
// only store while run-time writes reach the back end.
void CtrlMembers::AddLineProperties(CQrvlxCtrl& c) {
  constexpr auto kIgnore = DesignWrite::kIgnore;
  constexpr auto kStore = DesignWrite::kStore;

  // This setter has no started_ check, so it always goes to the back end, while design-time writes
  // are ignored.
  Behaviour(c, {.dispid = dispid::kAudioEventEnable,
                .name = "AudioEventEnable",
                .type = platform::VT_BOOL,
                .get = [&c] { return Variant(c.audioEventEnable_); },
                .set =
                    [&c](const Variant& v) {
                      c.audioEventEnable_ = *v.ToBool();
                      if (c.log_ != 0)
                        LogPrintf("@P [Line=%d] AudioEventEnable=%s\n", c.Line(), TrueFalse(c.audioEventEnable_));
                      // The hang-up check runs before audio events are switched.
                      c.CheckHangup();
                      c.Api().EnableAudioEvents(&c, c.Line(), c.audioEventEnable_ ? 1 : 0);
                      c.EndMethod();
                    },
                .design_write = kIgnore,
                .default_value = Variant(false),
                .store_value = [&c](const Variant& v) { c.audioEventEnable_ = *v.ToBool(); }});
  Behaviour(c, {.dispid = dispid::kHangupDefer,
                .name = "HangupDefer",
                .type = platform::VT_BOOL,
                .get = [&c] { return Variant(c.hangupDefer_); },
                .set =
                    [&c](const Variant& v) {
                      // Before start only the flag is stored; at run time WriteHangupDefer may
                      // also fire CallerHangUp.
                      if (!c.started_) {
                        c.hangupDefer_ = *v.ToBool();
                        return;
                      }
                      c.WriteHangupDefer(*v.ToBool());
                    },
                .design_write = kStore,
                .persisted = true,
                .default_value = Variant(false),
                .store_value = [&c](const Variant& v) { c.hangupDefer_ = *v.ToBool(); }});
  Behaviour(c, {.dispid = dispid::kHangupDetected,
                .name = "HangupDetected",
                .type = platform::VT_BOOL,
                .get =
                    [&c] {
                      // Asked of the back end on each read and never stored; false when there is
                      // no back end.
                      const bool detected = c.HasBackEnd() && c.Api().IsHangupDetected(&c, c.Line()) != 0;
                      return Variant(detected);
                    },
                .set =
                    [&c](const Variant& v) {
                      // Only writing False acts, by clearing the hang-up; writing True only ends
                      // the method.
                      if (!*v.ToBool()) {
                        c.Api().ClearHangup(&c, c.Line());
                        if (c.Logging(1)) LogPrintf("@P HangupDetected=%s\n", "False");
                      }
                      c.EndMethod();
                    },
                .design_write = kIgnore});
  Behaviour(c, {.dispid = dispid::kLineOpen,
                .name = "LineOpen",
                .type = platform::VT_BOOL,
                .get =
                    [&c] {
                      // Reads ask the back end for the hook state instead of returning lineOpen_,
                      // which only store_value and WriteLineOpen set.
                      if (!c.HasBackEnd()) return Variant(false);
                      int offHook = 0;
                      c.Api().GetHookState(&c, c.Line(), &offHook);
                      c.EndMethod();
                      return Variant(offHook != 0);
                    },
                .set =
                    [&c](const Variant& v) {
                      // Writes before start are dropped, not stored.
                      if (c.started_) c.WriteLineOpen(*v.ToBool());
                    },
                .design_write = kIgnore,
                .default_value = Variant(false),
                .store_value = [&c](const Variant& v) { c.lineOpen_ = *v.ToBool(); }});
  Behaviour(c, {.dispid = dispid::kNrDigits,
                .name = "NrDigits",
                .type = platform::VT_I2,
                .get =
                    [&c] {
                      // Without a back end the read gives 0 and leaves nrDigits_ alone; if the
                      // back end fails, the last stored count is returned.
                      if (!c.HasBackEnd()) return Variant(std::int16_t{0});
                      short count = 0;
                      if (c.Api().GetNrDigits(&c, c.Line(), &count) == 0) c.nrDigits_ = count;
                      return Variant(c.nrDigits_);
                    },
                .set = [&c](const Variant& v) { c.nrDigits_ = *v.ToShort(); },
                .design_write = DesignWrite::kError387,
                .default_value = Variant(std::int16_t{0}),
                .store_value = [&c](const Variant& v) { c.nrDigits_ = *v.ToShort(); }});
  Behaviour(c, {.dispid = dispid::kPhoneLine,
                .name = "PhoneLine",
                .type = platform::VT_I2,
                .get =
                    [&c] {
                      // At run time TAPI lines are shown in the application's numbering; otherwise
                      // the raw phoneLine_ is returned.
                      const ScChan* chan = Chan(c.Line());
                      if (c.started_ && chan != nullptr && chan->TelephonyType == kTelephonyTapi) {
                        return Variant(static_cast<std::int16_t>(TapiToPhoneLine(c.phoneLine_)));
                      }
                      return Variant(c.phoneLine_);
                    },
                .set = [&c](const Variant& v) { c.AssignPhoneLine(*v.ToShort()); },
                .design_read = DesignRead::kAllowed,
                .design_write = kStore,
                .persisted = true,
                .default_value = Variant(std::int16_t{0}),
                .store_value = [&c](const Variant& v) { c.phoneLine_ = *v.ToShort(); }});
  Behaviour(c, {.dispid = dispid::kAsyncMode,
                .name = "AsyncMode",
                .type = platform::VT_BOOL,
                .get = [&c] { return Variant(c.asyncMode_); },
                .set =
                    [&c](const Variant& v) {
                      // Writes before start or without a runtime line are ignored entirely, not
                      // even stored.
                      if (!c.started_ || c.runtimeLine_ == 0) return;
                      c.asyncMode_ = *v.ToBool();
                      c.Api().SetAsyncMode(&c, c.Line(), c.asyncMode_ ? 1 : 0);
                      if (c.log_ != 0) LogPrintf("@M Method:AsyncMode %s\n", c.asyncMode_ ? "Enabled" : "Disabled");
                      c.EndMethod();
                    },
                .design_write = kIgnore,
                .default_value = Variant(false),
                .store_value = [&c](const Variant& v) { c.asyncMode_ = *v.ToBool(); }});
  // Play speed and volume are stored only when the line accepts them.
  auto playSetting = [&c](platform::DISPID id, const char* name, std::int16_t& field,
                          DxApi::SetPlaySpeed_t DxApi::*operation) {
    // Example: at run time a rejected PlaySpeed of 3 keeps the previous value, and EndMethod still
    // runs; design-time writes store unconditionally.
    Behaviour(c, {.dispid = id,
                  .name = name,
                  .type = platform::VT_I2,
                  .get = [&field] { return Variant(field); },
                  .set =
                      [&c, &field, operation](const Variant& v) {
                        if (!c.started_) {
                          field = *v.ToShort();
                          return;
                        }
                        // Both speed and volume operations share the SetPlaySpeed_t member type,
                        // so one helper serves both.
                        if ((c.Api().*operation)(&c, c.Line(), *v.ToShort()) == 0) field = *v.ToShort();
                        c.EndMethod();
                      },
                  .design_write = kStore,
                  .default_value = Variant(std::int16_t{0}),
                  .store_value = [&field](const Variant& v) { field = *v.ToShort(); }});
  };
  playSetting(dispid::kPlaySpeed, "PlaySpeed", c.playSpeed_, &DxApi::SetPlaySpeed);
  playSetting(dispid::kPlayVolume, "PlayVolume", c.playVolume_, &DxApi::SetPlayVolume);
  Behaviour(c, {.dispid = dispid::kRingsBeforeAnswer,
                .name = "RingsBeforeAnswer",
                .type = platform::VT_I2,
                .get = [&c] { return Variant(c.ringsBeforeAnswer_); },
                .set =
                    [&c](const Variant& v) {
                      // Stored before the started_ check, so design and run time both keep the
                      // value; at run time it is also sent to the back end, whose status is
                      // ignored.
                      c.ringsBeforeAnswer_ = *v.ToShort();
                      if (!c.started_) return;
                      if (c.Logging(1)) LogPrintf("@P RingsBeforeAnswer=%d\n", c.ringsBeforeAnswer_);
                      c.Api().SetRingsBeforeAnswer(&c, c.Line(), c.ringsBeforeAnswer_);
                    },
                .design_write = kStore,
                .default_value = Variant(std::int16_t{1}),
                .store_value = [&c](const Variant& v) { c.ringsBeforeAnswer_ = *v.ToShort(); }});
  Behaviour(c, {.dispid = dispid::kLog,
                .name = "Log",
                .type = platform::VT_I2,
                .get = [&c] { return Variant(c.log_); },
                .set =
                    [&c](const Variant& v) {
                      // Design-time writes store the raw level; at run time WriteLog applies
                      // LogForce and the trace flags. Example: with LogForce set, writing 0 yields
                      // 2.
                      if (!c.started_) {
                        c.log_ = *v.ToShort();
                        return;
                      }
                      c.WriteLog(*v.ToShort());
                    },
                .design_read = DesignRead::kAllowed,
                .design_write = kStore,
                .persisted = true,
                .default_value = Variant(std::int16_t{1}),
                .store_value = [&c](const Variant& v) { c.log_ = *v.ToShort(); }});
}

}  // namespace qrvlx
