// The line control's action table: per code the properties an action reads and
// writes back and the routine that runs it. The routines are the voice actions and
// the operations of the line's back end that the methods use, with the property
// values in place of method arguments; 17 and 36 call the control's own hub
// request methods.
#include "linectl/line_actions.h"

#include <string>
#include <vector>

#include "channels/line_owner.h"
#include "common/readprof.h"
#include "linectl/dispids.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"

namespace qrvlx {

namespace {

using action::ArgDescriptor;
using action::ArgType;
using action::Record;
using platform::Control;
using platform::DISPID;
using platform::Variant;

// Each descriptor pairs a property DISPID with the type the dispatcher reads or writes it as:
// text, short or long.
constexpr ArgDescriptor Text(DISPID id) { return {ArgType::kText, id}; }
constexpr ArgDescriptor Short(DISPID id) { return {ArgType::kShort, id}; }
constexpr ArgDescriptor Long(DISPID id) { return {ArgType::kLong, id}; }

namespace d = dispid;
// This input is read from action::kInternalZero rather than a named property; PlayFile and
// PlayVoxOnWav pass it as their last argument.
constexpr ArgDescriptor kPlayOffset = Long(action::kInternalZero);

// ---- input and output lists ----
constexpr ArgDescriptor kPlayFileIn[] = {Text(d::kFileName),       Short(d::kPhoneLine), Long(d::kSkipSecs),
                                         Short(d::kStopToneSelect), Text(d::kStopTones),  Short(d::kVoxFileType),
                                         kPlayOffset};
// Written back after PlayFile and PlayVoxOnWav, both of which copy their SkipSecs input into it.
constexpr ArgDescriptor kSkipSecsOut[] = {Long(d::kSkipSecs)};
constexpr ArgDescriptor kPlayErrorMsgIn[] = {Text(d::kFileName), Short(d::kPhoneLine), Short(d::kVoxFileType)};
constexpr ArgDescriptor kPlayFileCtlIn[] = {Text(d::kFileName),     Short(d::kPhoneLine),      Text(d::kPlayCtlDigits),
                                            Short(d::kVoxFileType), Short(d::kStopToneSelect), Text(d::kStopTones)};
constexpr ArgDescriptor kPlayPhraseIn[] = {Short(d::kPhoneLine), Text(d::kPhrase), Short(d::kStopToneSelect),
                                           Text(d::kStopTones), Short(d::kVoxFileType)};
constexpr ArgDescriptor kPlayToneIn[] = {Short(d::kAmp1),    Short(d::kAmp2),           Short(d::kFreq1),
                                         Short(d::kFreq2),   Short(d::kMaxSecs),        Short(d::kOffTime),
                                         Short(d::kOnTime),  Short(d::kPhoneLine),      Short(d::kRepeat),
                                         Short(d::kStopToneSelect), Text(d::kStopTones)};
constexpr ArgDescriptor kRecordIn[] = {Text(d::kFileName),   Short(d::kMaxSecs),   Short(d::kMaxSilence),
                                       Short(d::kPhoneLine), Short(d::kRecordBeep), Text(d::kStopTones),
                                       Short(d::kStopToneSelect), Short(d::kVoxFileType)};
// PhoneLine, at index 3, is read but not used by GetDigits; the routine acts on the control's own
// line.
constexpr ArgDescriptor kGetDigitsIn[] = {Short(d::kMaxDigits), Short(d::kMaxSecs), Short(d::kMaxSilence),
                                          Short(d::kPhoneLine), Text(d::kTermTones)};
constexpr ArgDescriptor kDigitsOut[] = {Text(d::kDigits)};
// The routines given this list ignore the PhoneLine value and act on Ctl(c).Line().
constexpr ArgDescriptor kLineIn[] = {Short(d::kPhoneLine)};
constexpr ArgDescriptor kNumberIn[] = {Short(d::kPhoneLine), Text(d::kPhoneNumber)};
// The order is reason, then result; DialWithCPA writes them as out[0] and out[1] to match.
constexpr ArgDescriptor kCpaOut[] = {Short(d::kDialReason), Short(d::kDialResult)};
// Only Request (1) and RequestType (2) reach the hub methods; PhoneLine is not passed on.
constexpr ArgDescriptor kRequestIn[] = {Short(d::kPhoneLine), Text(d::kRequest), Text(d::kRequestType)};
constexpr ArgDescriptor kReplyOut[] = {Text(d::kReply)};
constexpr ArgDescriptor kPlayVoxOnWavIn[] = {Text(d::kFileName), Long(d::kSkipSecs), Short(d::kVoxFileType),
                                             kPlayOffset};
constexpr ArgDescriptor kRecordVoxOnWavIn[] = {Text(d::kFileName), Short(d::kMaxSecs), Short(d::kVoxFileType)};
constexpr ArgDescriptor kConnectIn[] = {Short(d::kPhoneLine), Short(d::kConnectionLine)};
constexpr ArgDescriptor kNumberOut[] = {Text(d::kPhoneNumber)};
constexpr ArgDescriptor kForwardIn[] = {Short(d::kPhoneLine), Text(d::kPhoneNumber), Short(d::kRingsBeforeAnswer)};
constexpr ArgDescriptor kDialResultOut[] = {Short(d::kDialResult)};
constexpr ArgDescriptor kRequestIdOut[] = {Short(d::kRequestID)};

// ---- routines ----
CQrvlxCtrl& Ctl(Control& c) { return static_cast<CQrvlxCtrl&>(c); }
// Looks up the back end's operation table for the control's current line, so a line change takes
// effect on the next action.
const DxApi& Api(Control& c) { return voice::LineApi(Ctl(c).Line()); }
// Narrows a record's number to int for the routines' int parameters.
int I(const Record& r, std::size_t i) { return static_cast<int>(r[i].number); }

// A method of the control called by DISPID; its raised error is recorded again so
// that the Action write raises it.
Status InvokeMember(Control& c, DISPID id, std::vector<Variant> args, Variant* result) {
  // On success the method's result is copied out and 0 is returned.
  auto r = c.Invoke(id, platform::InvokeKind::kMethod, args);
  if (r) {
    *result = *r;
    return 0;
  }
  // The error number is the low 16 bits of the SCODE, for example 0x800A4E21 gives 0x4E21 = 20001.
  // It is recorded on the control and returned as the status.
  const unsigned number = static_cast<unsigned>(r.error().scode) & 0xFFFFu;
  Ctl(c).RecordError(number, r.error().description);
  return static_cast<Status>(number);
}

// A back-end operation on the control's line with no argument.
template <auto Op>
Status Plain(Control& c, const Record&, Record&) {
  // Op is a DxApi member pointer, called with the control and its line; both records go unused.
  return (Api(c).*Op)(&Ctl(c), Ctl(c).Line());
}
template <auto Op>
Status WithNumber(Control& c, const Record& in, Record&) {
  // in[1] is PhoneNumber from kNumberIn.
  return (Api(c).*Op)(&Ctl(c), Ctl(c).Line(), in[1].text.c_str());
}
template <auto Op>
Status WithConnection(Control& c, const Record& in, Record&) {
  // in[1] is ConnectionLine from kConnectIn.
  return (Api(c).*Op)(&Ctl(c), Ctl(c).Line(), I(in, 1));
}
template <auto Op>
Status DialResultOf(Control& c, const Record& in, Record& out) {
  short result = 0;
  const Status st = (Api(c).*Op)(&Ctl(c), Ctl(c).Line(), in[1].text.c_str(), &result);
  // DialResult is written even when the operation fails, holding 0 if the back end did not set it.
  out[0].number = result;
  return st;
}
// Used for codes 15 and 16, which are accepted as no-ops.
Status Succeed(Control&, const Record&, Record&) { return 0; }

Status PlayFile(Control& c, const Record& in, Record& out) {
  // The output equals the SkipSecs input, so the value written back is the value that was read.
  out[0].number = in[2].number;
  // The voice routine takes its arguments in its own order: file, VoxFileType (5), StopToneSelect
  // (3), StopTones (4), SkipSecs (2), offset (6).
  return voice::PlayFileAction(&Ctl(c), Ctl(c).Line(), in[0].text, I(in, 5), I(in, 3), in[4].text, in[2].number,
                               in[6].number);
}
Status PlayErrorMsg(Control& c, const Record& in, Record&) {
  return voice::PlayErrorMsgAction(&Ctl(c), Ctl(c).Line(), in[0].text, I(in, 2));
}
Status PlayFileCtl(Control& c, const Record& in, Record&) {
  // Passes VoxFileType (3), PlayCtlDigits (2), StopToneSelect (4) and StopTones (5).
  return voice::PlayFileCtlAction(&Ctl(c), Ctl(c).Line(), in[0].text, I(in, 3), in[2].text, I(in, 4), in[5].text);
}
Status PlayPhrase(Control& c, const Record& in, Record&) {
  return voice::PlayPhraseAction(&Ctl(c), Ctl(c).Line(), in[1].text, I(in, 2), in[3].text, I(in, 4));
}
Status PlayTone(Control& c, const Record& in, Record&) {
  // Index 7, PhoneLine, is skipped: 0-6 are amplitudes, frequencies, MaxSecs, OffTime and OnTime,
  // followed by Repeat (8), StopToneSelect (9) and StopTones (10).
  return voice::PlayToneAction(&Ctl(c), Ctl(c).Line(), I(in, 0), I(in, 1), I(in, 2), I(in, 3), I(in, 4), I(in, 5),
                               I(in, 6), I(in, 8), I(in, 9), in[10].text);
}
Status RecordNew(Control& c, const Record& in, Record&) {
  // Passes MaxSecs (1), MaxSilence (2), RecordBeep (4), VoxFileType (7), StopToneSelect (6) and
  // StopTones (5), with a fixed 0 as the last argument.
  return voice::RecordFileAction(&Ctl(c), Ctl(c).Line(), in[0].text, I(in, 1), I(in, 2), I(in, 4), I(in, 7),
                                 I(in, 6), in[5].text, 0);
}
Status GetDigits(Control& c, const Record& in, Record& out) {
  // The digits are written straight into the Digits output.
  return voice::GetDigitsAction(&Ctl(c), Ctl(c).Line(), I(in, 0), I(in, 1), I(in, 2), in[4].text, &out[0].text);
}
Status Dial(Control& c, const Record& in, Record&) {
  return Api(c).Dial(&Ctl(c), Ctl(c).Line(), in[1].text.c_str());
}
Status DialWithCPA(Control& c, const Record& in, Record& out) {
  short result = 0, reason = 0;
  const Status st = Api(c).DialWithCPA(&Ctl(c), Ctl(c).Line(), in[1].text.c_str(), &result, &reason);
  out[0].number = reason;
  out[1].number = result;
  return st;
}
Status Request(Control& c, const Record& in, Record& out) {
  Variant reply;
  // Invokes the control's hub request method with Request and RequestType; a reply that is not a
  // string becomes empty text.
  const Status st = InvokeMember(c, dispid::kHubRequest, {Variant(in[1].text), Variant(in[2].text)}, &reply);
  out[0].text = reply.ToString().value_or(std::string());
  return st;
}
Status AsyncRequest(Control& c, const Record& in, Record& out) {
  Variant id;
  const Status st = InvokeMember(c, dispid::kHubAsyncRequest, {Variant(in[1].text), Variant(in[2].text)}, &id);
  // An id that does not convert to a number becomes RequestID 0.
  out[0].number = id.ToLong().value_or(0);
  return st;
}
Status PlayVoxOnWav(Control& c, const Record& in, Record& out) {
  out[0].number = in[1].number;
  // No line is passed, because this plays through the sound card rather than the control's line.
  return voice::PlayVoxOnWaveAction(&Ctl(c), in[0].text, I(in, 2), in[1].number, in[3].number);
}
Status RecordVoxOnWav(Control& c, const Record& in, Record&) {
  return voice::RecordVoxOnWaveAction(&Ctl(c), in[0].text, I(in, 1), I(in, 2));
}
Status Park(Control& c, const Record& in, Record& out) {
  std::string location;
  const Status st = Api(c).Park(&Ctl(c), Ctl(c).Line(), in[1].text.c_str(), &location);
  // On success the parked location is written back; on failure PhoneNumber gets its own input back
  // unchanged.
  out[0].text = st == 0 ? location : in[1].text;
  return st;
}
Status Forward(Control& c, const Record& in, Record&) {
  return Api(c).Forward(&Ctl(c), Ctl(c).Line(), in[1].text.c_str(), I(in, 2));
}

using action::ActionEntry;
// The position in this table is the code: code n is entry n - 1, so TB_Request is 17,
// TB_AsyncRequest 36 and TB_Abort 12. Inserting an entry renumbers every later code.
const ActionEntry kActions[] = {
    {"TB_PlayFile", kPlayFileIn, kSkipSecsOut, &PlayFile},
    {"TB_PlayErrorMsg", kPlayErrorMsgIn, {}, &PlayErrorMsg},
    {"TB_PlayFileCtl", kPlayFileCtlIn, {}, &PlayFileCtl},
    {"TB_PlayPhrase", kPlayPhraseIn, {}, &PlayPhrase},
    {"TB_PlayTone", kPlayToneIn, {}, &PlayTone},
    {"TB_Record", kRecordIn, {}, &RecordNew},
    {"TB_GetDigits", kGetDigitsIn, kDigitsOut, &GetDigits},
    {"TB_ClearDigits", kLineIn, {}, &Plain<&DxApi::ClearDigits>},
    {"TB_Dial", kNumberIn, {}, &Dial},
    {"TB_DialWithCPA", kNumberIn, kCpaOut, &DialWithCPA},
    {"TB_Wink", kLineIn, {}, &Plain<&DxApi::Wink>},
    {"TB_Abort", kLineIn, {}, &Plain<&DxApi::Abort>},
    {"TB_MFEnable", kLineIn, {}, &Plain<&DxApi::MFEnable>},
    {"TB_MFDisable", kLineIn, {}, &Plain<&DxApi::MFDisable>},
    {"TB_ResetCPB", kLineIn, {}, &Succeed},
    {"TB_SetCPBParm", kLineIn, {}, &Succeed},
    {"TB_Request", kRequestIn, kReplyOut, &Request},
    {"TB_PlayVoxOnWav", kPlayVoxOnWavIn, kSkipSecsOut, &PlayVoxOnWav},
    {"TB_RecordVoxOnWav", kRecordVoxOnWavIn, {}, &RecordVoxOnWav},
    {"TB_Connect2", kConnectIn, {}, &WithConnection<&DxApi::ConnectCallers>},
    {"TB_Disconnect2", kConnectIn, {}, &WithConnection<&DxApi::DisconnectCallers>},
    {"TB_Hold", kLineIn, {}, &Plain<&DxApi::Hold>},
    {"TB_Unhold", kLineIn, {}, &Plain<&DxApi::Unhold>},
    {"TB_Park", kNumberIn, kNumberOut, &Park},
    {"TB_Unpark", kNumberIn, {}, &WithNumber<&DxApi::Unpark>},
    {"TB_BlindTransfer", kNumberIn, {}, &WithNumber<&DxApi::BlindTransfer>},
    {"TB_Forward", kForwardIn, {}, &Forward},
    {"TB_Secure", kLineIn, {}, &Plain<&DxApi::Secure>},
    {"TB_Pickup", kNumberIn, {}, &WithNumber<&DxApi::Pickup>},
    {"TB_Redirect", kNumberIn, {}, &WithNumber<&DxApi::Redirect>},
    {"TB_AddConference", kNumberIn, kDialResultOut, &DialResultOf<&DxApi::AddConference>},
    {"TB_AcceptCall", kLineIn, {}, &Plain<&DxApi::AcceptCall>},
    {"TB_RejectCall", kLineIn, {}, &Plain<&DxApi::RejectCall>},
    {"TB_SwapHold", kLineIn, {}, &Plain<&DxApi::SwapHold>},
    {"TB_Transfer", kNumberIn, kDialResultOut, &DialResultOf<&DxApi::Transfer>},
    {"TB_AsyncRequest", kRequestIn, kRequestIdOut, &AsyncRequest},
};
// Holds the table at exactly 36 codes, so an entry added or dropped fails the build.
static_assert(std::size(kActions) == 36);

// TB_Abort's code, given by its 12th place in kActions.
constexpr int kAbortCode = 12;

}  // namespace

std::span<const action::ActionEntry> LineActions() { return kActions; }

Status RunLineAction(CQrvlxCtrl& control, int code) {
  // Actions are logged at any nonzero log level or when LogForce is set; argument values are
  // logged only at level 2.
  const int log = control.LogLevel();
  return action::Dispatch({.control = control,
                           .owner = &control,
                           .table = kActions,
                           .logAction = log != 0 || g_Control.LogForce != 0,
                           .logValues = log == 2,
                           .finish =
                               [&control](int actionCode, Status) -> Status {
                                 // Runs after every action: unless the action was Abort, a started
                                 // control whose back end offers ClearAbortPending has its pending
                                 // abort cleared. The hang-up check follows, and the received
                                 // status is ignored in favour of 0.
                                 const DxApi& api = voice::LineApi(control.Line());
                                 if (actionCode != kAbortCode && control.Started() && api.ClearAbortPending != nullptr)
                                   (void)api.ClearAbortPending(&control, control.Line());
                                 control.CheckHangup();
                                 return 0;
                               }},
                          code);
}

}  // namespace qrvlx
