// Conversion of the voice methods' optional arguments, and the byte rates of the
// file types.
#include "linectl/voice_args.h"

#include "channels/line_owner.h"
#include "common/log.h"

namespace qrvlx::voice {

using platform::Variant;
using platform::VARTYPE;

namespace {

// One row of the rate table: a file type code and its bytes per second. The play actions multiply
// SkipSecs by this rate to get a byte offset into the file.
struct ByteRate {
  int fileType;
  long bytesPerSecond;
};
// Every type not listed reads 3000 bytes per second (type 0 and unknown codes).
constexpr ByteRate kByteRates[] = {
    {1, 4000},  {17, 4000},  {2, 6000},  {4, 6000},  {8, 6000},   {12, 6000},  {3, 8000},  {5, 8000},
    {9, 8000},  {13, 8000},  {6, 11000}, {10, 11000}, {14, 11000}, {7, 22000}, {11, 22000}, {15, 22000},
};
constexpr long kDefaultByteRate = 3000;

// Clears the by-reference flag so a by-reference argument compares as its base type. For example,
// VT_I4 | VT_BYREF reads as VT_I4, which is why the conversions accept integers passed either way.
VARTYPE BaseType(const Variant& v) { return static_cast<VARTYPE>(v.vt() & ~platform::VT_BYREF); }

bool IsInteger(const Variant& v) {
  const VARTYPE t = BaseType(v);
  return t == platform::VT_I2 || t == platform::VT_I4;
}

// A failed conversion gives 0 instead of an error. The callers only get here after IsInteger has
// accepted the type.
long IntegerOf(const Variant& v) {
  auto n = v.ToLong();
  return n ? *n : 0;
}

}  // namespace

// Linear scan of the table. Type 5 finds {5, 8000}, so SkipSecs 2 becomes 16000 bytes. Type 0 and
// codes such as 99 match no row and get 3000.
long BytesPerSecond(int fileType) {
  for (const ByteRate& r : kByteRates)
    if (r.fileType == fileType) return r.bytesPerSecond;
  return kDefaultByteRate;
}

// An omitted argument and an explicit Null both take the default, so passing Null behaves like
// leaving the argument out.
bool IsDefaulted(const Variant& value) { return value.IsOmitted() || value.IsNull(); }

// The result starts at selection kStopAll with empty text, and both the defaulted and the
// wrong-type paths return it as is. Any string, even an empty one, switches to kStopListed.
StopTones ConvertStopTones(LineOwner* control, const Variant& value, bool log) {
  StopTones out;
  if (IsDefaulted(value)) {
    if (log) LogPuts("@M     StopTones  :DEFAULT=ALL\n");
    return out;
  }
  if (BaseType(value) == platform::VT_BSTR) {
    out.selection = kStopListed;
    out.text = value.ToString().value_or(std::string());
    if (log) LogPrintf("@M     StopTones  :\"%s\"\n", out.text.c_str());
    return out;
  }
  if (log) LogPuts("@M     StopTones  :INVALID StopTones\n");
  // The error is only recorded, not thrown, so the later arguments are still converted and logged
  // before the caller raises it.
  ReportError(control, kErrArgType, "You must use a STRING Data Type when specifying StopTones.");
  return out;
}

// The value is not range-checked: a negative integer is passed on unchanged as the byte offset.
long ConvertOffset(LineOwner* control, const Variant& value, bool log) {
  long offset = 0;
  if (!IsDefaulted(value)) {
    if (IsInteger(value)) {
      offset = IntegerOf(value);
    } else {
      ReportError(control, kErrArgType, "You must use a numeric Data Type when specifying Offset (%d).",
                  static_cast<int>(value.vt()));
    }
  }
  if (log) LogPrintf("@M        Offset  :%d\n", static_cast<int>(offset));
  return offset;
}

// An integer is kept as given (0 new file, -1 end of file, n seconds). A boolean maps True to -1,
// so Append:=True appends at the end, and False to 0, a new file.
long ConvertAppend(LineOwner* control, const Variant& value, bool log) {
  long append = 0;
  if (!IsDefaulted(value)) {
    if (IsInteger(value)) {
      append = IntegerOf(value);
    } else if (BaseType(value) == platform::VT_BOOL) {
      append = value.ToBool().value_or(false) ? -1 : 0;
    } else {
      ReportError(control, kErrArgType, "You must use a numeric Data Type when specifying Append (%d).",
                  static_cast<int>(value.vt()));
    }
  }
  if (log) LogPrintf("@M     Append     :%d\n", static_cast<int>(append));
  return append;
}

// A wrong type records 20022 and still returns the default of 3 seconds, so the call that follows
// sees a usable value.
int ConvertMaxSilence(LineOwner* control, const Variant& value, bool log) {
  if (IsDefaulted(value)) {
    if (log) LogPrintf("@M     MaxSilence  :DEFAULT=%d\n", kDefaultMaxSilence);
    return kDefaultMaxSilence;
  }
  if (!IsInteger(value)) {
    if (log) LogPuts("@M     MaxSilence  :INVALID MaxSilence\n");
    ReportError(control, kErrArgType, "You must use a INTEGER Data Type when specifying MaxSilence.");
    return kDefaultMaxSilence;
  }
  const int silence = static_cast<int>(IntegerOf(value));
  if (log) LogPrintf("@M     MaxSilence  :%d\n", silence);
  return silence;
}

// The fallback uses the already converted maxSilence, so ConvertMaxSilence must run first. With
// maxDigits 4 and MaxSilence left out, MaxSecs defaults to 4 x 3 = 12 seconds.
int ConvertMaxSecs(LineOwner* control, const Variant& value, int maxDigits, int maxSilence, bool log) {
  const int fallback = maxDigits * maxSilence;
  if (IsDefaulted(value)) {
    if (log) LogPrintf("@M     MaxSecs     :DEFAULT=%d\n", fallback);
    return fallback;
  }
  if (!IsInteger(value)) {
    if (log) LogPuts("@M     MaxSecs     :INVALID MaxSecs\n");
    ReportError(control, kErrArgType, "You must use a INTEGER Data Type when specifying MaxSecs.");
    return fallback;
  }
  // Zero and negative values are not checked here; they go to the action as given.
  const int secs = static_cast<int>(IntegerOf(value));
  if (log) LogPrintf("@M     MaxSecs     :%d\n", secs);
  return secs;
}

// Both the default and a wrong-typed value give an empty string, which means no terminating tones.
std::string ConvertTermTones(LineOwner* control, const Variant& value, bool log) {
  if (IsDefaulted(value)) {
    if (log) LogPuts("@M     TermTones   :DEFAULT=None\n");
    return {};
  }
  if (BaseType(value) != platform::VT_BSTR) {
    if (log) LogPuts("@M     TermTones   :INVALID TermTones\n");
    ReportError(control, kErrArgType, "You must use a STRING Data Type when specifying TermTones.");
    return {};
  }
  std::string tones = value.ToString().value_or(std::string());
  if (log) LogPrintf("@M     TermTones   :\"%s\"\n", tones.c_str());
  return tones;
}

}  // namespace qrvlx::voice
