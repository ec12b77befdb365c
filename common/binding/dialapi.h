// The Dialogic runtime binding layer (DialAPI).
//
// Every runtime function the system uses is reached through a wrapper of the same name
// and signature (declared by the runtime's own headers, included here). On its first
// call a wrapper loads its family's library from the runtime directory
// (QRVLX_RUNTIME_DIR, default: the private folder of the installed libraries,
// runtime_files.h) by the Linux form of the family's file name ("LIBDXXMT.DLL" ->
// libdxxmt.so), resolves the family's functions by name and calls the runtime. With no
// library, or without that function, the call fails (-1, null, or 0 for the DM3
// booleans) with one "@X" log line and the last error 120. Calls are traced to the log
// as the trace byte says.
#pragma once

#include <cstdint>

#include "dtilib.h"
#include "dxxxlib.h"
#include "faxlib.h"
#include "gclib.h"
#include "isdnlib.h"
#include "mntlib.h"
#include "srllib.h"

// Bits of the trace byte.
inline constexpr std::uint8_t kDialTraceResults = 0x01;  // log every result
inline constexpr std::uint8_t kDialTraceEntry = 0x02;    // log every call on entry
inline constexpr std::uint8_t kDialTraceDumps = 0x04;    // dump the structures passed
inline constexpr std::uint8_t kDialTraceQuiet = 0x08;    // quiet calls to the debug output
inline constexpr std::uint8_t kDialTraceEvents = 0x10;   // describe every event fetched
inline constexpr std::uint8_t kDialTraceAll = 0x1F;

// The process-wide trace byte: set it whole (returns the previous value), read it, or
// set or clear single bits.
std::uint8_t DialAPISetTraceFlags(std::uint8_t flags);
std::uint8_t DialAPIGetTraceFlags();
void DialAPISetTraceBits(std::uint8_t bits);
void DialAPIClearTraceBits(std::uint8_t bits);

// The sinks: the main one (the log), the secondary one (the debug output), and the
// switch of the main sink's line prefix (returns its previous setting).
using DialAPISink = void (*)(const char* text);
using DialAPIPrefixSwitch = bool (*)(bool on);
void DialAPISetSinks(DialAPISink main, DialAPISink secondary, DialAPIPrefixSwitch prefix);

// Set when a family loaded its 4.1-version file name.
bool DialAPIOldVersion();
