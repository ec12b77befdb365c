// CQrvlxCtrl's methods by DISPID: each logs, runs the opening check, reaches the
// line's back end through its operation table and runs the closing check.
#include <cstdio>
#include <string>

#include "channels/file_layer.h"
#include "channels/line_checks.h"
#include "channels/line_event.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "config/device_map.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_methods.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BOOL;
using platform::VT_BSTR;
using platform::VT_I2;
using platform::VT_I4;
using platform::VT_VARIANT;

namespace {

std::string Str(const Variant& v, const std::string& fallback = {}) {
  if (v.IsOmitted()) return fallback;
  auto s = v.ToString();
  return s ? *s : fallback;
}
long Num(const Variant& v, long fallback) {
  if (v.IsOmitted()) return fallback;
  auto n = v.ToLong();
  return n ? *n : fallback;
}
Variant Long(long v) { return Variant(static_cast<std::int32_t>(v)); }
Variant Short(long v) { return Variant(static_cast<std::int16_t>(v)); }

}  // namespace

// The method table needs the control's private members.
struct QrvlxTables {
  static void Add(CQrvlxCtrl& c);
};

// The voice methods replace the simple play, record and digit entries of the table.
void CQrvlxCtrl::AddMethods() {
  QrvlxTables::Add(*this);
  AddVoiceMethods(*this);
}

