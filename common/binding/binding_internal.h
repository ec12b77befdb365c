// Inside the binding layer: families and their entries, call texts, the common path of
// every wrapper (bind, trace, call, log the result).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/binding/dialapi.h"

namespace dialapi {

enum class Family { kDti, kVoice, kFax, kSrl, kPri, kDm3, kGc, kCount };

// kDm3Bool: a DM3 call that answers 1 or 0; traced as "plain", its result written
// "=%d[True]" or "=%d[False]", and 0 is its failure.
enum class Group { kDevice, kPlain, kQuiet, kIsdnCall, kIsdnLine, kGlobalCall, kSilent, kDm3Bool };

// The address of a runtime function; null when its library or the function is missing.
// `library` tells which of the two.
struct Resolved {
  void* fn = nullptr;
  bool library = false;
};

// Binds the family if needed and returns the function's address.
Resolved Resolve(Family family, const char* name);
// The same without binding (for texts built while a call is traced); null when unbound.
void* Peek(Family family, const char* name);

// The sinks and the trace byte.
std::uint8_t Flags();
void ToMain(const char* text);
void ToSecondary(const char* text);
bool SetPrefix(bool on);
void EnsureSetup();

// Builds a call text such as dx_play(3[dxxxB1C1], 0x..., 0x..., EV_ASYNC).
class Text {
 public:
  explicit Text(const char* name) : s_(name) { s_ += '('; }
  Text& Dev(long dev);
  Text& Mode(unsigned long mode);
  Text& Int(long v);
  Text& Hex(unsigned long v);
  Text& Str(const char* p);
  Text& IntPtr(const int* p);
  Text& Cell16(const std::uint16_t* p);  // a voice or board parameter's 16-bit cell
  Text& LongPtr(const long* p);
  Text& Ptr(const void* p);  // a structure: its address, and a dump with bit 0x04
  Text& Raw(const std::string& s);
  std::string Done() const { return s_ + ')'; }

 private:
  void Sep() {
    if (s_.back() != '(') s_ += ", ";
  }
  std::string s_;
};

// Structure dumps (bit 0x04), written as "@S" lines.
void DumpIott(const DX_IOTT* p);
void DumpTpt(const DV_TPT* p);
void DumpXpb(const DX_XPB* p);
void DumpCap(const DX_CAP* p);
void DumpSvcb(const DX_SVCB* p, int count);
void DumpDigit(const DV_DIGIT* p);
void DumpTngen(const TN_GEN* p);
void DumpDevinfo(const CT_DEVINFO* p);
void DumpTsinfo(const SC_TSINFO* p);
void DumpMakeCall(const MAKECALL_BLK* p);
void DumpParm(const CC_PARM* p);

// Whether n bytes at p can be read.
bool Readable(const void* p, std::size_t n);

// Describes the current event (bit 0x10), from inside sr_getevttype.
void DescribeEvent(long type);

// The call path shared by every wrapper. `text` builds the call text, `dump` writes the
// structure dumps, `call` calls the runtime through the function pointer it is given.
template <typename Fn, typename Text_, typename Dump_, typename Call_>
auto Invoke(Family family, const char* name, Group group, long dev,
            std::invoke_result_t<Call_, Fn> fail, Text_ text, Dump_ dump, Call_ call)
    -> std::invoke_result_t<Call_, Fn>;

void LogMissing(const std::string& call_text, bool library);
void LogResult(Group group, const std::string& call_text, const std::string& result, bool failed, long dev);
void LogEntry(Group group, const std::string& call_text);
void SetLastErrorNotImplemented();
int SaveLastError();
void RestoreLastError(int code);

template <typename R>
std::string ResultText(R r) {
  if constexpr (std::is_pointer_v<R>) {
    if (r == nullptr) return "NULL";
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(r)));
    return buf;
  } else {
    return std::to_string(static_cast<long long>(r));
  }
}

template <typename R>
bool Failed(R r) {
  if constexpr (std::is_pointer_v<R>) return r == nullptr;
  else return static_cast<long long>(r) < 0;
}

template <typename R>
bool Failed(Group group, R r) {
  if constexpr (!std::is_pointer_v<R>) {
    if (group == Group::kDm3Bool) return r == 0;
  }
  return Failed(r);
}

template <typename R>
std::string ResultText(Group group, R r) {
  if constexpr (!std::is_pointer_v<R>) {
    if (group == Group::kDm3Bool) return ResultText(r) + (r != 0 ? "[True]" : "[False]");
  }
  return ResultText(r);
}

template <typename Fn, typename Text_, typename Dump_, typename Call_>
auto Invoke(Family family, const char* name, Group group, long dev,
            std::invoke_result_t<Call_, Fn> fail, Text_ text, Dump_ dump, Call_ call)
    -> std::invoke_result_t<Call_, Fn> {
  Resolved r = Resolve(family, name);
  if (r.fn == nullptr) {
    LogMissing(text(), r.library);
    SetLastErrorNotImplemented();
    return fail;
  }
  std::uint8_t flags = Flags();
  // The call text describes the arguments as the runtime gets them: built after the
  // call it would name a closed device "Invalid Device". Quiet calls (the file layer,
  // the event fetches) build it only when their lines can be written at all.
  const bool traced = group != Group::kSilent && (group != Group::kQuiet || (flags & kDialTraceQuiet));
  const std::string call_text = traced ? text() : std::string();
  if (traced && (flags & kDialTraceEntry)) LogEntry(group, call_text);
  auto result = call(reinterpret_cast<Fn>(r.fn));
  int saved = SaveLastError();
  flags = Flags();
  bool failed = Failed(group, result);
  bool write = false;
  switch (group) {
    case Group::kSilent: break;
    case Group::kQuiet: write = traced && (flags & kDialTraceQuiet) && ((flags & kDialTraceResults) || failed); break;
    default: write = (flags & kDialTraceResults) || failed; break;
  }
  if (write) LogResult(group, call_text, ResultText(group, result), failed, dev);
  if ((flags & kDialTraceDumps) && group != Group::kSilent && group != Group::kQuiet) dump();
  RestoreLastError(saved);
  return result;
}

inline void NoDump() {}

}  // namespace dialapi
