// LineCallBack: TAPI's messages for the open line, and their log line.
#pragma once

#include <cstdint>
#include <string>

#include "tapi/tapi_api.h"

namespace qrvlx::tapi {

void LineCallBack(std::uint32_t hDevice, std::uint32_t dwMsg, std::uintptr_t dwCallbackInstance,
                  std::uintptr_t dwParam1, std::uintptr_t dwParam2, std::uintptr_t dwParam3);

// The log line of one message, without its line end.
std::string MessageLogLine(std::uint32_t hDevice, std::uint32_t dwMsg, std::uintptr_t instance,
                           std::uintptr_t param1, std::uintptr_t param2, std::uintptr_t param3);

}  // namespace qrvlx::tapi
