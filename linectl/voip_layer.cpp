// The Dialogic back end's IPLink calls over the VoIP layer's ip_ functions: each
// answers 0 or the layer's last error.
#include "linectl/voip_layer.h"

#include "common/log.h"
#include "config/board_scan.h"
#include "dialogic/iplink_layer.h"
#include "platform/kernel/last_error.h"
#include "voip/ip_api.h"

namespace qrvlx {

namespace {

// This must run right after the ip_ call it checks, before any other call can overwrite the
// thread's last error. Success becomes 0, and failure becomes that error code.
int Result(bool ok) { return ok ? 0 : static_cast<int>(platform::GetLastError()); }

// The name argument is ignored. Unlike the other wrappers, this one returns the device handle,
// where 0 means failure. The error code is written only when a pointer is given.
int Open(const char*, int* error) {
  const int handle = voip::ip_Open(true, dialogic::IPLinkEventHandler);
  if (handle == 0 && error != nullptr) *error = static_cast<int>(platform::GetLastError());
  return handle;
}
int Close(int device) { return Result(voip::ip_Close(device)); }
// This wrapper returns the status and also copies it to *error when one is given. EnableCalls does
// the same.
int GetXmitTimeslot(int device, long* slot, int* error) {
  const int e = Result(voip::ip_GetXmitTimeslot(device, slot));
  if (error != nullptr) *error = e;
  return e;
}
int EnableCalls(int device, int* error) {
  const int e = Result(voip::ip_EnableCalls(device));
  if (error != nullptr) *error = e;
  return e;
}
int DropCall(int device, int cause) { return Result(voip::ip_DropCall(device, cause)); }
int DisableCalls(int device) { return Result(voip::ip_DisableCalls(device)); }
int MakeCall(int device, const char* address, long* outcome) {
  return Result(voip::ip_MakeCall(device, address, outcome));
}
int AnswerCall(int device) { return Result(voip::ip_AnswerCall(device)); }
int RejectCall(int device, int cause) { return Result(voip::ip_RejectCall(device, cause)); }
int ReleaseCall(int device, int cause) { return Result(voip::ip_ReleaseCall(device, cause)); }
int Listen(int device, long slot) { return Result(voip::ip_Listen(device, slot)); }
int Unlisten(int device) { return Result(voip::ip_Unlisten(device)); }
int SendUserData(int device, const char* text) { return Result(voip::ip_SendUserData(device, text)); }
int SendUserCommand(int device, const char* text) { return Result(voip::ip_SendUserCommand(device, text)); }
int GetUserData(int device, char* buffer, unsigned long size) {
  return Result(voip::ip_GetUserData(device, buffer, size));
}
int GetUserCommand(int device, char* buffer, unsigned long size) {
  return Result(voip::ip_GetUserCommand(device, buffer, size));
}
int GetParameter(int device, int id, void* buffer, unsigned long size) {
  return Result(voip::ip_GetParameter(device, id, buffer, size));
}
int SetParameter(int device, int id, const void* value, unsigned long size) {
  return Result(voip::ip_SetParameter(device, id, value, size));
}

}  // namespace

// Log output is routed to LogPuts before the level is raised and before the layer is installed, so
// everything the layer logs from then on goes to the program's log.
void InstallVoipLayer(bool detailed) {
  voip::ip_SetLogPfn(&LogPuts);
  // Without the detailed flag, the layer's own log level is left as it is.
  if (detailed) voip::ip_SetLog(2);
  // Every call of the table is filled from this file's wrappers before the table is handed to the
  // back end.
  dialogic::IpLinkLayer layer;
  layer.Open = Open;
  layer.Close = Close;
  layer.GetXmitTimeslot = GetXmitTimeslot;
  layer.EnableCalls = EnableCalls;
  layer.DropCall = DropCall;
  layer.DisableCalls = DisableCalls;
  layer.MakeCall = MakeCall;
  layer.AnswerCall = AnswerCall;
  layer.RejectCall = RejectCall;
  layer.ReleaseCall = ReleaseCall;
  layer.Listen = Listen;
  layer.Unlisten = Unlisten;
  layer.SendUserData = SendUserData;
  layer.SendUserCommand = SendUserCommand;
  layer.GetUserData = GetUserData;
  layer.GetUserCommand = GetUserCommand;
  layer.GetParameter = GetParameter;
  layer.SetParameter = SetParameter;
  dialogic::SetIpLinkLayer(layer);
  // The board scan counts IPLink resources by calling the VoIP function directly, without a
  // wrapper.
  config::SetIPLinkResourceCounter(&voip::ip_GetNumberOfResources);
}

}  // namespace qrvlx
