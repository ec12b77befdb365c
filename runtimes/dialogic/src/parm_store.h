// Device parameters of the simulated boards: where each device keeps them, how wide a
// value each family moves, and the far end's reading of them.
//
// Voice and board parameters (dx_setparm, dx_getparm) travel in a 16-bit cell: the
// caller's cell may be no wider, so reading or writing more would touch memory that is
// not the caller's. T1/E1 and ISDN parameters (dt_, cc_) travel as 32-bit values. Every
// store keeps a long per parameter number; a family reduces the value to its width on
// the way in and out.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {

using ParamStore = std::map<unsigned long, long>;

// The store of an open device: its board's, its channel's voice part, or its time
// slot (the line part of a channel without voice).
ParamStore& ParamsOf(Device& d);

// The store of a named device (dxxxB1, dtiB1, dxxxB1C1, dtiB1T1), null when no such
// device exists.
ParamStore* ParamsOfName(Runtime& rt, const std::string& name);

// A parameter's value; one never set reads as the runtime's default (one ring for
// DXCH_RINGCNT, else 0).
long ParamValue(const ParamStore& store, unsigned long parm);

// The values moved through a caller's cell.
inline long FromCell16(const void* cell) { return *static_cast<const std::uint16_t*>(cell); }
inline void ToCell16(void* cell, long value) { *static_cast<std::uint16_t*>(cell) = static_cast<std::uint16_t>(value); }
inline long FromCell32(const void* cell) { return *static_cast<const std::int32_t*>(cell); }
inline void ToCell32(void* cell, long value) { *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(value); }

// The far end's "PARM <device> <n>": "OK <value>" or "ERR ...". The number may be
// decimal or 0x hexadecimal.
std::string ParmReply(Runtime& rt, const std::string& device, const std::string& number);

}  // namespace dlgsim
