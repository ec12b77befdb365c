// The interface of the test server's object.
#pragma once

#include "platform/com/unknown.h"

// {6C0A3E52-91B4-4D0F-8A7E-2F5B1C9D3E41}
inline constexpr platform::CLSID CLSID_TestCounter{
    0x6C0A3E52, 0x91B4, 0x4D0F, {0x8A, 0x7E, 0x2F, 0x5B, 0x1C, 0x9D, 0x3E, 0x41}};
// {6C0A3E53-91B4-4D0F-8A7E-2F5B1C9D3E41}
inline constexpr platform::IID IID_ICounter{
    0x6C0A3E53, 0x91B4, 0x4D0F, {0x8A, 0x7E, 0x2F, 0x5B, 0x1C, 0x9D, 0x3E, 0x41}};

class ICounter : public platform::IUnknown {
 public:
  virtual long Increment() = 0;
  // Objects of the server alive right now (all instances).
  virtual long LiveObjects() = 0;

 protected:
  ~ICounter() override = default;
};
