// The back end's calls into the installed IPLink layer: each returns 0 or a system
// error number, and 120 (not implemented) while no layer, or a layer without that
// call, is installed.
#pragma once

#include <cstddef>

namespace dialogic {

int IpEnableCalls(int device);
int IpDisableCalls(int device);
int IpMakeCall(int device, const char* address, long* outcome);
int IpAnswerCall(int device);
int IpRejectCall(int device, int cause);
int IpDropCall(int device, int cause);
int IpReleaseCall(int device, int cause);
int IpListen(int device, long slot);
int IpUnlisten(int device);
int IpSendUserData(int device, const char* text);
int IpSendUserCommand(int device, const char* text);
int IpGetUserData(int device, char* buffer, std::size_t size);
int IpGetUserCommand(int device, char* buffer, std::size_t size);
int IpGetParameter(int device, int id, void* buffer, std::size_t size);
int IpSetParameter(int device, int id, const void* value, std::size_t size);

}  // namespace dialogic
