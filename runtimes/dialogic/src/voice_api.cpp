// The voice family's exported functions.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/parm_store.h"

using namespace dlgsim;

namespace {

// A channel device with a voice part, or null after setting the device's error.
Voice* VoiceOf(Call& c, int dev, Device** out = nullptr) {
  // out is set even when the check fails, so the caller can still pass the device to Fail or Ok. A
  // board device, an unknown one or a DTI device gives EDX_BADDEV, and a channel without a voice
  // part gives EDX_BADPROD.
  Device* d = c.Dev(dev);
  if (out) *out = d;
  if (d == nullptr || d->chan == nullptr || d->dti) {
    Fail(d, EDX_BADDEV);
    return nullptr;
  }
  if (!d->chan->voice) {
    Fail(d, EDX_BADPROD);
    return nullptr;
  }
  return d->chan->voice.get();
}

int Ok(Device* d) {
  // Success resets the device's last error and its text to those of code 0. A null device is
  // allowed, and the result is always 0.
  if (d) {
    d->lasterr = 0;
    d->errmsg = ErrorText(0);
  }
  return 0;
}

// The template being built by this thread (dx_bld* then dx_addtone).
thread_local ToneTemplate building;
// Both are per thread, so threads building templates at once do not mix their fields. dx_addtone
// clears the flag once a template is added.
thread_local bool have_building = false;

// A template built but not yet added is overwritten by the next dx_bld* call.
int Build(ToneTemplate t) {
  building = t;
  have_building = true;
  return 0;
}

thread_local int file_errno = 0;

// errno is recorded only when the result is negative; a success clears it to 0.
int FileResult(long r) {
  file_errno = r < 0 ? errno : 0;
  return static_cast<int>(r);
}

}  // namespace

DLGSIM_API int dx_open(const char* namep, int) {
  Call c;
  int h = namep != nullptr ? c.rt.Open(namep, false) : -1;
  // Any failure, including a null name, sets errno to ENOENT.
  if (h < 0) errno = ENOENT;
  return h;
}

DLGSIM_API int dx_close(int dev) {
  Call c;
  Device* d = c.Dev(dev);
  // DTI devices are refused here and are not closed by this call.
  if (d == nullptr || d->dti) return -1;
  return c.rt.Close(dev) ? 0 : -1;
}

