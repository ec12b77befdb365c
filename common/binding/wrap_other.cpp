// Wrappers of the event-management (sr_*, ATDV_*), T1/E1 (dt_*, ATDT_*), fax and
// Global Call families.
#include "common/binding/wrap.h"

using namespace dialapi;

namespace {

// Gives the event mask a readable form: EV_ANYEVT by name, any other value as hexadecimal, for
// example 0x86 for 134. The 24-byte buffer holds 0x plus the 16 hex digits of a 64-bit value.
std::string EventName(unsigned long evt) {
  if (evt == static_cast<unsigned long>(EV_ANYEVT)) return "EV_ANYEVT";
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%lx", evt);
  return buf;
}

}  // namespace

// The handler is a function pointer, so it is cast to const void* before Ptr takes it. The device
// is passed both to Invoke and to the trace.
long sr_enbhdlr(long dev, unsigned long evt, EVTHDLRTYP handler) {
  DIALAPI_CALL(kSrl, kPlain, dev, -1L, sr_enbhdlr,
               .Dev(dev).Raw(EventName(evt)).Ptr(reinterpret_cast<const void*>(handler)), , dev, evt, handler);
}
long sr_dishdlr(long dev, unsigned long evt, EVTHDLRTYP handler) {
  DIALAPI_CALL(kSrl, kPlain, dev, -1L, sr_dishdlr,
               .Dev(dev).Raw(EventName(evt)).Ptr(reinterpret_cast<const void*>(handler)), , dev, evt, handler);
}
// The event calls use kQuiet and EV_ANYDEV, since they concern the event queue rather than one
// device.
long sr_waitevt(long timeout) { DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, -1L, sr_waitevt, .Int(timeout), , timeout); }
long sr_getevtdev(unsigned long ehandle) {
  DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, -1L, sr_getevtdev, .Int(static_cast<long>(ehandle)), , ehandle);
}
// DIALAPI_CALL expands to a return statement. Wrapping it in a lambda that runs at once lets this
// function keep the result and act on it before returning.
long sr_getevttype(unsigned long ehandle) {
  long type = [&]() -> long {
    DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, -1L, sr_getevttype, .Int(static_cast<long>(ehandle)), , ehandle);
  }();
  // The event is described only when the call did not return -1 and the kDialTraceEvents flag is
  // set.
  if (type != -1 && (Flags() & kDialTraceEvents)) DescribeEvent(type);
  return type;
}
long sr_getevtlen(unsigned long ehandle) {
  DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, -1L, sr_getevtlen, .Int(static_cast<long>(ehandle)), , ehandle);
}
void* sr_getevtdatap(unsigned long ehandle) {
  DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, static_cast<void*>(nullptr), sr_getevtdatap, .Int(static_cast<long>(ehandle)), ,
               ehandle);
}
int sr_getboardcnt(const char* class_namep, int* countp) {
  DIALAPI_CALL(kSrl, kPlain, EV_ANYDEV, -1, sr_getboardcnt, .Str(class_namep).IntPtr(countp), , class_namep, countp);
}
// This attribute traces dev with Int rather than Dev and passes EV_ANYDEV, unlike ATDV_SUBDEVS,
// which passes the device.
char* ATDV_NAMEP(int dev) {
  DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, static_cast<char*>(nullptr), ATDV_NAMEP, .Int(dev), , dev);
}
long ATDV_LASTERR(int dev) { DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, -1L, ATDV_LASTERR, .Dev(dev), , dev); }
char* ATDV_ERRMSGP(int dev) {
  DIALAPI_CALL(kSrl, kQuiet, EV_ANYDEV, static_cast<char*>(nullptr), ATDV_ERRMSGP, .Dev(dev), , dev);
}
int ATDV_SUBDEVS(int dev) { DIALAPI_CALL(kSrl, kPlain, dev, -1, ATDV_SUBDEVS, .Dev(dev), , dev); }

