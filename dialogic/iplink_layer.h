// The calls the Dialogic back end makes into the IPLink VoIP layer.
//
// The VoIP layer installs its functions here when it starts; until it does, an IPLink
// line cannot be opened (ip_Open fails) and the IPLink operations report that.
// Device handles are non-zero; every other function returns 0 for success or a
// system error number.
#pragma once

namespace dialogic {

// Called by the VoIP layer for each device event (call offered, disconnect, user input,
// connected, ...), on the device's own thread.
using IpLinkEventFn = void (*)(int device, int event, long reason);

struct IpLinkLayer {
  // Opens the named device with the back end's event handler; 0 and *error on failure.
  int (*Open)(const char* name, int* error) = nullptr;
  int (*Close)(int device) = nullptr;
  int (*GetXmitTimeslot)(int device, long* slot, int* error) = nullptr;
  int (*EnableCalls)(int device, int* error) = nullptr;
  int (*DropCall)(int device, int cause) = nullptr;
  int (*DisableCalls)(int device) = nullptr;
  // Places a call to an address; the layer writes *outcome (256 connected, 512
  // cleared, -1 failed) before the call's event completes the operation.
  int (*MakeCall)(int device, const char* address, long* outcome) = nullptr;
  int (*AnswerCall)(int device) = nullptr;
  int (*RejectCall)(int device, int cause) = nullptr;
  int (*ReleaseCall)(int device, int cause) = nullptr;
  int (*Listen)(int device, long slot) = nullptr;
  int (*Unlisten)(int device) = nullptr;
  int (*SendUserData)(int device, const char* text) = nullptr;
  int (*SendUserCommand)(int device, const char* text) = nullptr;
  int (*GetUserData)(int device, char* buffer, unsigned long size) = nullptr;
  int (*GetUserCommand)(int device, char* buffer, unsigned long size) = nullptr;
  int (*GetParameter)(int device, int id, void* buffer, unsigned long size) = nullptr;
  int (*SetParameter)(int device, int id, const void* value, unsigned long size) = nullptr;
};

// The error every call answers while no layer is installed.
inline constexpr int kIpLinkLayerMissing = 120;

// The installed layer (all null until the VoIP layer sets it).
const IpLinkLayer& TheIpLinkLayer();
void SetIpLinkLayer(const IpLinkLayer& layer);

// The handler the layer calls for every event of an IPLink device.
void IPLinkEventHandler(int device, int event, long reason);

}  // namespace dialogic