DLGSIM_API int dx_play(int dev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  // A negative StartOp result returns -1 and leaves its error in place; otherwise Ok clears the
  // device's error.
  return StartOp(d, {.kind = TDX_PLAY, .mode = mode, .tpt = tptp, .iott = iottp}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_playiottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  // Unlike dx_play, this form needs the extra parameter block.
  if (xpbp == nullptr) return Fail(d, EDX_XPBPARM);
  return StartOp(d, {.kind = TDX_PLAY, .mode = mode, .tpt = tptp, .iott = iottp, .xpb = xpbp}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_rec(int dev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  return StartOp(d, {.kind = TDX_RECORD, .mode = mode, .tpt = tptp, .iott = iottp}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_reciottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  if (xpbp == nullptr) return Fail(d, EDX_XPBPARM);
  return StartOp(d, {.kind = TDX_RECORD, .mode = mode, .tpt = tptp, .iott = iottp, .xpb = xpbp}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_mreciottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode,
                               SC_TSINFO* tsinfop) {
  Call c;
  Device* d = c.Dev(dev);
  // Every listed time slot is checked before the record starts, so one unknown slot fails the
  // whole call.
  if (xpbp == nullptr || tsinfop == nullptr || tsinfop->sc_numts == 0 || tsinfop->sc_tsarrayp == nullptr)
    return Fail(d, EDX_BADPARM);
  for (unsigned long i = 0; i < tsinfop->sc_numts; ++i)
    if (!SlotExists(static_cast<int>(tsinfop->sc_tsarrayp[i]))) return Fail(d, EDX_BADPARM);
  return StartOp(d, {.kind = TDX_RECORD, .mode = mode, .tpt = tptp, .iott = iottp, .xpb = xpbp, .mix = tsinfop}) < 0
             ? -1
             : Ok(d);
}

DLGSIM_API int dx_setuio(DX_UIO uioblk) {
  Call c;
  // All three callbacks are required. They are stored for the whole runtime, not per device.
  if (uioblk.u_read == nullptr || uioblk.u_write == nullptr || uioblk.u_seek == nullptr) return -1;
  c.rt.uio = uioblk;
  return 0;
}

DLGSIM_API int dx_setchxfercnt(int dev, int bufsize_id) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  // Buffer size ids 0 to 4 are accepted.
  if (bufsize_id < 0 || bufsize_id > 4) return Fail(d, EDX_BADPARM);
  v->xfer_size_id = bufsize_id;
  return Ok(d);
}

DLGSIM_API int dx_getdig(int dev, DV_TPT* tptp, DV_DIGIT* digitp, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  if (digitp == nullptr) return Fail(d, EDX_BADPARM);
  // StartOp's non-negative result is returned as it is, not replaced by 0.
  int r = StartOp(d, {.kind = TDX_GETDIG, .mode = mode, .tpt = tptp, .digits = digitp});
  if (r < 0) return -1;
  Ok(d);
  return r;
}

DLGSIM_API int dx_clrdigbuf(int dev) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  v->digits.clear();
  return Ok(d);
}

DLGSIM_API int dx_setdigtyp(int dev, unsigned short dmask) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  // Only the low six bits may be set: a mask with 0x40 fails with EDX_DIGTYPE.
  if (dmask & ~0x3F) return Fail(d, EDX_DIGTYPE);
  v->digtypes = dmask;
  return Ok(d);
}

DLGSIM_API int dx_dial(int dev, const char* dialstrp, DX_CAP* capp, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  if (dialstrp == nullptr) return Fail(d, EDX_BADPARM);
  // The DX_CALLP bit turns a dial into a dial with call progress analysis.
  int kind = (mode & DX_CALLP) ? TDX_CALLP : TDX_DIAL;
  return StartOp(d, {.kind = kind, .mode = mode, .dial = dialstrp, .cap = capp}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_sethook(int dev, int hookstate, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  if (hookstate != DX_ONHOOK && hookstate != DX_OFFHOOK) return Fail(d, EDX_BADPARM);
  return StartOp(d, {.kind = TDX_SETHOOK, .mode = mode, .hook = hookstate}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_wink(int dev, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  return StartOp(d, {.kind = TDX_WINK, .mode = mode}) < 0 ? -1 : Ok(d);
}

DLGSIM_API int dx_stopch(int dev, unsigned short mode) {
  Call c;
  Device* d = c.Dev(dev);
  // Any existing device is accepted, whether board, DTI or channel.
  if (d == nullptr) return Fail(d, EDX_BADDEV);
  // The stop is synchronous unless EV_ASYNC is set. StopOp reports no failure, so the call always
  // succeeds for a known device.
  StopOp(d, !(mode & EV_ASYNC));
  return Ok(d);
}

DLGSIM_API int dx_setevtmsk(int dev, unsigned int mask) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr || d->dti) return Fail(d, EDX_BADDEV);
  d->evtmask = mask;
  return Ok(d);
}

DLGSIM_API int dx_setparm(int dev, unsigned long parm, void* valuep) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->dti) return Fail(d, EDX_BADDEV);
  if (valuep == nullptr) return Fail(d, EDX_BADPARM);
  const long value = FromCell16(valuep);
  // Any parameter number is stored without a range check; dx_getparm reads it back through
  // ParamValue.
  ParamsOf(*d)[parm] = value;
  // The ring count is the line's too: the far end counts its rings against it.
  if (parm == DXCH_RINGCNT && d->chan && d->chan->line) d->chan->line->params[parm] = value;
  return Ok(d);
}

DLGSIM_API int dx_getparm(int dev, unsigned long parm, void* valuep) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->dti) return Fail(d, EDX_BADDEV);
  if (valuep == nullptr) return Fail(d, EDX_BADPARM);
  ToCell16(valuep, ParamValue(ParamsOf(*d), parm));
  return Ok(d);
}

