// The line control CQrvlxCtrl: one telephone line of an application, with its
// properties, methods and events on the control framework, the process start-up and
// shut-down that its first and last instance perform, line assignment and error
// reporting.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "channels/dxapi.h"
#include "channels/line_owner.h"
#include "linectl/wave_reservation.h"
#include "platform/control/control.h"

namespace qrvlx {

inline constexpr const char* kQrvlxProgID = "QRVLX.QrvlxCtrl.2";
inline constexpr const char* kQrvlxPropPageProgID = "QRVLX.QrvlxPropPage.2";
inline constexpr int kControlTypeLine = 2;
inline constexpr int kControlTypeHub = 1192;
inline constexpr long kQrvlxVersion = 5200;

class CQrvlxCtrl : public platform::Control, public LineOwner {
 public:
  CQrvlxCtrl();
  ~CQrvlxCtrl() override;

  std::string ProgID() const override { return kQrvlxProgID; }
  std::uint32_t PersistVersion() const override { return platform::MakeVersion(5, 2); }

  // LineOwner.
  platform::HWND Window() const override { return GetHwnd(); }
  int InstanceNumber() const override { return instance_; }
  int LogLevel() const override { return log_; }
  bool HangupDefer() const override { return hangupDefer_; }
  bool OnHangupErr() const override { return onHangupErr_; }
  void RecordError(unsigned code, const std::string& text) override;
  void ShowErrorPopup(unsigned code, const std::string& text) override;
  void SetCallerData(const std::string& ani, const std::string& dnis, const std::string& callerName) override;
  void FireIncomingCall() override;
  void FireCallerHangUp() override;
  void FireAudioOn() override;
  void FireAudioOff() override;
  void FireIncomingWink() override;
  void FireBitTransition(long on, long off) override;
  void FireTelephony(long type, long d1, long d2, long timestamp) override;
  void FireUserInputIndication(std::string& userData) override;
  void FireNonStandardCommand(std::string& userCommand) override;

  // The opening and closing checks of every method, and the hang-up check.
  void BeginMethod();
  void EndMethod();
  void CheckHangup();
  // Raises a pending error as a dispatch exception (clears the flag first).
  void RaiseIfPending();

  bool Started() const { return started_; }
  int RuntimeLine() const { return runtimeLine_; }
  // The line whose record the control's operations go through (0 without a line).
  int Line() const { return phoneLine_; }

  // Process-wide start-up and shut-down (first and last instance).
  static bool StartInstance(platform::HWND window, LineOwner* control, int controlType);
  static void StopInstance(platform::HWND window, LineOwner* control, int line);
  static int RunningInstances();

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnTimer(platform::UINT_PTR id) override;
  platform::LRESULT OnMessage(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam) override;
  void OnAmbientPropertyChange(platform::DISPID dispid) override;
  void OnAboutBox() override;
  std::string WindowClassName() const override { return "QrvlxCtrl"; }

 private:
  friend struct CtrlMembers;   // linectl/ctrl_members.h
  friend class MethodCall;     // linectl/method_call.h
  friend struct VoiceMethods;  // linectl/voice_methods.cpp
  friend struct LineMailSteps;  // linectl/line_mail.cpp
  friend struct LineMail;       // linectl/line_mail.h

  void AddProperties();
  void AddMethods();
  void AddEvents();
  void ResetProperties();
  void EnterRunMode();
  void OpenVoxPool();
  void CompareDeviceMap();

  // Property behaviours.
  void AssignPhoneLine(int value);
  void WriteLineOpen(bool value);
  void WriteLog(int value);
  void WriteHangupDefer(bool value);
  // The [Signaling] masks of a T1/E1 line through the four bit methods; the first
  // error a method raised.
  std::optional<platform::DispatchException> ApplySignalingDefaults();
  short ReadType();
  bool Logging(int above) const { return log_ > above; }

  // The line's table (record of the control's line).
  const ::qrvlx::DxApi& Api() const;
  bool HasBackEnd() const;

  int instance_ = 0;
  bool started_ = false;
  int runtimeLine_ = 0;
  bool errorPending_ = false;
  unsigned errorCode_ = 0;
  std::string errorText_;

  // Properties.
  std::int16_t errorNumber_ = 0;
  bool onHangupErr_ = true;
  std::int16_t recordBeep_ = 2;
  std::int16_t stopToneSelect_ = 1;
  std::string stopTones_;
  std::string termTones_;
  std::int16_t voxFileType_ = 0;
  std::int16_t action_ = 0;
  std::int16_t amp1_ = 0, amp2_ = 0;
  bool audioEventEnable_ = false;
  std::int16_t dialReason_ = 0, dialResult_ = 0;
  std::string digits_;
  std::string fileName_;
  std::int16_t freq1_ = 0, freq2_ = 0;
  bool hangupDefer_ = false;
  bool lineOpen_ = false;
  std::int32_t maxBytes_ = 0;
  std::int16_t maxDigits_ = 0, maxSecs_ = 0, maxSilence_ = 0, messageNr_ = 0, nrDigits_ = 0;
  std::int16_t offTime_ = 0, onTime_ = 0;
  std::int16_t phoneLine_ = 0;
  std::string phoneNumber_, phrase_, playCtlDigits_;
  bool asyncMode_ = false;
  std::int16_t playSpeed_ = 0, playVolume_ = 0, repeat_ = 0;
  std::string reply_, request_, requestType_;
  std::int16_t result_ = 0;
  std::int16_t ringsBeforeAnswer_ = 1;
  std::int32_t skipSecs_ = 0;
  std::int16_t log_ = 1;
  std::int16_t connectionLine_ = 0;
  std::int16_t requestId_ = 0;
  // Caller data is written by back-end threads before the ring event is posted.
  mutable std::mutex callerMutex_;
  std::string ani_, dnis_, callerName_;
  // The wave device ReserveWaveDevice took.
  WaveReservation waveDevice_;
};

// GetPhonelineInfo of an information type for a line (application numbering).
long PhonelineInfo(int informationType, int phoneLine);

// Registers the control class with the container framework and the message ids;
// logs the module load lines once per process.
void RegisterQrvlxControl();

}  // namespace qrvlx
