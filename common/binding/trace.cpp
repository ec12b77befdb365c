// Call texts and the trace lines of the binding layer: entry, result and failure lines.
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "common/binding/binding_internal.h"

namespace dialapi {
namespace {

// Builds the call texts and the entry, result and failure lines that the binding layer traces.
// Text appends one formatted argument per call, showing a pointer's address and, once Readable
// confirms the memory can be read, the value behind it. The suffix helpers add the runtime's own
// error detail to failure lines. Every lookup here goes through Peek, so tracing never binds a
// library.
constexpr std::size_t kMaxLine = 255;

// Text longer than 254 characters is cut to 254 before the newline is added, so a sink receives at
// most 255.
void Line(void (*sink)(const char*), std::string text) {
  if (text.size() > kMaxLine - 1) text.resize(kMaxLine - 1);
  text += '\n';
  sink(text.c_str());
}

std::string Address(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  return buf;
}

// The runtime's name of a device, without tracing.
std::string DeviceName(long dev) {
  auto namep = reinterpret_cast<char* (*)(int)>(Peek(Family::kSrl, "ATDV_NAMEP"));
  if (namep == nullptr) return "?";
  const char* name = namep(static_cast<int>(dev));
  if (name == nullptr) return "?";
  // A device whose name equals "Invalid Device" is looked up again through its Global Call network
  // handle; if that fails, the original name is returned.
  if (std::strcmp(name, "Invalid Device") == 0) {
    // A Global Call line device names its network device.
    auto network = reinterpret_cast<int (*)(LINEDEV, int*)>(Peek(Family::kGc, "gc_GetNetworkH"));
    int net = 0;
    if (network != nullptr && network(dev, &net) == 0) {
      const char* n = namep(net);
      if (n != nullptr) return n;
    }
  }
  return name;
}

// " ATDV_LASTERR(dev)=code text" when the device has an error; read without tracing.
std::string DeviceErrorSuffix(long dev) {
  auto lasterr = reinterpret_cast<long (*)(int)>(Peek(Family::kSrl, "ATDV_LASTERR"));
  auto errmsg = reinterpret_cast<char* (*)(int)>(Peek(Family::kSrl, "ATDV_ERRMSGP"));
  if (lasterr == nullptr || errmsg == nullptr) return {};
  long code = lasterr(static_cast<int>(dev));
  // A device with no recorded error adds nothing to the line.
  if (code == 0) return {};
  const char* msg = errmsg(static_cast<int>(dev));
  char buf[200];
  std::snprintf(buf, sizeof buf, " ATDV_LASTERR(%ld)=%ld %s", dev, code, msg != nullptr ? msg : "");
  return buf;
}

// ", cc_CauseValue(linedev)=cause, text": the cause of the line device's last failure.
std::string IsdnCauseSuffix(LINEDEV linedev) {
  auto cause_value = reinterpret_cast<int (*)(LINEDEV)>(Peek(Family::kPri, "cc_CauseValue"));
  auto result_msg = reinterpret_cast<int (*)(LINEDEV, int, char**)>(Peek(Family::kPri, "cc_ResultMsg"));
  if (cause_value == nullptr) return {};
  int cause = cause_value(linedev);
  char* msg = nullptr;
  // The message is dropped when cc_ResultMsg is missing or fails, leaving just the cause number.
  if (result_msg == nullptr || result_msg(linedev, cause, &msg) != 0) msg = nullptr;
  char buf[200];
  std::snprintf(buf, sizeof buf, ", cc_CauseValue(%ld)=%d, %s", static_cast<long>(linedev), cause,
                msg != nullptr ? msg : "");
  return buf;
}

// The cause on the line device that carries the call, or why there is none.
std::string IsdnCallCauseSuffix(CRN crn) {
  auto crn_to_linedev = reinterpret_cast<int (*)(CRN, LINEDEV*)>(Peek(Family::kPri, "cc_CRN2LineDev"));
  if (crn_to_linedev == nullptr) return {};
  LINEDEV linedev = 0;
  // A negative result means the call number maps to no line device, and that result is shown in
  // place of a cause.
  if (int result = crn_to_linedev(crn, &linedev); result < 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " cc_CRN2LineDev(%ld)=%d", static_cast<long>(crn), result);
    return buf;
  }
  return IsdnCauseSuffix(linedev);
}

// The Global Call library's own account of its last failure on this thread.
std::string GlobalCallErrorSuffix() {
  auto error_value = reinterpret_cast<int (*)(int*, int*, long*)>(Peek(Family::kGc, "gc_ErrorValue"));
  auto result_msg = reinterpret_cast<int (*)(int, long, char**)>(Peek(Family::kGc, "gc_ResultMsg"));
  int gen_error = 0;
  int lib = 0;
  long loc_error = 0;
  // When the library cannot report its own error, that fact is shown instead.
  if (error_value == nullptr || error_value(&gen_error, &lib, &loc_error) != 0) return ", No ErrorValue";
  char* msg = nullptr;
  if (result_msg == nullptr || result_msg(lib, loc_error, &msg) != 0) msg = nullptr;
  char buf[200];
  std::snprintf(buf, sizeof buf, ", lib %d gen_error 0x%x loc_error 0x%lx, %s", lib, static_cast<unsigned>(gen_error),
                static_cast<unsigned long>(loc_error), msg != nullptr ? msg : "");
  return buf;
}

}  // namespace

