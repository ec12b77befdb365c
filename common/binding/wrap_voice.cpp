// Wrappers of the voice family (dx_*, ATDX_*, ag_*).
#include "common/binding/wrap.h"

using namespace dialapi;

// Opening has no device yet, so it passes EV_ANYDEV under kPlain. The wrappers that take dev hand
// it to Invoke as the device.
int dx_open(const char* namep, int oflags) {
  DIALAPI_CALL(kVoice, kPlain, EV_ANYDEV, -1, dx_open, .Str(namep).Int(oflags), , namep, oflags);
}
// Closing uses kPlain like opening, while the other device requests use kDevice.
int dx_close(int dev) { DIALAPI_CALL(kVoice, kPlain, dev, -1, dx_close, .Dev(dev), , dev); }
// The dump slot can hold several statements separated by semicolons. They all run inside one
// lambda, here DumpIott and then DumpTpt.
int dx_play(int dev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_play, .Dev(dev).Ptr(iottp).Ptr(tptp).Mode(mode),
               DumpIott(iottp); DumpTpt(tptp), dev, iottp, tptp, mode);
}
// The extended play adds the transfer parameter block to the trace and to the dumps, in argument
// order.
int dx_playiottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_playiottdata, .Dev(dev).Ptr(iottp).Ptr(tptp).Ptr(xpbp).Mode(mode),
               DumpIott(iottp); DumpTpt(tptp); DumpXpb(xpbp), dev, iottp, tptp, xpbp, mode);
}
int dx_rec(int dev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_rec, .Dev(dev).Ptr(iottp).Ptr(tptp).Mode(mode),
               DumpIott(iottp); DumpTpt(tptp), dev, iottp, tptp, mode);
}
int dx_reciottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_reciottdata, .Dev(dev).Ptr(iottp).Ptr(tptp).Ptr(xpbp).Mode(mode),
               DumpIott(iottp); DumpTpt(tptp); DumpXpb(xpbp), dev, iottp, tptp, xpbp, mode);
}
// Four structures are dumped here, the time-slot info being the last. tsinfop is the sixth
// argument and is traced after the mode.
int dx_mreciottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode, SC_TSINFO* tsinfop) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_mreciottdata,
               .Dev(dev).Ptr(iottp).Ptr(tptp).Ptr(xpbp).Mode(mode).Ptr(tsinfop),
               DumpIott(iottp); DumpTpt(tptp); DumpXpb(xpbp); DumpTsinfo(tsinfop), dev, iottp, tptp, xpbp, mode,
               tsinfop);
}
// DX_UIO arrives by value and goes to the runtime function whole. Only its three function pointers
// are traced, each cast to const void*. No device is involved, so the call passes EV_ANYDEV.
int dx_setuio(DX_UIO uioblk) {
  DIALAPI_CALL(kVoice, kDevice, EV_ANYDEV, -1, dx_setuio,
               .Ptr(reinterpret_cast<const void*>(uioblk.u_read)).Ptr(reinterpret_cast<const void*>(uioblk.u_write))
                   .Ptr(reinterpret_cast<const void*>(uioblk.u_seek)), , uioblk);
}
// The buffer size id is traced in decimal.
int dx_setchxfercnt(int dev, int bufsize_id) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_setchxfercnt, .Dev(dev).Int(bufsize_id), , dev, bufsize_id);
}
// Both the termination conditions and the digit buffer are dumped.
int dx_getdig(int dev, DV_TPT* tptp, DV_DIGIT* digitp, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_getdig, .Dev(dev).Ptr(tptp).Ptr(digitp).Mode(mode),
               DumpTpt(tptp); DumpDigit(digitp), dev, tptp, digitp, mode);
}
int dx_clrdigbuf(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_clrdigbuf, .Dev(dev), , dev); }
// The digit-type mask is traced in hexadecimal.
int dx_setdigtyp(int dev, unsigned short dmask) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_setdigtyp, .Dev(dev).Hex(dmask), , dev, dmask);
}
// The dial string is traced with Str and the call-progress parameters with DumpCap.
int dx_dial(int dev, const char* dialstrp, DX_CAP* capp, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_dial, .Dev(dev).Str(dialstrp).Ptr(capp).Mode(mode), DumpCap(capp), dev,
               dialstrp, capp, mode);
}
// DX_OFFHOOK and DX_ONHOOK are traced by name, and any other hook state in decimal.
int dx_sethook(int dev, int hookstate, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_sethook,
               .Dev(dev).Raw(hookstate == DX_OFFHOOK ? "DX_OFFHOOK" : hookstate == DX_ONHOOK ? "DX_ONHOOK" : std::to_string(hookstate)).Mode(mode),
               , dev, hookstate, mode);
}
int dx_wink(int dev, unsigned short mode) { DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_wink, .Dev(dev).Mode(mode), , dev, mode); }
// The mode is traced through Mode, like the other mode arguments in this family.
int dx_stopch(int dev, unsigned short mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_stopch, .Dev(dev).Mode(mode), , dev, mode);
}
// The event mask is traced in hexadecimal.
int dx_setevtmsk(int dev, unsigned int mask) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_setevtmsk, .Dev(dev).Hex(mask), , dev, mask);
}
// Whatever the parameter is, the value is traced as a 16-bit cell through Cell16. The parameter
// number is traced in hexadecimal.
int dx_setparm(int dev, unsigned long parm, void* valuep) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_setparm, .Dev(dev).Hex(parm).Cell16(static_cast<const std::uint16_t*>(valuep)), , dev,
               parm, valuep);
}
int dx_getparm(int dev, unsigned long parm, void* valuep) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_getparm, .Dev(dev).Hex(parm).Cell16(static_cast<const std::uint16_t*>(valuep)), , dev,
               parm, valuep);
}
// Builds a tone description without a device, so it uses kPlain and EV_ANYDEV. The filled TN_GEN
// is dumped.
int dx_bldtngen(TN_GEN* tngenp, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2, short duration) {
  DIALAPI_CALL(kVoice, kPlain, EV_ANYDEV, -1, dx_bldtngen,
               .Ptr(tngenp).Int(freq1).Int(freq2).Int(ampl1).Int(ampl2).Int(duration), DumpTngen(tngenp), tngenp,
               freq1, freq2, ampl1, ampl2, duration);
}
// mode is an int here. It is cast to unsigned because Mode takes an unsigned value.
int dx_playtone(int dev, TN_GEN* tngenp, DV_TPT* tptp, int mode) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_playtone, .Dev(dev).Ptr(tngenp).Ptr(tptp).Mode(static_cast<unsigned>(mode)),
               DumpTngen(tngenp); DumpTpt(tptp), dev, tngenp, tptp, mode);
}
// The tone-template builders take no device and trace every argument in decimal.
int dx_bldst(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int mode) {
  DIALAPI_CALL(kVoice, kPlain, EV_ANYDEV, -1, dx_bldst, .Int(tid).Int(freq).Int(fqdev).Int(mode), , tid, freq, fqdev, mode);
}
int dx_blddt(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2, unsigned int fq2dev,
             unsigned int mode) {
  DIALAPI_CALL(kVoice, kPlain, EV_ANYDEV, -1, dx_blddt, .Int(tid).Int(freq1).Int(fq1dev).Int(freq2).Int(fq2dev).Int(mode), ,
               tid, freq1, fq1dev, freq2, fq2dev, mode);
}
int dx_bldstcad(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int ontime, unsigned int ontdev,
                unsigned int offtime, unsigned int oftdev, unsigned int repcnt) {
  DIALAPI_CALL(kVoice, kPlain, EV_ANYDEV, -1, dx_bldstcad,
               .Int(tid).Int(freq).Int(fqdev).Int(ontime).Int(ontdev).Int(offtime).Int(oftdev).Int(repcnt), , tid, freq,
               fqdev, ontime, ontdev, offtime, oftdev, repcnt);
}
int dx_blddtcad(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2, unsigned int fq2dev,
                unsigned int ontime, unsigned int ontdev, unsigned int offtime, unsigned int oftdev,
                unsigned int repcnt) {
  DIALAPI_CALL(kVoice, kPlain, EV_ANYDEV, -1, dx_blddtcad,
               .Int(tid).Int(freq1).Int(fq1dev).Int(freq2).Int(fq2dev).Int(ontime).Int(ontdev).Int(offtime).Int(oftdev)
                   .Int(repcnt), , tid, freq1, fq1dev, freq2, fq2dev, ontime, ontdev, offtime, oftdev, repcnt);
}
// The digit and its type are traced as numbers, not characters.
int dx_addtone(int dev, unsigned char digit, unsigned char digtype) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_addtone, .Dev(dev).Int(digit).Int(digtype), , dev, digit, digtype);
}
// The tone id is traced in decimal and the event mask in hexadecimal.
int dx_enbtone(int dev, unsigned int tid, unsigned int evt_mask) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_enbtone, .Dev(dev).Int(tid).Hex(evt_mask), , dev, tid, evt_mask);
}
int dx_distone(int dev, unsigned int tid, unsigned int evt_mask) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_distone, .Dev(dev).Int(tid).Hex(evt_mask), , dev, tid, evt_mask);
}
int dx_deltones(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_deltones, .Dev(dev), , dev); }
// The tone-change calls use kDevice but take no device, so they pass EV_ANYDEV.
int dx_chgfreq(int tonetype, int fq1, int dv1, int fq2, int dv2) {
  DIALAPI_CALL(kVoice, kDevice, EV_ANYDEV, -1, dx_chgfreq, .Int(tonetype).Int(fq1).Int(dv1).Int(fq2).Int(dv2), ,
               tonetype, fq1, dv1, fq2, dv2);
}
int dx_chgdur(int tonetype, int on, int ondv, int off, int offdv) {
  DIALAPI_CALL(kVoice, kDevice, EV_ANYDEV, -1, dx_chgdur, .Int(tonetype).Int(on).Int(ondv).Int(off).Int(offdv), ,
               tonetype, on, ondv, off, offdv);
}
int dx_chgrepcnt(int tonetype, int repcnt) {
  DIALAPI_CALL(kVoice, kDevice, EV_ANYDEV, -1, dx_chgrepcnt, .Int(tonetype).Int(repcnt), , tonetype, repcnt);
}
int dx_initcallp(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_initcallp, .Dev(dev), , dev); }
// Any table type other than SV_SPEEDTBL is traced as "SV_VOLUMETBL", whatever its value.
int dx_setsvmt(int dev, unsigned short tabletype, DX_SVMT* svmtp, unsigned short flag) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_setsvmt,
               .Dev(dev).Raw(tabletype == SV_SPEEDTBL ? "SV_SPEEDTBL" : "SV_VOLUMETBL").Ptr(svmtp).Int(flag), , dev,
               tabletype, svmtp, flag);
}
int dx_getsvmt(int dev, unsigned short tabletype, DX_SVMT* svmtp) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_getsvmt,
               .Dev(dev).Raw(tabletype == SV_SPEEDTBL ? "SV_SPEEDTBL" : "SV_VOLUMETBL").Ptr(svmtp), , dev, tabletype,
               svmtp);
}
// adjsize is cast to short before tracing, so a large unsigned value shows as negative. For
// example, 65535 is traced as -1. The runtime function still gets the unsigned value.
int dx_adjsv(int dev, unsigned short tabletype, unsigned short action, unsigned short adjsize) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_adjsv,
               .Dev(dev).Raw(tabletype == SV_SPEEDTBL ? "SV_SPEEDTBL" : "SV_VOLUMETBL").Hex(action)
                   .Int(static_cast<short>(adjsize)), , dev, tabletype, action, adjsize);
}
// DumpSvcb receives the block count too, so the dump knows how many entries svcbp holds.
int dx_setsvcond(int dev, unsigned short numblk, DX_SVCB* svcbp) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_setsvcond, .Dev(dev).Int(numblk).Ptr(svcbp), DumpSvcb(svcbp, numblk), dev,
               numblk, svcbp);
}
int dx_clrsvcond(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_clrsvcond, .Dev(dev), , dev); }
// Both outputs are traced through IntPtr.
int dx_getcursv(int dev, int* curvolp, int* curspeedp) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_getcursv, .Dev(dev).IntPtr(curvolp).IntPtr(curspeedp), , dev, curvolp,
               curspeedp);
}
// The caller-id buffers are traced only as pointers, so their contents are not in the trace text.
int dx_gtcallid(int dev, unsigned char* bufferp) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_gtcallid, .Dev(dev).Ptr(bufferp), , dev, bufferp);
}
int dx_gtextcallid(int dev, int infotype, unsigned char* bufferp) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_gtextcallid, .Dev(dev).Int(infotype).Ptr(bufferp), , dev, infotype,
               bufferp);
}
int dx_getctinfo(int dev, CT_DEVINFO* ct_devinfop) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_getctinfo, .Dev(dev).Ptr(ct_devinfop), DumpDevinfo(ct_devinfop), dev,
               ct_devinfop);
}
int dx_getxmitslot(int dev, SC_TSINFO* sc_tsinfop) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_getxmitslot, .Dev(dev).Ptr(sc_tsinfop), DumpTsinfo(sc_tsinfop), dev,
               sc_tsinfop);
}
int dx_listen(int dev, SC_TSINFO* sc_tsinfop) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_listen, .Dev(dev).Ptr(sc_tsinfop), DumpTsinfo(sc_tsinfop), dev, sc_tsinfop);
}
int dx_unlisten(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1, dx_unlisten, .Dev(dev), , dev); }
// The ag_ time-slot calls are grouped with the voice family and trace the same way as their dx_
// counterparts.
int ag_getxmitslot(int dev, SC_TSINFO* sc_tsinfop) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, ag_getxmitslot, .Dev(dev).Ptr(sc_tsinfop), DumpTsinfo(sc_tsinfop), dev,
               sc_tsinfop);
}
int ag_listen(int dev, SC_TSINFO* sc_tsinfop) {
  DIALAPI_CALL(kVoice, kDevice, dev, -1, ag_listen, .Dev(dev).Ptr(sc_tsinfop), DumpTsinfo(sc_tsinfop), dev, sc_tsinfop);
}
int ag_unlisten(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1, ag_unlisten, .Dev(dev), , dev); }