DLGSIM_API int dx_bldtngen(TN_GEN* tngenp, unsigned short freq1, unsigned short freq2, short ampl1,
                           short ampl2, short duration) {
  // No device or lock is involved; a second frequency of 0 makes a single tone.
  if (tngenp == nullptr) return -1;
  tngenp->tg_dflag = freq2 != 0 ? TN_DUAL : TN_SINGLE;
  tngenp->tg_freq1 = freq1;
  tngenp->tg_freq2 = freq2;
  tngenp->tg_ampl1 = ampl1;
  tngenp->tg_ampl2 = ampl2;
  tngenp->tg_dur = duration;
  return 0;
}

DLGSIM_API int dx_playtone(int dev, TN_GEN* tngenp, DV_TPT* tptp, int mode) {
  Call c;
  Device* d = c.Dev(dev);
  return StartOp(d, {.kind = TDX_PLAYTONE, .mode = static_cast<unsigned short>(mode), .tpt = tptp, .tone = tngenp}) < 0
             ? -1 : Ok(d);
}

DLGSIM_API int dx_bldst(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int) {
  // The last argument is ignored, and a tone id or frequency of 0 is refused. The fields follow
  // ToneTemplate's order: id, first frequency and deviation, second, then on, off and repeat
  // timings.
  if (tid == 0 || freq == 0) return -1;
  return Build({tid, freq, fqdev});
}

DLGSIM_API int dx_blddt(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2,
                        unsigned int fq2dev, unsigned int) {
  if (tid == 0 || freq1 == 0 || freq2 == 0) return -1;
  return Build({tid, freq1, fq1dev, freq2, fq2dev});
}

DLGSIM_API int dx_bldstcad(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int ontime,
                           unsigned int ontdev, unsigned int offtime, unsigned int oftdev, unsigned int repcnt) {
  if (tid == 0 || freq == 0) return -1;
  // The two zeros are the absent second frequency and its deviation.
  return Build({tid, freq, fqdev, 0, 0, ontime, ontdev, offtime, oftdev, repcnt});
}

DLGSIM_API int dx_blddtcad(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2,
                           unsigned int fq2dev, unsigned int ontime, unsigned int ontdev, unsigned int offtime,
                           unsigned int oftdev, unsigned int repcnt) {
  if (tid == 0 || freq1 == 0 || freq2 == 0) return -1;
  return Build({tid, freq1, fq1dev, freq2, fq2dev, ontime, ontdev, offtime, oftdev, repcnt});
}

DLGSIM_API int dx_addtone(int dev, unsigned char digit, unsigned char digtype) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  // A template must be built first on this thread. A second dx_addtone without a new dx_bld*
  // fails.
  if (!have_building) return Fail(d, EDX_TONEID);
  for (const ToneTemplate& t : v->tones)
    if (t.id == building.id) return Fail(d, EDX_TONEID);
  ToneTemplate t = building;
  t.digit = digit;
  t.digtype = digtype;
  t.on_events = true;  // templates report tone-on until dx_distone
  v->tones.push_back(t);
  have_building = false;
  return Ok(d);
}

namespace {

// dx_enbtone and dx_distone: switch a template's tone-on and tone-off events.
int SetToneEvents(int dev, unsigned int tid, unsigned int evt_mask, bool enabled) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  // Only the first template with the id changes. Both mask bits may be given at once, and other
  // bits are ignored.
  for (ToneTemplate& t : v->tones) {
    if (t.id != tid) continue;
    if (evt_mask & DM_TONEON) t.on_events = enabled;
    if (evt_mask & DM_TONEOFF) t.off_events = enabled;
    return Ok(d);
  }
  return Fail(d, EDX_TONEID);
}

}  // namespace

