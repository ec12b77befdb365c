// CQrvlxCtrl's properties: DISPID, type, default, design-mode behaviour, persistence
// and the run-time write behaviour with its log line.
#include <cstdio>

#include "channels/line_checks.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/readprof.h"
#include "linectl/qrvlx_ctrl.h"

namespace qrvlx {

using platform::DesignRead;
using platform::DesignWrite;
using platform::PropertyInfo;
using platform::Variant;

namespace {
const char* TrueFalse(bool v) { return v ? "True" : "False"; }
}  // namespace

void CQrvlxCtrl::ResetProperties() {
  for (const PropertyInfo& p : properties()) {
    if (p.store_value && !p.default_value.IsEmpty()) p.store_value(p.default_value);
  }
  ani_.clear();
  dnis_.clear();
  callerName_.clear();
}

void CQrvlxCtrl::AddProperties() {
  constexpr auto kRead = DesignRead::kAllowed;
  constexpr auto kError = DesignRead::kError394;
  constexpr auto kStore = DesignWrite::kStore;
  constexpr auto kIgnore = DesignWrite::kIgnore;
  constexpr auto k387 = DesignWrite::kError387;

  // A property whose run-time write stores the value and logs it above Log 1.
  auto logged16 = [this](platform::DISPID id, const char* name, std::int16_t& field) {
    PropertyInfo p;
    p.dispid = id;
    p.name = name;
    p.type = platform::VT_I2;
    p.get = [&field] { return Variant(field); };
    p.set = [this, &field, name](const Variant& v) {
      field = *v.ToShort();
      if (started_ && Logging(1)) LogPrintf("@P %s=%d\n", name, field);
    };
    p.load_value = p.get;
    p.store_value = [&field](const Variant& v) { field = *v.ToShort(); };
    p.default_value = Variant(std::int16_t{0});
    p.design_read = DesignRead::kError394;
    p.design_write = DesignWrite::kStore;
    AddProperty(std::move(p));
  };
  auto logged32 = [this](platform::DISPID id, const char* name, std::int32_t& field) {
    PropertyInfo p;
    p.dispid = id;
    p.name = name;
    p.type = platform::VT_I4;
    p.get = [&field] { return Variant(field); };
    p.set = [this, &field, name](const Variant& v) {
      field = *v.ToLong();
      if (started_ && Logging(1)) LogPrintf("@P %s=%ld\n", name, static_cast<long>(field));
    };
    p.load_value = p.get;
    p.store_value = [&field](const Variant& v) { field = *v.ToLong(); };
    p.default_value = Variant(std::int32_t{0});
    AddProperty(std::move(p));
  };
  auto loggedText = [this](platform::DISPID id, const char* name, std::string& field) {
    PropertyInfo p;
    p.dispid = id;
    p.name = name;
    p.type = platform::VT_BSTR;
    p.get = [&field] { return Variant(field); };
    p.set = [this, &field, name](const Variant& v) {
      field = *v.ToString();
      if (started_ && Logging(1)) LogPrintf("@P %s=%s\n", name, field.c_str());
    };
    p.load_value = p.get;
    p.store_value = [&field](const Variant& v) { field = *v.ToString(); };
    p.default_value = Variant(std::string());
    AddProperty(std::move(p));
  };
  // A read-only property (writes raise 383).
  auto readOnly = [this](platform::DISPID id, const char* name, platform::VARTYPE type, std::function<Variant()> get) {
    PropertyInfo p;
    p.dispid = id;
    p.name = name;
    p.type = type;
    p.get = std::move(get);
    AddProperty(std::move(p));
  };
  // A property with its own behaviour on write.
  auto custom = [this](platform::DISPID id, const char* name, platform::VARTYPE type, DesignWrite write,
                       std::function<Variant()> get, std::function<void(const Variant&)> set,
                       std::function<void(const Variant&)> store, Variant defaultValue, bool persisted,
                       DesignRead read = DesignRead::kError394) {
    PropertyInfo p;
    p.dispid = id;
    p.name = name;
    p.type = type;
    p.load_value = get;
    p.get = std::move(get);
    p.set = std::move(set);
    p.store_value = std::move(store);
    p.design_read = read;
    p.design_write = write;
    p.persisted = persisted;
    p.default_value = std::move(defaultValue);
    AddProperty(std::move(p));
  };

  AddFieldProperty<std::int16_t>(1, "ErrorNumber", errorNumber_, 0, kRead, kStore, false);
  AddFieldProperty<bool>(2, "OnHangupErr", onHangupErr_, true, kRead, kStore, true);
  AddFieldProperty<std::int16_t>(3, "RecordBeep", recordBeep_, 2, kRead, kStore, true);
  AddFieldProperty<std::int16_t>(4, "StopToneSelect", stopToneSelect_, 1, kRead, kStore, true);
  AddFieldProperty<std::string>(5, "StopTones", stopTones_, "", kRead, kStore, true);
  AddFieldProperty<std::string>(6, "TermTones", termTones_, "", kRead, kStore, true);
  AddFieldProperty<std::int16_t>(7, "VoxFileType", voxFileType_, 0, kRead, kStore, true);
  custom(8, "Action", platform::VT_I2, kIgnore, [this] { return Variant(action_); },
         [this](const Variant& v) {
           if (!started_) return;
           action_ = *v.ToShort();
           if (Logging(1)) LogPrintf("@M Action=%d\n", action_);
           // The action dispatcher is not built yet: every code answers not supported
           // instead of succeeding without effect.
           CheckHangup();
           ReportError(this, kErrNotAssigned, "%s", kNotSupportedText);
           EndMethod();
         },
         [this](const Variant& v) { action_ = *v.ToShort(); }, Variant(std::int16_t{0}), false);
  logged16(9, "Amp1", amp1_);
  logged16(10, "Amp2", amp2_);
  custom(11, "AudioEventEnable", platform::VT_BOOL, kIgnore, [this] { return Variant(audioEventEnable_); },
         [this](const Variant& v) {
           audioEventEnable_ = *v.ToBool();
           if (log_ != 0) LogPrintf("@P [Line=%d] AudioEventEnable=%s\n", Line(), TrueFalse(audioEventEnable_));
           CheckHangup();
           Api().EnableAudioEvents(this, Line(), audioEventEnable_ ? 1 : 0);
           EndMethod();
         },
         [this](const Variant& v) { audioEventEnable_ = *v.ToBool(); }, Variant(false), false);
  AddFieldProperty<std::int16_t>(12, "DialReason", dialReason_, 0, kError, k387, false);
  AddFieldProperty<std::int16_t>(13, "DialResult", dialResult_, 0, kError, k387, false);
  AddFieldProperty<std::string>(14, "Digits", digits_, "", kError, k387, false);
  loggedText(15, "FileName", fileName_);
  logged16(16, "Freq1", freq1_);
  logged16(17, "Freq2", freq2_);
  custom(18, "HangupDefer", platform::VT_BOOL, kStore, [this] { return Variant(hangupDefer_); },
         [this](const Variant& v) {
           if (!started_) {
             hangupDefer_ = *v.ToBool();
             return;
           }
           WriteHangupDefer(*v.ToBool());
         },
         [this](const Variant& v) { hangupDefer_ = *v.ToBool(); }, Variant(false), true);
  custom(19, "HangupDetected", platform::VT_BOOL, kIgnore,
         [this] {
           const bool detected = HasBackEnd() && Api().IsHangupDetected(this, Line()) != 0;
           return Variant(detected);
         },
         [this](const Variant& v) {
           if (!*v.ToBool()) {
             Api().ClearHangup(this, Line());
             if (Logging(1)) LogPrintf("@P HangupDetected=%s\n", "False");
           }
           EndMethod();
         },
         {}, Variant(), false);
  custom(20, "LineOpen", platform::VT_BOOL, kIgnore,
         [this] {
           if (!HasBackEnd()) return Variant(false);
           int offHook = 0;
           Api().GetHookState(this, Line(), &offHook);
           EndMethod();
           return Variant(offHook != 0);
         },
         [this](const Variant& v) {
           if (started_) WriteLineOpen(*v.ToBool());
         },
         [this](const Variant& v) { lineOpen_ = *v.ToBool(); }, Variant(false), false);
  logged32(21, "MaxBytes", maxBytes_);
  logged16(22, "MaxDigits", maxDigits_);
  custom(23, "MaxSecs", platform::VT_I2, kStore, [this] { return Variant(maxSecs_); },
         [this](const Variant& v) {
           maxSecs_ = *v.ToShort();
           if (started_ && Logging(1)) LogPrintf("@P MaxSecs=%ld\n", static_cast<long>(maxSecs_));
         },
         [this](const Variant& v) { maxSecs_ = *v.ToShort(); }, Variant(std::int16_t{0}), false);
  logged16(24, "MaxSilence", maxSilence_);
  custom(25, "MessageNr", platform::VT_I2, kStore, [this] { return Variant(messageNr_); },
         [this](const Variant& v) {
           messageNr_ = *v.ToShort();
           if (started_ && Logging(1)) LogPrintf("@P MessageNr=%ld\n", static_cast<long>(messageNr_));
         },
         [this](const Variant& v) { messageNr_ = *v.ToShort(); }, Variant(std::int16_t{0}), false);
  custom(26, "NrDigits", platform::VT_I2, k387,
         [this] {
           if (!HasBackEnd()) return Variant(std::int16_t{0});
           short count = 0;
           if (Api().GetNrDigits(this, Line(), &count) == 0) nrDigits_ = count;
           return Variant(nrDigits_);
         },
         [this](const Variant& v) { nrDigits_ = *v.ToShort(); }, [this](const Variant& v) { nrDigits_ = *v.ToShort(); },
         Variant(std::int16_t{0}), false);
  logged16(27, "OffTime", offTime_);
  logged16(28, "OnTime", onTime_);
  custom(29, "PhoneLine", platform::VT_I2, kStore,
         [this] {
           const ScChan* c = Chan(Line());
           if (started_ && c != nullptr && c->TelephonyType == kTelephonyTapi) {
             return Variant(static_cast<std::int16_t>(TapiToPhoneLine(phoneLine_)));
           }
           return Variant(phoneLine_);
         },
         [this](const Variant& v) { AssignPhoneLine(*v.ToShort()); },
         [this](const Variant& v) { phoneLine_ = *v.ToShort(); }, Variant(std::int16_t{0}), true, kRead);
  loggedText(30, "PhoneNumber", phoneNumber_);
  loggedText(31, "Phrase", phrase_);
  loggedText(32, "PlayCtlDigits", playCtlDigits_);
  custom(33, "AsyncMode", platform::VT_BOOL, kIgnore, [this] { return Variant(asyncMode_); },
         [this](const Variant& v) {
           if (!started_ || runtimeLine_ == 0) return;
           asyncMode_ = *v.ToBool();
           Api().SetAsyncMode(this, Line(), asyncMode_ ? 1 : 0);
           if (log_ != 0) LogPrintf("@M Method:AsyncMode %s\n", asyncMode_ ? "Enabled" : "Disabled");
           EndMethod();
         },
         [this](const Variant& v) { asyncMode_ = *v.ToBool(); }, Variant(false), false);
  custom(34, "PlaySpeed", platform::VT_I2, kStore, [this] { return Variant(playSpeed_); },
         [this](const Variant& v) {
           if (!started_) {
             playSpeed_ = *v.ToShort();
             return;
           }
           if (Api().SetPlaySpeed(this, Line(), *v.ToShort()) == 0) playSpeed_ = *v.ToShort();
           EndMethod();
         },
         [this](const Variant& v) { playSpeed_ = *v.ToShort(); }, Variant(std::int16_t{0}), false);
  custom(35, "PlayVolume", platform::VT_I2, kStore, [this] { return Variant(playVolume_); },
         [this](const Variant& v) {
           if (!started_) {
             playVolume_ = *v.ToShort();
             return;
           }
           if (Api().SetPlayVolume(this, Line(), *v.ToShort()) == 0) playVolume_ = *v.ToShort();
           EndMethod();
         },
         [this](const Variant& v) { playVolume_ = *v.ToShort(); }, Variant(std::int16_t{0}), false);
  logged16(36, "Repeat", repeat_);
  AddFieldProperty<std::string>(37, "Reply", reply_, "", kError, k387, false);
  loggedText(38, "Request", request_);
  loggedText(39, "RequestType", requestType_);
  AddFieldProperty<std::int16_t>(40, "Result", result_, 0, kError, k387, false);
  custom(41, "RingsBeforeAnswer", platform::VT_I2, kStore, [this] { return Variant(ringsBeforeAnswer_); },
         [this](const Variant& v) {
           ringsBeforeAnswer_ = *v.ToShort();
           if (!started_) return;
           if (Logging(1)) LogPrintf("@P RingsBeforeAnswer=%d\n", ringsBeforeAnswer_);
           Api().SetRingsBeforeAnswer(this, Line(), ringsBeforeAnswer_);
         },
         [this](const Variant& v) { ringsBeforeAnswer_ = *v.ToShort(); }, Variant(std::int16_t{1}), false);
  logged32(42, "SkipSecs", skipSecs_);
  custom(44, "Log", platform::VT_I2, kStore, [this] { return Variant(log_); },
         [this](const Variant& v) {
           if (!started_) {
             log_ = *v.ToShort();
             return;
           }
           WriteLog(*v.ToShort());
         },
         [this](const Variant& v) { log_ = *v.ToShort(); }, Variant(std::int16_t{1}), true, kRead);
  logged16(45, "ConnectionLine", connectionLine_);
  readOnly(46, "ANI", platform::VT_BSTR, [this] {
    std::lock_guard lock(callerMutex_);
    return Variant(ani_);
  });
  readOnly(47, "DNIS", platform::VT_BSTR, [this] {
    std::lock_guard lock(callerMutex_);
    return Variant(dnis_);
  });
  readOnly(48, "RequestID", platform::VT_I2, [this] { return Variant(requestId_); });
  readOnly(49, "NrPhoneLines", platform::VT_I2, [] { return Variant(static_cast<std::int16_t>(NrScChannels)); });
  readOnly(50, "DialetteConnected", platform::VT_BOOL, [] { return Variant(DialetteConnected()); });
  custom(106, "ErrorPopup", platform::VT_BOOL, kStore, [] { return Variant(ErrorPopupEnabled()); },
         [](const Variant& v) { SetErrorPopupEnabled(*v.ToBool()); }, {}, Variant(), false);
  readOnly(107, "Version", platform::VT_I4, [] { return Variant(static_cast<std::int32_t>(kQrvlxVersion)); });
  readOnly(108, "Type", platform::VT_I2, [this] { return Variant(ReadType()); });
  readOnly(113, "CallerName", platform::VT_BSTR, [this] {
    std::lock_guard lock(callerMutex_);
    return Variant(callerName_);
  });
}

}  // namespace qrvlx