void QrvlxTables::Add(CQrvlxCtrl& c) {
  auto method = [&c](platform::DISPID id, const char* name, std::vector<platform::VARTYPE> params,
                     std::function<Variant(std::span<Variant>)> call) {
    c.AddMethod({id, name, std::move(params), std::move(call)});
  };
  // The thin pattern: log, open, one operation, log its status, close.
  auto thin = [&c](const char* name, const std::function<long()>& op) -> long {
    if (c.log_ != 0) LogPrintf("@M Method:%s()\n", name);
    c.BeginMethod();
    const long status = op();
    if (c.log_ != 0) LogPrintf("@M Method:%s() Returns %ld\n", name, status);
    c.EndMethod();
    return status;
  };
  auto asyncRefused = [&c](const char* name) {
    if (c.asyncMode_) {
      ReportError(&c, kErrAsyncMode, "The %s method is not supported in Asynchronous mode. Line = %d", name,
                  c.Line());
      c.RaiseIfPending();
    }
  };
  const auto L = [&c] { return c.Line(); };
  const auto& A = [&c]() -> const ::qrvlx::DxApi& { return c.Api(); };

  // ---- hook ----
  method(51, "OffHook", {}, [&c, asyncRefused](std::span<Variant>) {
    asyncRefused("OffHook");
    c.WriteLineOpen(true);
    return Variant();
  });
  method(52, "OnHook", {}, [&c, asyncRefused](std::span<Variant>) {
    asyncRefused("OnHook");
    c.WriteLineOpen(false);
    return Variant();
  });

  // ---- play and record (voice methods go to the line's play and record operations) ----
  auto playFile = [&c, thin, L, A](const char* name, const std::string& file, long type, const std::string& stops,
                                   long offset) {
    thin(name, [&]() -> long {
      const long h = LineFileOpen(L(), file.c_str(), kFileRead | kFileShareRead);
      if (h < 0) return ReportError(&c, 20005, "Cannot open file '%s'", file.c_str());
      if (offset > 0) (void)LineFileSeek(L(), h, offset, kSeekSet);
      return A().PlayFile(&c, L(), static_cast<int>(h), static_cast<int>(type), c.stopToneSelect_, stops.c_str(), 1);
    });
  };
  auto recordFile = [&c, thin, L, A](const char* name, const std::string& file, long secs, long silence, long type,
                                     const std::string& stops, bool append) {
    thin(name, [&]() -> long {
      const long h = append ? LineFileOpen(L(), file.c_str(), kFileReadWrite) : LineFileCreate(L(), file.c_str(), kFileReadWrite);
      if (h < 0) return ReportError(&c, 20005, "Cannot open file '%s'", file.c_str());
      if (append) (void)LineFileSeek(L(), h, 0, kSeekEnd);
      return A().RecordFile(&c, L(), static_cast<int>(h), static_cast<int>(secs), static_cast<int>(silence),
                            c.recordBeep_, static_cast<int>(type), c.stopToneSelect_, stops.c_str(), append ? 1 : 0);
    });
  };
  const std::vector<platform::VARTYPE> v4(4, VT_VARIANT), v1(1, VT_VARIANT), v2(2, VT_VARIANT), v3(3, VT_VARIANT),
      v5(5, VT_VARIANT), v6(6, VT_VARIANT), v7(7, VT_VARIANT), v8(8, VT_VARIANT);
  auto playMethod = [&](platform::DISPID id, const char* name, std::vector<platform::VARTYPE> params) {
    method(id, name, params, [&c, playFile, name](std::span<Variant> a) {
      const std::string file = Str(a[0], c.fileName_);
      const long type = a.size() > 1 ? Num(a[1], c.voxFileType_) : c.voxFileType_;
      const std::string stops = a.size() > 2 ? Str(a[2], c.stopTones_) : c.stopTones_;
      const long offset = a.size() > 3 ? Num(a[3], 0) : 0;
      playFile(name, file, type, stops, offset);
      return Variant();
    });
  };
  playMethod(53, "PlayVox", v4);
  method(54, "PlayWave", v2, [&c, thin, L, A](std::span<Variant> a) {
    const std::string file = Str(a[0], c.fileName_);
    const std::string stops = Str(a[1], c.stopTones_);
    thin("PlayWave", [&]() -> long { return A().PlayWave(&c, L(), file.c_str(), 0, c.stopToneSelect_, stops.c_str(), 1); });
    return Variant();
  });
  playMethod(55, "PlayVoxError", v2);
  method(56, "PlayWaveError", v1, [&c, thin, L, A](std::span<Variant> a) {
    const std::string file = Str(a[0], c.fileName_);
    thin("PlayWaveError", [&]() -> long { return A().PlayWave(&c, L(), file.c_str(), 0, 0, "", 1); });
    return Variant();
  });
  playMethod(57, "PlayVoxCtl", v2);
  method(58, "PlayWaveCtl", v1, [&c, thin, L, A](std::span<Variant> a) {
    const std::string file = Str(a[0], c.fileName_);
    thin("PlayWaveCtl", [&]() -> long { return A().PlayWave(&c, L(), file.c_str(), 0, c.stopToneSelect_, c.stopTones_.c_str(), 1); });
    return Variant();
  });
  method(59, "PlayPhrase", v2, [&c, thin, L, A](std::span<Variant> a) {
    const std::string phrase = Str(a[0], c.phrase_);
    thin("PlayPhrase", [&]() -> long {
      (void)phrase;
      return A().PlayFileList(&c, L(), nullptr, c.voxFileType_, c.stopToneSelect_, Str(a[1], c.stopTones_).c_str());
    });
    return Variant();
  });
  auto tone = [&c, thin, L, A](const char* name, long f1, long a1, long f2, long a2, long repeat, long on, long off,
                               long secs, const std::string& stops) {
    thin(name, [&]() -> long {
      return A().PlayTone(&c, L(), static_cast<int>(a1), static_cast<int>(a2), static_cast<int>(f1),
                          static_cast<int>(f2), static_cast<int>(on), static_cast<int>(off), static_cast<int>(repeat),
                          static_cast<int>(secs), c.stopToneSelect_, stops.c_str());
    });
  };
  method(60, "PlayTone", v4, [&c, tone](std::span<Variant> a) {
    tone("PlayTone", Num(a[0], c.freq1_), Num(a[1], c.amp1_), 0, 0, 0, 0, 0, Num(a[2], c.maxSecs_), Str(a[3], c.stopTones_));
    return Variant();
  });
  method(61, "PlayDualTone", v6, [&c, tone](std::span<Variant> a) {
    tone("PlayDualTone", Num(a[0], c.freq1_), Num(a[1], c.amp1_), Num(a[2], c.freq2_), Num(a[3], c.amp2_), 0, 0, 0,
         Num(a[4], c.maxSecs_), Str(a[5], c.stopTones_));
    return Variant();
  });
  method(62, "PlayToneCadence", v6, [&c, tone](std::span<Variant> a) {
    tone("PlayToneCadence", Num(a[0], c.freq1_), Num(a[1], c.amp1_), 0, 0, Num(a[2], c.repeat_), Num(a[3], c.onTime_),
         Num(a[4], c.offTime_), 0, Str(a[5], c.stopTones_));
    return Variant();
  });
  method(63, "PlayDualToneCadence", v8, [&c, tone](std::span<Variant> a) {
    tone("PlayDualToneCadence", Num(a[0], c.freq1_), Num(a[1], c.amp1_), Num(a[2], c.freq2_), Num(a[3], c.amp2_),
         Num(a[4], c.repeat_), Num(a[5], c.onTime_), Num(a[6], c.offTime_), 0, Str(a[7], c.stopTones_));
    return Variant();
  });
  playMethod(64, "PlayVoxOnWave", v3);
  method(65, "PlayWaveOnWave", v1, [&c, thin, L, A](std::span<Variant> a) {
    const std::string file = Str(a[0], c.fileName_);
    thin("PlayWaveOnWave", [&]() -> long { return A().PlayWave(&c, L(), file.c_str(), 0, 0, "", 1); });
    return Variant();
  });
  method(66, "RecordVox", v6, [&c, recordFile](std::span<Variant> a) {
    recordFile("RecordVox", Str(a[0], c.fileName_), Num(a[1], c.maxSecs_), Num(a[2], c.maxSilence_),
               Num(a[3], c.voxFileType_), Str(a[4], c.stopTones_), Num(a[5], 0) != 0);
    return Variant();
  });
  method(67, "RecordWave", v5, [&c, thin, L, A](std::span<Variant> a) {
    const std::string file = Str(a[0], c.fileName_);
    thin("RecordWave", [&]() -> long {
      return A().RecordWave(&c, L(), c.recordBeep_, static_cast<int>(Num(a[1], c.maxSecs_)),
                            static_cast<int>(Num(a[2], c.maxSilence_)), -1, file.c_str(),
                            static_cast<int>(Num(a[3], 4)), c.stopToneSelect_, Str(a[4], c.stopTones_).c_str(), 1);
    });
    return Variant();
  });
  method(68, "RecordVoxOnWave", v3, [&c, recordFile](std::span<Variant> a) {
    recordFile("RecordVoxOnWave", Str(a[0], c.fileName_), Num(a[1], c.maxSecs_), 0, Num(a[2], c.voxFileType_), "", false);
    return Variant();
  });
  method(69, "RecordWaveOnWave", v3, [&c, thin, L, A](std::span<Variant> a) {
    const std::string file = Str(a[0], c.fileName_);
    thin("RecordWaveOnWave", [&]() -> long {
      return A().RecordWave(&c, L(), 0, static_cast<int>(Num(a[1], c.maxSecs_)), 0, -1, file.c_str(),
                            static_cast<int>(Num(a[2], 4)), 0, "", 1);
    });
    return Variant();
  });
  playMethod(102, "Play", v4);
  method(103, "Record", v6, [&c, recordFile](std::span<Variant> a) {
    recordFile("Record", Str(a[0], c.fileName_), Num(a[1], c.maxSecs_), Num(a[2], c.maxSilence_),
               Num(a[3], c.voxFileType_), Str(a[4], c.stopTones_), Num(a[5], 0) != 0);
    return Variant();
  });
  playMethod(104, "PlayError", v2);
  playMethod(105, "PlayCtl", v2);

  // ---- digits ----
  method(70, "ClearDigits", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("ClearDigits", [&]() -> long { return A().ClearDigits(&c, L()); });
    return Variant();
  });
  method(71, "GetDigits", v4, [&c, thin, L, A](std::span<Variant> a) {
    const long status = thin("GetDigits", [&]() -> long {
      return A().GetDigits(&c, L(), static_cast<int>(Num(a[0], c.maxDigits_)), static_cast<int>(Num(a[1], c.maxSecs_)),
                           static_cast<int>(Num(a[2], c.maxSilence_)), Str(a[3], c.termTones_).c_str());
    });
    const char* digits = status == 0 && A().GetDigitBuffer != nullptr ? A().GetDigitBuffer(&c, L()) : nullptr;
    c.digits_ = digits != nullptr ? digits : "";
    return Variant(c.digits_);
  });
  method(129, "EnableDigitType", {VT_I2}, [&c, thin, L, A](std::span<Variant> a) {
    thin("EnableDigitType", [&]() -> long { return A().EnableDigitType(&c, L(), *a[0].ToShort()); });
    return Variant();
  });
  method(130, "DisableDigitType", {VT_I2}, [&c, thin, L, A](std::span<Variant> a) {
    thin("DisableDigitType", [&]() -> long { return A().DisableDigitType(&c, L(), *a[0].ToShort()); });
    return Variant();
  });

  // ---- dialling and line ----
  method(72, "Dial", {VT_BSTR}, [&c, thin, L, A](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    thin("Dial", [&]() -> long { return A().Dial(&c, L(), number.c_str()); });
    return Variant();
  });
  method(73, "DialWithCPA", {VT_BSTR}, [&c, thin, L, A, asyncRefused](std::span<Variant> a) {
    asyncRefused("DialWithCPA");
    const std::string number = Str(a[0]);
    short result = 0, reason = 0;
    thin("DialWithCPA", [&]() -> long { return A().DialWithCPA(&c, L(), number.c_str(), &result, &reason); });
    c.dialResult_ = result;
    c.dialReason_ = reason;
    return Short(result);
  });
  method(74, "GetCPAReason", {}, [&c](std::span<Variant>) {
    c.BeginMethod();
    return Short(c.dialReason_);
  });
  method(75, "Wink", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("Wink", [&]() -> long { return A().Wink(&c, L()); });
    return Variant();
  });
  method(76, "Abort", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("Abort", [&]() -> long { return A().Abort(&c, L()); });
    return Variant();
  });
  method(77, "MFEnable", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("MFEnable", [&]() -> long { return A().MFEnable(&c, L()); });
    return Variant();
  });
  method(78, "MFDisable", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("MFDisable", [&]() -> long { return A().MFDisable(&c, L()); });
    return Variant();
  });

  // ---- requests between controls (the request protocol answers through the hub) ----
  for (auto [id, name] : {std::pair{79, "HubRequest"}, {110, "QRvlxRequest"}, {131, "QuorvelRequest"}}) {
    method(id, name, id == 79 ? v2 : v3, [&c, name = name](std::span<Variant>) {
      if (c.log_ != 0) LogPrintf("@M Method:%s()\n", name);
      c.BeginMethod();
      c.EndMethod();
      return Variant(std::string());
    });
  }
  for (auto [id, name] : {std::pair{100, "HubAsyncRequest"}, {111, "QRvlxAsyncRequest"}, {132, "QuorvelAsyncRequest"},
                          {112, "QRvlxBroadcast"}, {133, "QuorvelBroadcast"}}) {
    method(id, name, id == 100 || id == 112 || id == 133 ? v2 : v3, [&c, name = name](std::span<Variant>) {
      if (c.log_ != 0) LogPrintf("@M Method:%s()\n", name);
      c.BeginMethod();
      c.EndMethod();
      return Short(0);
    });
  }

  // ---- switching ----
  method(80, "ConnectCallers", v1, [&c, thin, L, A](std::span<Variant> a) {
    const long line = Num(a[0], c.connectionLine_);
    thin("ConnectCallers", [&]() -> long { return A().ConnectCallers(&c, L(), static_cast<int>(line)); });
    return Variant();
  });
  method(81, "DisconnectCallers", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("DisconnectCallers", [&]() -> long { return A().DisconnectCallers(&c, L(), c.connectionLine_); });
    return Variant();
  });
  method(148, "RecordCallers", v7, [&c, thin, L, A](std::span<Variant> a) {
    const long status = thin("RecordCallers", [&]() -> long {
      return A().RecordCallers(&c, L(), Str(a[0]).c_str(), Str(a[1], c.fileName_).c_str(),
                               static_cast<int>(Num(a[2], c.maxSecs_)), static_cast<int>(Num(a[3], c.maxSilence_)),
                               static_cast<int>(Num(a[4], c.voxFileType_)), Str(a[5], c.stopTones_).c_str(),
                               Num(a[6], 0) != 0 ? 1 : 0);
    });
    return Long(status);
  });

  // ---- parameters ----
  method(82, "GetStringParameter", {VT_I4}, [&c, thin, L, A](std::span<Variant> a) {
    std::string text;
    thin("GetStringParameter", [&]() -> long { return A().GetStringParameter(&c, L(), *a[0].ToLong(), &text); });
    return Variant(text);
  });
  method(83, "SetStringParameter", {VT_I4, VT_BSTR}, [&c, thin, L, A](std::span<Variant> a) {
    const std::string text = Str(a[1]);
    thin("SetStringParameter", [&]() -> long { return A().SetStringParameter(&c, L(), *a[0].ToLong(), text.c_str()); });
    return Variant();
  });
  method(84, "GetNumericParameter", {VT_I4}, [&c, thin, L, A](std::span<Variant> a) {
    long value = 0;
    thin("GetNumericParameter", [&]() -> long { return A().GetNumericParameter(&c, L(), *a[0].ToLong(), &value); });
    return Long(value);
  });
  method(85, "SetNumericParameter", {VT_I4, VT_I4}, [&c, thin, L, A](std::span<Variant> a) {
    thin("SetNumericParameter", [&]() -> long { return A().SetNumericParameter(&c, L(), *a[0].ToLong(), *a[1].ToLong()); });
    return Variant();
  });

  // ---- call control ----
  auto noArg = [&](platform::DISPID id, const char* name, DxApi::Hold_t DxApi::*op) {
    method(id, name, {}, [&c, thin, L, A, name, op](std::span<Variant>) {
      thin(name, [&]() -> long { return (A().*op)(&c, L()); });
      return Variant();
    });
  };
  auto numberArg = [&](platform::DISPID id, const char* name, DxApi::Unpark_t DxApi::*op) {
    method(id, name, {VT_BSTR}, [&c, thin, L, A, name, op](std::span<Variant> a) {
      const std::string number = Str(a[0]);
      thin(name, [&]() -> long { return (A().*op)(&c, L(), number.c_str()); });
      return Variant();
    });
  };
  noArg(86, "Hold", &::qrvlx::DxApi::Hold);
  noArg(87, "Unhold", &::qrvlx::DxApi::Unhold);
  noArg(88, "SwapHold", &::qrvlx::DxApi::SwapHold);
  method(89, "Park", {VT_BSTR}, [&c, thin, L, A](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    std::string parked;
    thin("Park", [&]() -> long { return A().Park(&c, L(), number.c_str(), &parked); });
    return Variant(parked);
  });
  numberArg(90, "Unpark", &::qrvlx::DxApi::Unpark);
  numberArg(91, "BlindTransfer", &::qrvlx::DxApi::BlindTransfer);
  method(92, "Transfer", {VT_BSTR}, [&c, thin, L, A](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    short result = 0;
    thin("Transfer", [&]() -> long { return A().Transfer(&c, L(), number.c_str(), &result); });
    return Short(result);
  });
  method(93, "Forward", {VT_BSTR}, [&c, thin, L, A](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    thin("Forward", [&]() -> long { return A().Forward(&c, L(), number.c_str(), number.empty() ? 0 : 1); });
    return Variant();
  });
  numberArg(94, "Redirect", &::qrvlx::DxApi::Redirect);
  noArg(95, "SecureCall", &::qrvlx::DxApi::Secure);
  method(96, "AddToConference", {VT_BSTR}, [&c, thin, L, A](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    short result = 0;
    thin("AddToConference", [&]() -> long { return A().AddConference(&c, L(), number.c_str(), &result); });
    return Short(result);
  });
  numberArg(97, "Pickup", &::qrvlx::DxApi::Pickup);
  noArg(98, "AcceptCall", &::qrvlx::DxApi::AcceptCall);
  noArg(99, "RejectCall", &::qrvlx::DxApi::RejectCall);

  // ---- line and system ----
  method(101, "IsLineAssigned", {VT_I2}, [&c](std::span<Variant> a) {
    const int line = *a[0].ToShort();
    int assigned = 0;
    if (line != 0 && line != c.phoneLine_ && !DialetteConnected()) {
      if (IsTapiPhoneLine(line)) {
        (void)TapiIsLineAssigned(&c, PhoneLineToTapi(line), &assigned);
      } else {
        (void)DxIsLineAssigned(&c, line, &assigned);
      }
    }
    // Errors of the check are recorded and surface at the next method.
    return Variant(assigned != 0);
  });
  method(114, "GetHandle", {VT_I4}, [&c, L, A](std::span<Variant> a) {
    c.BeginMethod();
    const long handle = A().GetHandle(&c, L(), *a[0].ToLong());
    c.EndMethod();
    return Long(handle);
  });
  method(115, "TriggerHangUp", {}, [&c](std::span<Variant>) {
    if (c.Line() > 0) {
      c.RecordError(kErrCallerHungUp, kCallerHungUpText);
      PostEvent(c.Line(), kEventHangup, 0, 0, 0, 0);
    }
    return Variant();
  });
  method(134, "Restart", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("Restart", [&]() -> long { return A().Restart(&c, L()); });
    return Variant();
  });
  method(135, "ReserveWaveDevice", {VT_I2}, [&c](std::span<Variant> a) {
    if (c.log_ != 0) LogPrintf("@M Method:ReserveWaveDevice(%d)\n", *a[0].ToShort());
    c.BeginMethod();
    if (c.log_ != 0) LogPuts("@M Method:ReserveWaveDevice() Returns\n");
    c.EndMethod();
    return Variant();
  });
  method(136, "ReleaseWaveDevice", {}, [&c](std::span<Variant>) {
    c.BeginMethod();
    c.EndMethod();
    return Variant();
  });
  method(145, "GetPhonelineInfo", {VT_I2, VT_VARIANT}, [&c](std::span<Variant> a) {
    const int type = *a[0].ToShort();
    const int line = static_cast<int>(Num(a[1], c.phoneLine_));
    if (c.log_ != 0) LogPrintf("@M Method:GetPhonelineInfo(Request=%d Phoneline=%d)\n", type, line);
    c.BeginMethod();
    const long result = PhonelineInfo(type, line);
    if (c.log_ != 0) LogPrintf("@M Method:GetPhonelineInfo(Request=%d Phoneline=%d) returns %ld\n", type, line, result);
    c.EndMethod();
    return Long(result);
  });
  method(109, "LogWrite", {VT_BSTR}, [](std::span<Variant> a) {
    LogPrintf("@L %s\n", Str(a[0]).c_str());
    return Variant();
  });
  method(149, "SaveLogFile", {VT_BSTR, VT_VARIANT}, [&c](std::span<Variant> a) {
    const std::string file = Str(a[0]);
    const bool overwrite = Num(a[1], 0) != 0;
    if (c.log_ != 0) {
      LogPrintf("@M     PhoneLine    :%d\n", c.phoneLine_);
      LogPrintf("@M     FileName     :%s\n", file.c_str());
      LogPrintf("@M     OkToOverWrite:%d\n", overwrite ? 1 : 0);
    }
    c.BeginMethod();
    (void)LogSaveAs(file.c_str(), overwrite);
    if (c.log_ != 0) LogPuts("@M Method:SaveLogFile() Returns\n");
    c.EndMethod();
    return Variant();
  });

  // ---- T1/E1 bits and events ----
  auto maskPair = [&](platform::DISPID id, const char* name, DxApi::SetHangupBits_t DxApi::*op) {
    method(id, name, {VT_I4, VT_I4}, [&c, thin, L, A, name, op](std::span<Variant> a) {
      thin(name, [&]() -> long { return (A().*op)(&c, L(), *a[0].ToLong(), *a[1].ToLong()); });
      return Variant();
    });
  };
  auto mask = [&](platform::DISPID id, const char* name, DxApi::SetBits_t DxApi::*op) {
    method(id, name, {VT_I4}, [&c, thin, L, A, name, op](std::span<Variant> a) {
      thin(name, [&]() -> long { return (A().*op)(&c, L(), *a[0].ToLong()); });
      return Variant();
    });
  };
  maskPair(116, "SetBitTransitionEvents", &::qrvlx::DxApi::SetBitTransitionEvents);
  mask(117, "EnableBits", &::qrvlx::DxApi::EnableBits);
  mask(118, "DisableBits", &::qrvlx::DxApi::DisableBits);
  mask(119, "SetBits", &::qrvlx::DxApi::SetBits);
  method(120, "GetTBits", {}, [&c, L, A](std::span<Variant>) {
    c.BeginMethod();
    const long bits = A().GetTBits(&c, L());
    c.EndMethod();
    return Long(bits);
  });
  method(121, "GetRBits", {}, [&c, L, A](std::span<Variant>) {
    c.BeginMethod();
    const long bits = A().GetRBits(&c, L());
    c.EndMethod();
    return Long(bits);
  });
  maskPair(122, "SetHangupBits", &::qrvlx::DxApi::SetHangupBits);
  maskPair(123, "SetRingBits", &::qrvlx::DxApi::SetRingBits);
  mask(124, "SetOnHookBits", &::qrvlx::DxApi::SetOnHookBits);
  mask(125, "SetOffHookBits", &::qrvlx::DxApi::SetOffHookBits);
  method(126, "EnableTelephonyEvents", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("EnableTelephonyEvents", [&]() -> long { return A().EnableTelephonyEvents(&c, L(), 1); });
    return Variant();
  });
  method(127, "DisableTelephonyEvents", {}, [&c, thin, L, A](std::span<Variant>) {
    thin("DisableTelephonyEvents", [&]() -> long { return A().EnableTelephonyEvents(&c, L(), 0); });
    return Variant();
  });
  method(128, "AsyncWaitForCompletion", {}, [&c, thin, L, A](std::span<Variant>) {
    if (!c.asyncMode_) {
      ReportError(&c, kErrAsyncMode,
                  "The AsyncWaitForCompletion method is only supported in Asynchronous mode. Line = %d\n", c.Line());
      c.RaiseIfPending();
    }
    thin("AsyncWaitForCompletion", [&]() -> long { return A().AsyncWaitForCompletion(&c, L()); });
    return Variant();
  });

  // ---- SC bus ----
  auto scLong = [&](platform::DISPID id, const char* name) {
    method(id, name, v1, [&c, name](std::span<Variant>) {
      if (c.log_ != 0) LogPrintf("@M Method:%s()\n", name);
      c.BeginMethod();
      c.EndMethod();
      return Long(0);
    });
  };
  scLong(137, "SC_GetTransmitVox");
  scLong(138, "SC_GetTransmitTrunk");
  method(139, "SC_ListenVox", v2, [&c](std::span<Variant>) {
    c.BeginMethod();
    c.EndMethod();
    return Long(0);
  });
  method(140, "SC_ListenTrunk", v2, [&c](std::span<Variant>) {
    c.BeginMethod();
    c.EndMethod();
    return Long(0);
  });
  scLong(141, "SC_UnlistenVox");
  scLong(142, "SC_UnlistenTrunk");
  method(143, "SC_AssignVox", v1, [&c, thin, L, A](std::span<Variant> a) {
    const long vox = Num(a[0], 0);
    return Long(thin("SC_AssignVox", [&]() -> long { return A().SC_AssignVox(&c, L(), vox); }));
  });
  method(144, "SC_UnassignVox", {}, [&c, thin, L, A](std::span<Variant>) {
    return Long(thin("SC_UnassignVox", [&]() -> long { return A().SC_UnassignVox(&c, L()); }));
  });

  // ---- IP ----
  method(146, "SendUserInputIndication", {VT_BSTR}, [&c](std::span<Variant>) {
    c.BeginMethod();
    c.EndMethod();
    return Variant();
  });
  method(147, "SendNonStandardCommand", {VT_BSTR}, [&c](std::span<Variant> a) {
    if (c.log_ != 0) LogPrintf("@M     UserCommand  :\"%s\"\n", Str(a[0]).c_str());
    c.BeginMethod();
    c.EndMethod();
    return Variant();
  });
  (void)VT_BOOL;
}

}  // namespace qrvlx