DLGSIM_API int dx_enbtone(int dev, unsigned int tid, unsigned int evt_mask) {
  return SetToneEvents(dev, tid, evt_mask, true);
}

DLGSIM_API int dx_distone(int dev, unsigned int tid, unsigned int evt_mask) {
  return SetToneEvents(dev, tid, evt_mask, false);
}

DLGSIM_API int dx_deltones(int dev) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  v->tones.clear();
  return Ok(d);
}

DLGSIM_API int dx_chgfreq(int tonetype, int fq1, int dv1, int fq2, int dv2) {
  Call c;
  // The call-progress tone definitions are not per device: a change applies wherever CpaToneById's
  // table is used.
  CpaToneDef* t = CpaToneById(tonetype);
  if (t == nullptr || fq1 <= 0) return -1;
  t->f1 = fq1;
  t->f1dev = dv1;
  t->f2 = fq2;
  t->f2dev = dv2;
  return 0;
}

DLGSIM_API int dx_chgdur(int tonetype, int on, int ondv, int off, int offdv) {
  Call c;
  CpaToneDef* t = CpaToneById(tonetype);
  if (t == nullptr || on < 0) return -1;
  t->on = on;
  t->ondev = ondv;
  t->off = off;
  t->offdev = offdv;
  return 0;
}

DLGSIM_API int dx_chgrepcnt(int tonetype, int repcnt) {
  Call c;
  CpaToneDef* t = CpaToneById(tonetype);
  if (t == nullptr || repcnt < 0) return -1;
  t->rep = repcnt;
  return 0;
}

DLGSIM_API int dx_initcallp(int dev) {
  Call c;
  Device* d = nullptr;
  // Only checks that the device is a channel with a voice part; nothing else is set up.
  return VoiceOf(c, dev, &d) == nullptr ? -1 : Ok(d);
}

DLGSIM_API int dx_setsvmt(int dev, unsigned short tabletype, DX_SVMT* svmtp, unsigned short) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  if (svmtp == nullptr || (tabletype != SV_SPEEDTBL && tabletype != SV_VOLUMETBL)) return Fail(d, EDX_BADPARM);
  // Speed steps below -100 % would stop the play altogether.
  if (tabletype == SV_SPEEDTBL)
    for (int i = 0; i < 10; ++i)
      if (svmtp->decrease[i] <= -100) return Fail(d, EDX_SVMTRANGE);
  (tabletype == SV_SPEEDTBL ? v->speed : v->volume) = *svmtp;
  // The table is copied, so the caller's struct may be reused.
  return Ok(d);
}

DLGSIM_API int dx_getsvmt(int dev, unsigned short tabletype, DX_SVMT* svmtp) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  if (svmtp == nullptr || (tabletype != SV_SPEEDTBL && tabletype != SV_VOLUMETBL)) return Fail(d, EDX_BADPARM);
  *svmtp = tabletype == SV_SPEEDTBL ? v->speed : v->volume;
  return Ok(d);
}

DLGSIM_API int dx_adjsv(int dev, unsigned short tabletype, unsigned short action, unsigned short adjsize) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  if (tabletype != SV_SPEEDTBL && tabletype != SV_VOLUMETBL) return Fail(d, EDX_BADPARM);
  // Speed and volume each keep their own position, from -10 to 10 with 0 as the origin.
  int* pos = tabletype == SV_SPEEDTBL ? &v->speed_pos : &v->volume_pos;
  auto size = static_cast<short>(adjsize);
  if (action == SV_TOGGLE) {
    // Toggle supports only a return to the origin, which resets the position to 0.
    if (size != SV_TOGORIGIN) return Fail(d, EDX_BADPARM);
    *pos = 0;
  } else if (action == SV_RELCURPOS) {
    *pos = std::clamp(*pos + size, -10, 10);
  } else if (action == SV_ABSPOS) {
    // A relative step is clamped (8 + 5 gives 10), but an absolute position outside -10..10 is
    // refused.
    if (size < -10 || size > 10) return Fail(d, EDX_BADPARM);
    *pos = size;
  } else {
    return Fail(d, EDX_BADPARM);
  }
  // Called after a change to either table, volume included.
  OnSpeedChange(v);
  return Ok(d);
}

