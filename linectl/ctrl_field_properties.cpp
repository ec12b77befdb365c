// The line control's value properties: the inputs of its methods and actions and the
// fields their results land in. Plain fields only store; logged ones also write
// "@P <name>=<value>" at run time above Log 1.
#include <cstdint>
#include <string>

#include "common/log.h"
#include "linectl/ctrl_members.h"

namespace qrvlx {

using platform::DesignRead;
using platform::DesignWrite;
using platform::PropertyInfo;
using platform::Variant;

namespace {

// How a logged 16-bit value is written: most as "%d", a few as "%ld".
enum class Format { kInt, kLong };

}  // namespace

// Plain fields go through AddFieldProperty with a default, design-time read and write behaviour
// and a final flag; logged fields go through the three helpers below, which build the whole
// property record themselves.
void CtrlMembers::AddFieldProperties(CQrvlxCtrl& c) {
  constexpr auto kRead = DesignRead::kAllowed;
  // Result fields (DialReason, DialResult, Digits, Reply, Result) use kError394 for design reads
  // and kError387 for design writes, and pass false as the last argument.
  constexpr auto kError = DesignRead::kError394;
  constexpr auto kStore = DesignWrite::kStore;
  constexpr auto k387 = DesignWrite::kError387;

  // get, load_value and store_value touch the field directly; only set logs. The default is 0, and
  // format picks "%d" or "%ld".
  auto logged16 = [&c](platform::DISPID id, const char* name, std::int16_t& field, Format format = Format::kInt) {
    c.AddProperty({.dispid = id,
                   .name = name,
                   .type = platform::VT_I2,
                   .get = [&field] { return Variant(field); },
                   .set =
                       [&c, &field, name, format](const Variant& v) {
                         // The field is stored before the log check, so design-time writes
                         // (started_ false) and writes with Logging(1) false still land. Example:
                         // Amp1 set to 5 at run time with logging on writes "@P Amp1=5".
                         field = *v.ToShort();
                         if (!c.started_ || !c.Logging(1)) return;
                         if (format == Format::kInt) LogPrintf("@P %s=%d\n", name, field);
                         else LogPrintf("@P %s=%ld\n", name, static_cast<long>(field));
                       },
                   .default_value = Variant(std::int16_t{0}),
                   .load_value = [&field] { return Variant(field); },
                   .store_value = [&field](const Variant& v) { field = *v.ToShort(); }});
  };
  // For the 32-bit fields MaxBytes and SkipSecs; they are always printed with "%ld".
  auto logged32 = [&c](platform::DISPID id, const char* name, std::int32_t& field) {
    c.AddProperty({.dispid = id,
                   .name = name,
                   .type = platform::VT_I4,
                   .get = [&field] { return Variant(field); },
                   .set =
                       [&c, &field, name](const Variant& v) {
                         field = *v.ToLong();
                         if (c.started_ && c.Logging(1)) LogPrintf("@P %s=%ld\n", name, static_cast<long>(field));
                       },
                   .default_value = Variant(std::int32_t{0}),
                   .load_value = [&field] { return Variant(field); },
                   .store_value = [&field](const Variant& v) { field = *v.ToLong(); }});
  };
  // For string fields; the stored text is printed unquoted with "%s".
  auto loggedText = [&c](platform::DISPID id, const char* name, std::string& field) {
    c.AddProperty({.dispid = id,
                   .name = name,
                   .type = platform::VT_BSTR,
                   .get = [&field] { return Variant(field); },
                   .set =
                       [&c, &field, name](const Variant& v) {
                         field = *v.ToString();
                         if (c.started_ && c.Logging(1)) LogPrintf("@P %s=%s\n", name, field.c_str());
                       },
                   .default_value = Variant(std::string()),
                   .load_value = [&field] { return Variant(field); },
                   .store_value = [&field](const Variant& v) { field = *v.ToString(); }});
  };

  // ErrorNumber passes false as its last argument, like the result fields; the other kStore fields
  // pass true.
  c.AddFieldProperty<std::int16_t>(dispid::kErrorNumber, "ErrorNumber", c.errorNumber_, 0, kRead, kStore, false);
  c.AddFieldProperty<bool>(dispid::kOnHangupErr, "OnHangupErr", c.onHangupErr_, true, kRead, kStore, true);
  c.AddFieldProperty<std::int16_t>(dispid::kRecordBeep, "RecordBeep", c.recordBeep_, 2, kRead, kStore, true);
  c.AddFieldProperty<std::int16_t>(dispid::kStopToneSelect, "StopToneSelect", c.stopToneSelect_, 1, kRead, kStore,
                                   true);
  c.AddFieldProperty<std::string>(dispid::kStopTones, "StopTones", c.stopTones_, "", kRead, kStore, true);
  c.AddFieldProperty<std::string>(dispid::kTermTones, "TermTones", c.termTones_, "", kRead, kStore, true);
  c.AddFieldProperty<std::int16_t>(dispid::kVoxFileType, "VoxFileType", c.voxFileType_, 0, kRead, kStore, true);
  logged16(dispid::kAmp1, "Amp1", c.amp1_);
  logged16(dispid::kAmp2, "Amp2", c.amp2_);
  // DialReason and DialResult are the fields DialWithCPA fills after each attempt.
  c.AddFieldProperty<std::int16_t>(dispid::kDialReason, "DialReason", c.dialReason_, 0, kError, k387, false);
  c.AddFieldProperty<std::int16_t>(dispid::kDialResult, "DialResult", c.dialResult_, 0, kError, k387, false);
  c.AddFieldProperty<std::string>(dispid::kDigits, "Digits", c.digits_, "", kError, k387, false);
  loggedText(dispid::kFileName, "FileName", c.fileName_);
  logged16(dispid::kFreq1, "Freq1", c.freq1_);
  logged16(dispid::kFreq2, "Freq2", c.freq2_);
  logged32(dispid::kMaxBytes, "MaxBytes", c.maxBytes_);
  logged16(dispid::kMaxDigits, "MaxDigits", c.maxDigits_);
  // MaxSecs and MessageNr are the two 16-bit fields logged as long.
  logged16(dispid::kMaxSecs, "MaxSecs", c.maxSecs_, Format::kLong);
  logged16(dispid::kMaxSilence, "MaxSilence", c.maxSilence_);
  logged16(dispid::kMessageNr, "MessageNr", c.messageNr_, Format::kLong);
  logged16(dispid::kOffTime, "OffTime", c.offTime_);
  logged16(dispid::kOnTime, "OnTime", c.onTime_);
  loggedText(dispid::kPhoneNumber, "PhoneNumber", c.phoneNumber_);
  loggedText(dispid::kPhrase, "Phrase", c.phrase_);
  loggedText(dispid::kPlayCtlDigits, "PlayCtlDigits", c.playCtlDigits_);
  logged16(dispid::kRepeat, "Repeat", c.repeat_);
  c.AddFieldProperty<std::string>(dispid::kReply, "Reply", c.reply_, "", kError, k387, false);
  loggedText(dispid::kRequest, "Request", c.request_);
  loggedText(dispid::kRequestType, "RequestType", c.requestType_);
  c.AddFieldProperty<std::int16_t>(dispid::kResult, "Result", c.result_, 0, kError, k387, false);
  logged32(dispid::kSkipSecs, "SkipSecs", c.skipSecs_);
  // ConnectionLine is a logged 16-bit field with the default "%d" format.
  logged16(dispid::kConnectionLine, "ConnectionLine", c.connectionLine_);
}

}  // namespace qrvlx
