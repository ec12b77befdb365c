// Calls into the installed IPLink layer, answering "not implemented" without one.
#include "dialogic/iplink_calls.h"

#include "dialogic/iplink_layer.h"

namespace dialogic {

namespace {

// Call forwards the arguments to one function of the installed layer and passes its return through
// unchanged. While the layer leaves that pointer null, it answers kIpLinkLayerMissing (120)
// without calling anything.
template <typename Fn, typename... Args>
int Call(Fn fn, Args... args) {
  return fn != nullptr ? fn(args...) : kIpLinkLayerMissing;
}

}  // namespace

// EnableCalls cannot go through Call because the layer reports failure as a non-zero return plus
// an out error. A failure with error 0 still maps to -1, so a failed enable never answers 0. A
// missing EnableCalls answers 120, and success answers 0.
int IpEnableCalls(int device) {
  const IpLinkLayer& ip = TheIpLinkLayer();
  if (ip.EnableCalls == nullptr) return kIpLinkLayerMissing;
  int error = 0;
  return ip.EnableCalls(device, &error) != 0 ? (error != 0 ? error : -1) : 0;
}
int IpDisableCalls(int device) { return Call(TheIpLinkLayer().DisableCalls, device); }
int IpMakeCall(int device, const char* address, long* outcome) {
  return Call(TheIpLinkLayer().MakeCall, device, address, outcome);
}
int IpAnswerCall(int device) { return Call(TheIpLinkLayer().AnswerCall, device); }
int IpRejectCall(int device, int cause) { return Call(TheIpLinkLayer().RejectCall, device, cause); }
int IpDropCall(int device, int cause) { return Call(TheIpLinkLayer().DropCall, device, cause); }
int IpReleaseCall(int device, int cause) { return Call(TheIpLinkLayer().ReleaseCall, device, cause); }
int IpListen(int device, long slot) { return Call(TheIpLinkLayer().Listen, device, slot); }
int IpUnlisten(int device) { return Call(TheIpLinkLayer().Unlisten, device); }
int IpSendUserData(int device, const char* text) { return Call(TheIpLinkLayer().SendUserData, device, text); }
int IpSendUserCommand(int device, const char* text) { return Call(TheIpLinkLayer().SendUserCommand, device, text); }
// The size is narrowed to the layer's unsigned long. The caller must leave room for a terminator
// itself: the event handler, for example, passes 255 for a 256-byte buffer.
int IpGetUserData(int device, char* buffer, std::size_t size) {
  return Call(TheIpLinkLayer().GetUserData, device, buffer, static_cast<unsigned long>(size));
}
int IpGetUserCommand(int device, char* buffer, std::size_t size) {
  return Call(TheIpLinkLayer().GetUserCommand, device, buffer, static_cast<unsigned long>(size));
}
int IpGetParameter(int device, int id, void* buffer, std::size_t size) {
  return Call(TheIpLinkLayer().GetParameter, device, id, buffer, static_cast<unsigned long>(size));
}
int IpSetParameter(int device, int id, const void* value, std::size_t size) {
  return Call(TheIpLinkLayer().SetParameter, device, id, value, static_cast<unsigned long>(size));
}

}  // namespace dialogic