DLGSIM_API int dx_setsvcond(int dev, unsigned short numblk, DX_SVCB* svcbp) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  // One to twenty blocks are copied and replace any earlier conditions.
  if (numblk == 0 || numblk > 20 || svcbp == nullptr) return Fail(d, EDX_SVADJBLKS);
  v->svconds.assign(svcbp, svcbp + numblk);
  return Ok(d);
}

DLGSIM_API int dx_clrsvcond(int dev) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  v->svconds.clear();
  return Ok(d);
}

DLGSIM_API int dx_getcursv(int dev, int* curvolp, int* curspeedp) {
  Call c;
  Device* d = nullptr;
  Voice* v = VoiceOf(c, dev, &d);
  if (v == nullptr) return -1;
  if (curvolp == nullptr || curspeedp == nullptr) return Fail(d, EDX_BADPARM);
  auto value = [](const DX_SVMT& t, int pos) {
    // Position -1 reads decrease[9] and -10 reads decrease[0]; position 1 reads increase[0] and 10
    // reads increase[9].
    return pos == 0 ? t.origin : pos < 0 ? t.decrease[10 + pos] : t.increase[pos - 1];
  };
  *curvolp = value(v->volume, v->volume_pos);
  *curspeedp = value(v->speed, v->speed_pos);
  return Ok(d);
}

DLGSIM_API int dx_gtcallid(int dev, unsigned char* bufferp) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr || !d->chan->line) return Fail(d, EDX_BADDEV);
  if (bufferp == nullptr) return Fail(d, EDX_BADPARM);
  Line* l = d->chan->line.get();
  // The line must carry caller id. The special numbers "P" and "O" fail with the blocked and
  // out-of-area errors instead of being copied.
  if (!l->callid || l->ani.empty()) return Fail(d, EDX_CLIDINFO);
  if (l->ani == "P") return Fail(d, EDX_CLIDBLK);
  if (l->ani == "O") return Fail(d, EDX_CLIDOOA);
  // The buffer must hold 81 bytes: at most 80 characters plus the terminator.
  std::snprintf(reinterpret_cast<char*>(bufferp), 81, "%s", l->ani.c_str());
  return Ok(d);
}

DLGSIM_API int dx_gtextcallid(int dev, int infotype, unsigned char* bufferp) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr || !d->chan->line) return Fail(d, EDX_BADDEV);
  if (bufferp == nullptr) return Fail(d, EDX_BADPARM);
  Line* l = d->chan->line.get();
  // Unlike dx_gtcallid, this does not treat "P" or "O" specially.
  const std::string* text = infotype == CLIDINFO_CALLID      ? &l->ani
                            : infotype == CLIDINFO_DIALEDNUM ? &l->dnis
                            : infotype == CLIDINFO_NAME      ? &l->caller_name
                                                             : nullptr;
  if (text == nullptr) return Fail(d, EDX_BADPARM);
  if (!l->callid || text->empty()) return Fail(d, EDX_CLIDINFO);
  std::snprintf(reinterpret_cast<char*>(bufferp), 81, "%s", text->c_str());
  return Ok(d);
}