int dt_open(const char* namep, int oflags) {
  DIALAPI_CALL(kDti, kPlain, EV_ANYDEV, -1, dt_open, .Str(namep).Int(oflags), , namep, oflags);
}
int dt_close(int dev) { DIALAPI_CALL(kDti, kPlain, dev, -1, dt_close, .Dev(dev), , dev); }
// Known event and action constants are traced by name, and any other value as its decimal number.
// For example, action DTA_SUBMSK prints "DTA_SUBMSK". The bitmask is traced in hexadecimal.
int dt_setevtmsk(int dev, int event, unsigned short bitmask, int action) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_setevtmsk,
               .Dev(dev).Raw(event == DTG_SIGEVT ? "DTG_SIGEVT" : std::to_string(event)).Hex(bitmask)
                   .Raw(action == DTA_SETMSK ? "DTA_SETMSK" : action == DTA_ADDMSK ? "DTA_ADDMSK" : action == DTA_SUBMSK ? "DTA_SUBMSK" : std::to_string(action)),
               , dev, event, bitmask, action);
}
int dt_setidle(int dev, unsigned int state) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_setidle, .Dev(dev).Int(state), , dev, state);
}
int dt_settssig(int dev, unsigned short bitmask, int action) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_settssig, .Dev(dev).Hex(bitmask).Int(action), , dev, bitmask, action);
}
// Only DTM_SIGINS has a name here. Every other mode prints as a decimal number.
int dt_setsigmod(int dev, int mode) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_setsigmod, .Dev(dev).Raw(mode == DTM_SIGINS ? "DTM_SIGINS" : std::to_string(mode)), ,
               dev, mode);
}
int dt_xmitwink(int dev, unsigned int tmo) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_xmitwink, .Dev(dev).Int(tmo), , dev, tmo);
}
// valuep is traced as an int through IntPtr, whatever the parameter is. The parameter number
// itself is traced in decimal.
int dt_setparm(int dev, unsigned long param, void* valuep) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_setparm, .Dev(dev).Int(static_cast<long>(param)).IntPtr(static_cast<const int*>(valuep)), ,
               dev, param, valuep);
}
int dt_getparm(int dev, unsigned long param, void* valuep) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_getparm, .Dev(dev).Int(static_cast<long>(param)).IntPtr(static_cast<const int*>(valuep)), ,
               dev, param, valuep);
}
// The device-info structure goes to DumpDevinfo. The time-slot calls below pass theirs to
// DumpTsinfo.
int dt_getctinfo(int dev, CT_DEVINFO* ct_devinfop) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_getctinfo, .Dev(dev).Ptr(ct_devinfop), DumpDevinfo(ct_devinfop), dev,
               ct_devinfop);
}
int dt_getxmitslot(int dev, SC_TSINFO* sc_tsinfop) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_getxmitslot, .Dev(dev).Ptr(sc_tsinfop), DumpTsinfo(sc_tsinfop), dev, sc_tsinfop);
}
int dt_listen(int dev, SC_TSINFO* sc_tsinfop) {
  DIALAPI_CALL(kDti, kDevice, dev, -1, dt_listen, .Dev(dev).Ptr(sc_tsinfop), DumpTsinfo(sc_tsinfop), dev, sc_tsinfop);
}
int dt_unlisten(int dev) { DIALAPI_CALL(kDti, kDevice, dev, -1, dt_unlisten, .Dev(dev), , dev); }
// The T1/E1 and fax attribute reads use kDevice with the device passed in, and -1L as the failure
// value.
long ATDT_TSSGBIT(int dev) { DIALAPI_CALL(kDti, kDevice, dev, -1L, ATDT_TSSGBIT, .Dev(dev), , dev); }
long ATDT_BDMODE(int dev) { DIALAPI_CALL(kDti, kDevice, dev, -1L, ATDT_BDMODE, .Dev(dev), , dev); }

long ATFX_CHTYPE(int dev) { DIALAPI_CALL(kFax, kDevice, dev, -1L, ATFX_CHTYPE, .Dev(dev), , dev); }

// Unlike the cc_ wrappers, it traces linedev with Int and passes EV_ANYDEV as the device.
int gc_GetNetworkH(LINEDEV linedev, int* networkdevp) {
  DIALAPI_CALL(kGc, kGlobalCall, EV_ANYDEV, -1, gc_GetNetworkH, .Int(linedev).IntPtr(networkdevp), , linedev,
               networkdevp);
}
// The three outputs are traced through their own pointer formatters, and the call uses kSilent.
int gc_ErrorValue(int* gc_errorp, int* cclibidp, long* cclib_errorp) {
  DIALAPI_CALL(kGc, kSilent, EV_ANYDEV, -1, gc_ErrorValue, .IntPtr(gc_errorp).IntPtr(cclibidp).LongPtr(cclib_errorp), ,
               gc_errorp, cclibidp, cclib_errorp);
}
// It passes EV_ANYDEV and uses kSilent, so no device goes to Invoke. cclibid and result_code are
// traced as plain integers, and msg as a pointer.
int gc_ResultMsg(int cclibid, long result_code, char** msg) {
  DIALAPI_CALL(kGc, kSilent, EV_ANYDEV, -1, gc_ResultMsg, .Int(cclibid).Int(result_code).Ptr(msg), , cclibid,
               result_code, msg);
}
