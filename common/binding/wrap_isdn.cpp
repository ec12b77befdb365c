// Wrappers of the ISDN (PRI) call-control family (cc_*). Requests on a line device
// pass that device, requests on a call its reference, for the failure suffix of the
// trace line.
#include "common/binding/wrap.h"

using namespace dialapi;

// No line device exists before this call, so it passes EV_ANYDEV. The output device is traced
// through LongPtr. Every wrapper in this family uses -1 as its failure value.
int cc_Open(LINEDEV* linedevp, const char* devicename, int rfu) {
  DIALAPI_CALL(kPri, kIsdnLine, EV_ANYDEV, -1, cc_Open, .LongPtr(linedevp).Str(devicename).Int(rfu), , linedevp,
               devicename, rfu);
}
// From here on, line requests pass linedev as the device argument, cast to long by the macro, and
// trace it through Dev.
int cc_Close(LINEDEV linedev) { DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_Close, .Dev(linedev), , linedev); }
// The dump slot holds DumpMakeCall(makecallp), which becomes the body of the dump lambda. The mode
// is traced through Mode, not as a plain integer.
int cc_MakeCall(LINEDEV linedev, CRN* crnp, const char* numberstr, MAKECALL_BLK* makecallp, int timeout,
                unsigned long mode) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_MakeCall,
               .Dev(linedev).LongPtr(crnp).Str(numberstr).Ptr(makecallp).Int(timeout).Mode(mode),
               DumpMakeCall(makecallp), linedev, crnp,
               numberstr, makecallp, timeout, mode);
}
int cc_WaitCall(LINEDEV linedev, CRN* crnp, void* waitcallp, int timeout, unsigned long mode) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_WaitCall,
               .Dev(linedev).LongPtr(crnp).Ptr(waitcallp).Int(timeout).Mode(mode), , linedev, crnp, waitcallp,
               timeout, mode);
}
int cc_Restart(LINEDEV linedev, unsigned long mode) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_Restart, .Dev(linedev).Mode(mode), , linedev, mode);
}
// parm_id is cast to unsigned long so that Hex receives an unsigned value. valuep is an output and
// is traced through LongPtr.
int cc_GetParm(LINEDEV linedev, int parm_id, long* valuep) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_GetParm, .Dev(linedev).Hex(static_cast<unsigned long>(parm_id)).LongPtr(valuep),
               , linedev, parm_id, valuep);
}
// CC_PARM arrives by value. Only its intvalue member goes into the text chain, and DumpParm
// receives the address of this function's own copy.
int cc_SetParm(LINEDEV linedev, int parm_id, CC_PARM value) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_SetParm,
               .Dev(linedev).Hex(static_cast<unsigned long>(parm_id)).Int(value.intvalue), DumpParm(&value), linedev,
               parm_id, value);
}
int cc_StartTrace(LINEDEV linedev, const char* filename) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_StartTrace, .Dev(linedev).Str(filename), , linedev, filename);
}
int cc_StopTrace(LINEDEV linedev) {
  DIALAPI_CALL(kPri, kIsdnLine, linedev, -1, cc_StopTrace, .Dev(linedev), , linedev);
}

// Call requests pass the call reference crn as the device argument. They trace it in hexadecimal,
// cast to unsigned long.
int cc_AcceptCall(CRN crn, int rings, unsigned long mode) {
  DIALAPI_CALL(kPri, kIsdnCall, crn, -1, cc_AcceptCall, .Hex(static_cast<unsigned long>(crn)).Int(rings).Mode(mode), ,
               crn, rings, mode);
}
int cc_AnswerCall(CRN crn, int rings, unsigned long mode) {
  DIALAPI_CALL(kPri, kIsdnCall, crn, -1, cc_AnswerCall, .Hex(static_cast<unsigned long>(crn)).Int(rings).Mode(mode), ,
               crn, rings, mode);
}
int cc_DropCall(CRN crn, int cause, unsigned long mode) {
  DIALAPI_CALL(kPri, kIsdnCall, crn, -1, cc_DropCall, .Hex(static_cast<unsigned long>(crn)).Int(cause).Mode(mode), ,
               crn, cause, mode);
}
int cc_ReleaseCall(CRN crn) {
  DIALAPI_CALL(kPri, kIsdnCall, crn, -1, cc_ReleaseCall, .Hex(static_cast<unsigned long>(crn)), , crn);
}
int cc_GetANI(CRN crn, char* ani_buf) {
  DIALAPI_CALL(kPri, kIsdnCall, crn, -1, cc_GetANI, .Hex(static_cast<unsigned long>(crn)).Ptr(ani_buf), , crn, ani_buf);
}
int cc_GetDNIS(CRN crn, char* dnis_buf) {
  DIALAPI_CALL(kPri, kIsdnCall, crn, -1, cc_GetDNIS, .Hex(static_cast<unsigned long>(crn)).Ptr(dnis_buf), , crn,
               dnis_buf);
}

// These lookups use kSilent with EV_ANYDEV, even those that take a line device. As a result, no
// device reaches Invoke from them.
int cc_GetCRN(CRN* crnp, void* event_datap) {
  DIALAPI_CALL(kPri, kSilent, EV_ANYDEV, -1, cc_GetCRN, .LongPtr(crnp).Ptr(event_datap), , crnp, event_datap);
}
int cc_CRN2LineDev(CRN crn, LINEDEV* linedevp) {
  DIALAPI_CALL(kPri, kSilent, EV_ANYDEV, -1, cc_CRN2LineDev, .Hex(static_cast<unsigned long>(crn)).LongPtr(linedevp), ,
               crn, linedevp);
}
int cc_CauseValue(LINEDEV linedev) {
  DIALAPI_CALL(kPri, kSilent, EV_ANYDEV, -1, cc_CauseValue, .Dev(linedev), , linedev);
}
int cc_ResultMsg(LINEDEV linedev, int result_code, char** msg) {
  DIALAPI_CALL(kPri, kSilent, EV_ANYDEV, -1, cc_ResultMsg, .Dev(linedev).Int(result_code).Ptr(msg), , linedev,
               result_code, msg);
}
// Unlike the neighbouring lookups, it uses kQuiet rather than kSilent.
int cc_ResultValue(void* event_datap) {
  DIALAPI_CALL(kPri, kQuiet, EV_ANYDEV, -1, cc_ResultValue, .Ptr(event_datap), , event_datap);
}