DLGSIM_API int dx_getctinfo(int dev, CT_DEVINFO* infop) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr || d->dti) return Fail(d, EDX_BADDEV);
  if (infop == nullptr) return Fail(d, EDX_BADPARM);
  *infop = CT_DEVINFO{};
  // Fixed values for every channel. Only the mode and network type depend on whether the channel
  // has a line.
  infop->ct_prodid = 0x41D;
  infop->ct_devfamily = CT_DFD41D;
  infop->ct_devmode = d->chan->line ? CT_DMNETWORK : CT_DMRESOURCE;
  infop->ct_nettype = d->chan->line ? CT_NTANALOG : CT_NTNONE;
  infop->ct_busmode = CT_BMSCBUS;
  infop->ct_busencoding = CT_BEULAW;
  return Ok(d);
}

namespace {

// Exactly one slot is written and sc_numts is set to 1, so the caller's array needs at least one
// entry.
int GetSlot(Call& c, int dev, SC_TSINFO* info, bool want_line) {
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr) return Fail(d, EDX_BADDEV);
  if (info == nullptr || info->sc_tsarrayp == nullptr || info->sc_numts < 1) return Fail(d, EDX_BADPARM);
  if (want_line ? !d->chan->line : !d->chan->voice) return Fail(d, EDX_BADPROD);
  info->sc_numts = 1;
  info->sc_tsarrayp[0] = want_line ? d->chan->line->tx_slot : d->chan->voice->tx_slot;
  return Ok(d);
}

// A null info means unlisten, with slot -1; otherwise only the first slot in the array is used.
int Listen(Call& c, int dev, SC_TSINFO* info, bool line) {
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr) return Fail(d, EDX_BADDEV);
  if (line ? !d->chan->line : !d->chan->voice) return Fail(d, EDX_BADPROD);
  int slot = -1;
  if (info != nullptr) {
    if (info->sc_tsarrayp == nullptr || info->sc_numts < 1) return Fail(d, EDX_BADPARM);
    slot = static_cast<int>(info->sc_tsarrayp[0]);
    if (!SlotExists(slot)) return Fail(d, EDX_BADPARM);
  }
  if (line) SetListen(d->chan->line.get(), slot);
  else SetListen(d->chan->voice.get(), slot);
  return Ok(d);
}

}  // namespace

DLGSIM_API int dx_getxmitslot(int dev, SC_TSINFO* info) { Call c; return GetSlot(c, dev, info, false); }
DLGSIM_API int dx_listen(int dev, SC_TSINFO* info) {
  Call c;
  // Null is refused here, because Listen would take it as an unlisten.
  if (info == nullptr) return Fail(c.Dev(dev), EDX_BADPARM);
  return Listen(c, dev, info, false);
}
DLGSIM_API int dx_unlisten(int dev) { Call c; return Listen(c, dev, nullptr, false); }
DLGSIM_API int ag_getxmitslot(int dev, SC_TSINFO* info) { Call c; return GetSlot(c, dev, info, true); }
DLGSIM_API int ag_listen(int dev, SC_TSINFO* info) {
  Call c;
  if (info == nullptr) return Fail(c.Dev(dev), EDX_BADPARM);
  return Listen(c, dev, info, true);
}
DLGSIM_API int ag_unlisten(int dev) { Call c; return Listen(c, dev, nullptr, true); }

DLGSIM_API int dx_fileopen(const char* filep, int oflags, int pmode) {
  if (filep == nullptr) {
    file_errno = EINVAL;
    return -1;
  }
  // O_CLOEXEC is always added, so the descriptor does not pass to an exec'd program.
  return FileResult(open(filep, oflags | O_CLOEXEC, pmode));
}
DLGSIM_API int dx_fileclose(int handle) { return FileResult(close(handle)); }
DLGSIM_API int dx_fileread(int handle, void* buffp, unsigned int count) {
  return FileResult(read(handle, buffp, count));
}
DLGSIM_API int dx_filewrite(int handle, const void* buffp, unsigned int count) {
  return FileResult(write(handle, buffp, count));
}
DLGSIM_API long dx_fileseek(int handle, long offset, int origin) {
  // Kept apart from FileResult because lseek's long result must not be cut to int.
  long r = lseek(handle, offset, origin);
  file_errno = r < 0 ? errno : 0;
  return r;
}
DLGSIM_API int dx_filechsize(int handle, long size) { return FileResult(ftruncate(handle, size)); }
DLGSIM_API int dx_filecommit(int handle) { return FileResult(fsync(handle)); }
// The errno from this thread's last dx_file* call, or 0 after a success.
DLGSIM_API int dx_fileerrno(void) { return file_errno; }

