// The hub control CQhubCtrl: the partner of the line controls' hub requests. An
// application places one hub on a form; the hub answers every line control's
// HubRequest and HubAsyncRequest through its events, and sends requests of its own
// to any line or to all lines. It shares the line control's start-up, log and error
// reporting.
#pragma once

#include <cstdint>
#include <string>

#include "channels/line_owner.h"
#include "messaging/mail_message.h"
#include "platform/control/control.h"
#include "platform/kernel/mailslot.h"
#include "platform/window/descriptor_watch.h"

namespace qrvlx {

inline constexpr const char* kHubProgID = "QHUB.QhubCtrl.2";
inline constexpr const char* kHubPropPageProgID = "QHUB.QhubPropPage.2";

// Property and method DISPIDs.
namespace hub_dispid {
inline constexpr platform::DISPID kPhoneLine = 1;
inline constexpr platform::DISPID kAction = 2;
inline constexpr platform::DISPID kRequest = 3;
inline constexpr platform::DISPID kRequestType = 4;
inline constexpr platform::DISPID kReply = 5;
inline constexpr platform::DISPID kRequestID = 6;
inline constexpr platform::DISPID kLogEventEnable = 7;
inline constexpr platform::DISPID kCurrentPresent = 8;
inline constexpr platform::DISPID kDTMFPresent = 9;
inline constexpr platform::DISPID kFlowError = 10;
inline constexpr platform::DISPID kHookOpen = 11;
inline constexpr platform::DISPID kRingBackPresent = 12;
inline constexpr platform::DISPID kRingPresent = 13;
inline constexpr platform::DISPID kSoundPresent = 14;
inline constexpr platform::DISPID kDialogicAPI = 15;
inline constexpr platform::DISPID kDOSError = 16;
inline constexpr platform::DISPID kEventCode = 17;
inline constexpr platform::DISPID kNrChannels = 18;
inline constexpr platform::DISPID kNrDigits = 19;
inline constexpr platform::DISPID kStatus = 20;
inline constexpr platform::DISPID kVOXBytes = 21;
inline constexpr platform::DISPID kQRvlxRequest = 22;
inline constexpr platform::DISPID kQRvlxAsyncRequest = 23;
inline constexpr platform::DISPID kQRvlxBroadcast = 24;
}  // namespace hub_dispid

// Events, in the order of the event interface.
inline constexpr platform::DISPID kHubEventLogTextOutput = 1;  // declared, never fired
inline constexpr platform::DISPID kHubEventRequestReceived = 2;
inline constexpr platform::DISPID kHubEventAsyncRequestReceived = 3;
inline constexpr platform::DISPID kHubEventReply = 4;

class CQhubCtrl : public platform::Control, public LineOwner {
 public:
  CQhubCtrl();
  ~CQhubCtrl() override;

  std::string ProgID() const override { return kHubProgID; }
  std::uint32_t PersistVersion() const override { return platform::MakeVersion(5, 2); }

  // LineOwner: the hub holds no line; it reports errors like a line control.
  platform::HWND Window() const override { return GetHwnd(); }
  int InstanceNumber() const override { return 0; }
  int LogLevel() const override { return 1; }
  bool HangupDefer() const override { return false; }
  bool OnHangupErr() const override { return false; }
  void RecordError(unsigned code, const std::string& text) override;
  void ShowErrorPopup(unsigned code, const std::string& text) override;
  void SetCallerData(const std::string&, const std::string&, const std::string&) override {}
  void FireIncomingCall() override {}
  void FireCallerHangUp() override {}
  void FireAudioOn() override {}
  void FireAudioOff() override {}
  void FireIncomingWink() override {}
  void FireBitTransition(long, long) override {}
  void FireTelephony(long, long, long, long) override {}
  void FireUserInputIndication(std::string&) override {}
  void FireNonStandardCommand(std::string&) override {}

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnTimer(platform::UINT_PTR id) override;
  void OnAmbientPropertyChange(platform::DISPID dispid) override;
  void OnAboutBox() override;
  std::string WindowClassName() const override { return "QhubCtrl"; }

 private:
  friend struct HubMail;     // messaging/hub/hub_mail.cpp
  friend struct HubActions;  // messaging/hub/hub_actions.cpp

  void AddProperties();
  void AddMethods();
  void AddEvents();
  void ResetState();
  void Start();
  // Raises the pending error as a dispatch exception (clears it first).
  void RaiseIfPending();
  void PerformAction(std::int16_t code);

  // Methods; each raises what it recorded as it ends.
  std::string QRvlxRequest(int phoneLine, const std::string& request, const std::string& requestType);
  std::int16_t QRvlxAsyncRequest(int phoneLine, const std::string& request, const std::string& requestType);
  void QRvlxBroadcast(const std::string& request, const std::string& requestType);
  // Their work (also the request actions'), which records errors but raises none.
  std::string RequestWork(int phoneLine, const std::string& request, const std::string& requestType);
  std::int16_t AsyncRequestWork(int phoneLine, const std::string& request, const std::string& requestType);

  bool started_ = false;
  platform::MailslotServer slot_;   // "\\.\mailslot\Quorvel\Async\QuorHub"
  platform::DescriptorWatch watch_;  // ticks the timer when a message waits
  bool errorPending_ = false;
  unsigned errorCode_ = 0;
  std::string errorText_;

  // Properties.
  std::int16_t phoneLine_ = 0;
  std::int16_t action_ = 0;
  std::string request_, requestType_, reply_;
  std::int16_t requestId_ = 0;
  bool logEventEnable_ = false;
  bool currentPresent_ = false, dtmfPresent_ = false, flowError_ = false, hookOpen_ = false;
  bool ringBackPresent_ = false, ringPresent_ = false, soundPresent_ = false;
  std::int16_t dialogicApi_ = 0, dosError_ = 0, eventCode_ = 0, nrChannels_ = 0, nrDigits_ = 0, status_ = 0;
  std::int32_t voxBytes_ = 0;
};

// Makes the hub's class available to containers (once per process).
void RegisterHubControl();

}  // namespace qrvlx