// The file calls use kQuiet and EV_ANYDEV, since they act on file handles rather than devices. The
// open flags are traced in hexadecimal.
int dx_fileopen(const char* filep, int oflags, int pmode) {
  DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_fileopen, .Str(filep).Hex(static_cast<unsigned>(oflags)).Int(pmode), ,
               filep, oflags, pmode);
}
int dx_fileclose(int handle) { DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_fileclose, .Int(handle), , handle); }
int dx_fileread(int handle, void* buffp, unsigned int count) {
  DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_fileread, .Int(handle).Ptr(buffp).Int(count), , handle, buffp, count);
}
int dx_filewrite(int handle, const void* buffp, unsigned int count) {
  DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_filewrite, .Int(handle).Ptr(buffp).Int(count), , handle, buffp, count);
}
// The offset is a long and is traced with Int.
long dx_fileseek(int handle, long offset, int origin) {
  DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1L, dx_fileseek, .Int(handle).Int(offset).Int(origin), , handle, offset,
               origin);
}
int dx_filechsize(int handle, long size) {
  DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_filechsize, .Int(handle).Int(size), , handle, size);
}
int dx_filecommit(int handle) { DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_filecommit, .Int(handle), , handle); }
// Every argument slot is empty, so the forwarding lambda calls the runtime function with no
// arguments.
int dx_fileerrno(void) { DIALAPI_CALL(kVoice, kQuiet, EV_ANYDEV, -1, dx_fileerrno, , , ); }

// Defines a device attribute reader of the same shape as the ATDT_ readers: one int device,
// kDevice, and -1L on failure.
#define DIALAPI_ATTR(name) \
  long name(int dev) { DIALAPI_CALL(kVoice, kDevice, dev, -1L, name, .Dev(dev), , dev); }
// Each line below defines one ATDX_ reader through the macro. Adding an attribute takes only
// another line of this kind.
DIALAPI_ATTR(ATDX_TERMMSK)
DIALAPI_ATTR(ATDX_BUFDIGS)
DIALAPI_ATTR(ATDX_CPTERM)
DIALAPI_ATTR(ATDX_CONNTYPE)
DIALAPI_ATTR(ATDX_CPERROR)
DIALAPI_ATTR(ATDX_HOOKST)
DIALAPI_ATTR(ATDX_LINEST)
DIALAPI_ATTR(ATDX_STATE)
DIALAPI_ATTR(ATDX_TRCOUNT)
DIALAPI_ATTR(ATDX_FWVER)
DIALAPI_ATTR(ATDX_CHNUM)
DIALAPI_ATTR(ATDX_ANSRSIZ)