namespace {

// DTI devices fail with EDX_BADDEV. For board devices v is null, and each getter decides what that
// means.
long Attr(int dev, long (*get)(Device*, Voice*)) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->dti) return Fail(d, EDX_BADDEV);
  Voice* v = d->chan != nullptr ? d->chan->voice.get() : nullptr;
  return get(d, v);
}

}  // namespace

DLGSIM_API long ATDX_TERMMSK(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long { return v ? v->termmsk : Fail(d, EDX_BADPROD); });
}
DLGSIM_API long ATDX_BUFDIGS(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long {
    return v ? static_cast<long>(v->digits.size()) : Fail(d, EDX_BADPROD);
  });
}
DLGSIM_API long ATDX_CPTERM(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long { return v ? v->cpterm : Fail(d, EDX_BADPROD); });
}
DLGSIM_API long ATDX_CONNTYPE(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long { return v ? v->conntype : Fail(d, EDX_BADPROD); });
}
DLGSIM_API long ATDX_CPERROR(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long { return v ? v->cperror : Fail(d, EDX_BADPROD); });
}
DLGSIM_API long ATDX_HOOKST(int dev) {
  return Attr(dev, [](Device* d, Voice*) -> long {
    if (d->chan == nullptr || !d->chan->line) return Fail(d, EDX_BADPROD);
    return d->chan->line->offhook ? DX_OFFHOOK : DX_ONHOOK;
  });
}
DLGSIM_API long ATDX_LINEST(int dev) {
  return Attr(dev, [](Device* d, Voice*) -> long {
    if (d->chan == nullptr || !d->chan->line) return Fail(d, EDX_BADPROD);
    Line* l = d->chan->line.get();
    SimTime now = Runtime::Get().Now();
    // The far end is speaking only within [speech_start, speech_end); a negative start means no
    // speech is set.
    bool speaking = l->speech_start >= 0 && l->speech_start <= now && now < l->speech_end;
    long st = 0;
    if (!speaking) st |= RLS_SILENCE;
    // Each bit is set on the condition it tests: line current when the far end hung up or the
    // channel is on hook, ring when the far end is not ringing.
    if (l->state == FarState::kHungUp || !l->offhook) st |= RLS_LCSENSE;
    if (l->state != FarState::kRinging) st |= RLS_RING;
    if (!l->offhook) st |= RLS_HOOK;
    return st;
  });
}
DLGSIM_API long ATDX_STATE(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long {
    // A board device without a voice part reports idle rather than an error.
    if (v == nullptr) return d->board ? CS_IDLE : Fail(d, EDX_BADPROD);
    return v->state;
  });
}
DLGSIM_API long ATDX_TRCOUNT(int dev) {
  return Attr(dev, [](Device* d, Voice* v) -> long { return v ? v->trcount : Fail(d, EDX_BADPROD); });
}
DLGSIM_API long ATDX_FWVER(int dev) { return Attr(dev, [](Device*, Voice*) -> long { return 0x0101; }); }
DLGSIM_API long ATDX_CHNUM(int dev) {
  return Attr(dev, [](Device* d, Voice*) -> long {
    // A board device reports its channel count, and a channel device its own number.
    return d->board ? static_cast<long>(d->board->chans.size()) : d->chan->number;
  });
}
DLGSIM_API long ATDX_ANSRSIZ(int dev) {
  // Always 0 for a device with a voice part.
  return Attr(dev, [](Device* d, Voice* v) -> long { return v ? 0 : Fail(d, EDX_BADPROD); });
}