bool Readable(const void* p, std::size_t n) {
  if (p == nullptr) return false;
  // Reading our own memory through the kernel fails cleanly where a plain read would fault.
  char buf[256];
  auto addr = reinterpret_cast<std::uintptr_t>(p);
  // Copies up to 256 bytes at a time into buf, and any short or failed copy means the range is not
  // wholly readable. For example, n = 300 checks 256 bytes and then 44, while n = 0 returns true
  // for any non-null pointer.
  while (n > 0) {
    std::size_t chunk = std::min(n, sizeof buf);
    iovec local{buf, chunk};
    iovec remote{reinterpret_cast<void*>(addr), chunk};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(chunk)) return false;
    addr += chunk;
    n -= chunk;
  }
  return true;
}

Text& Text::Dev(long dev) {
  Sep();
  // Other devices appear as the number followed by the runtime's name in brackets.
  if (dev == EV_ANYDEV) {
    s_ += "EV_ANYDEV";
  } else {
    s_ += std::to_string(dev) + "[" + DeviceName(dev) + "]";
  }
  return *this;
}

Text& Text::Mode(unsigned long mode) {
  Sep();
  s_ += (mode & EV_ASYNC) ? "EV_ASYNC" : "EV_SYNC";
  // Bits other than EV_ASYNC follow in hex after a bar, so unexpected mode bits stay visible.
  if (unsigned long rest = mode & ~static_cast<unsigned long>(EV_ASYNC)) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "|0x%lx", rest);
    s_ += buf;
  }
  return *this;
}

Text& Text::Int(long v) {
  Sep();
  s_ += std::to_string(v);
  return *this;
}

Text& Text::Hex(unsigned long v) {
  Sep();
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%lx", v);
  s_ += buf;
  return *this;
}

Text& Text::Str(const char* p) {
  Sep();
  if (p == nullptr) {
    s_ += "NULL";
    return *this;
  }
  s_ += Address(p);
  std::string text;
  // If the first 128 bytes are not all readable, as for a short string near the end of a readable
  // region, each byte is checked before it is read.
  bool whole = Readable(p, 128);  // one check for the usual case
  // At most 128 characters are shown, and a string with no NUL in that span is cut without a mark.
  // An unreadable byte before the NUL replaces the whole value with <BadPtr>.
  for (std::size_t i = 0; i < 128; ++i) {
    if (!whole && !Readable(p + i, 1)) {
      s_ += "[<BadPtr>]";
      return *this;
    }
    if (p[i] == '\0') break;
    text += p[i];
  }
  s_ += "[\"" + text + "\"]";
  return *this;
}

Text& Text::IntPtr(const int* p) {
  Sep();
  if (p == nullptr) s_ += "NULL";
  else if (!Readable(p, sizeof *p)) s_ += Address(p) + "[BadPointer]";
  else s_ += Address(p) + "[" + std::to_string(*p) + "]";
  return *this;
}

Text& Text::Cell16(const std::uint16_t* p) {
  Sep();
  if (p == nullptr) s_ += "NULL";
  else if (!Readable(p, sizeof *p)) s_ += Address(p) + "[BadPointer]";
  else s_ += Address(p) + "[" + std::to_string(*p) + "]";
  return *this;
}

Text& Text::LongPtr(const long* p) {
  Sep();
  if (p == nullptr) s_ += "NULL";
  else if (!Readable(p, sizeof *p)) s_ += Address(p) + "[BadPointer]";
  else s_ += Address(p) + "[" + std::to_string(*p) + "]";
  return *this;
}

Text& Text::Ptr(const void* p) {
  Sep();
  // Only the first byte is checked, because the size of the pointee is unknown.
  if (p == nullptr) s_ += "NULL";
  else if (!Readable(p, 1)) s_ += Address(p) + "[BadPointer]";
  else s_ += Address(p);
  return *this;
}

Text& Text::Raw(const std::string& s) {
  Sep();
  s_ += s;
  return *this;
}

void LogMissing(const std::string& call_text, bool library) {
  // library is true when the family's file loaded but lacks the function, and false when no file
  // of the family loaded.
  Line(ToMain, "@X " + call_text + (library ? " : This function was not found in the Dialogic DLL"
                                            : " : Dialogic DLL containing this function not found"));
}

void LogEntry(Group group, const std::string& call_text) {
  // Quiet calls go to the secondary sink and all others to the main one; LogResult routes the same
  // way.
  Line(group == Group::kQuiet ? ToSecondary : ToMain, "@O " + call_text + " ON ENTRY");
}

void LogResult(Group group, const std::string& call_text, const std::string& result, bool failed, long dev) {
  std::string line = (failed ? "@X " : "@D ") + call_text + "=" + result;
  if (failed) {
    // Error detail is added only to failed lines. The device and ISDN-line suffixes skip
    // EV_ANYDEV, while the ISDN-call group reads dev as a call number.
    if (group == Group::kDevice && dev != EV_ANYDEV) line += DeviceErrorSuffix(dev);
    if (group == Group::kIsdnCall) line += IsdnCallCauseSuffix(dev);
    if (group == Group::kIsdnLine && dev != EV_ANYDEV) line += IsdnCauseSuffix(dev);
    if (group == Group::kGlobalCall) line += GlobalCallErrorSuffix();
  }
  Line(group == Group::kQuiet ? ToSecondary : ToMain, line);
}

}  // namespace dialapi
