// The T1/E1 family's exported functions: time slots, signalling bits and their events.
#include <cerrno>

#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/parm_store.h"

using namespace dlgsim;

namespace {

// Looks up the device and always stores it in *out, even on failure, so the caller can record
// errors against it. Returns null and records EDX_BADDEV when the handle is unknown, is not a
// T1/E1 device, or has no channel; otherwise returns that channel's simulated line.
Line* SlotOf(Call& c, int dev, Device** out) {
  Device* d = c.Dev(dev);
  *out = d;
  if (d == nullptr || !d->dti || d->chan == nullptr) {
    Fail(d, EDX_BADDEV);
    return nullptr;
  }
  return d->chan->line.get();
}

// Clears the device's last error and sets its message to the text for code 0, returning 0 so every
// success path can end with `return Ok(d)`.
int Ok(Device* d) {
  d->lasterr = 0;
  d->errmsg = ErrorText(0);
  return 0;
}

// Renders the low four bits as an ABCD string, most significant bit first; for example 0xC gives
// "1100".
std::string Abcd(unsigned bits) {
  std::string s;
  for (int i = 3; i >= 0; --i) s += (bits >> i) & 1 ? '1' : '0';
  return s;
}

}  // namespace

// The mode argument is ignored. A null name gives -1 without calling the runtime, and any negative
// handle also sets errno to ENOENT.
DLGSIM_API int dt_open(const char* namep, int) {
  Call c;
  int h = namep != nullptr ? c.rt.Open(namep, true) : -1;
  if (h < 0) errno = ENOENT;
  return h;
}

DLGSIM_API int dt_close(int dev) {
  Call c;
  Device* d = c.Dev(dev);
  // Only T1/E1 devices can be closed here; any other handle gives -1 without touching the runtime.
  if (d == nullptr || !d->dti) return -1;
  return c.rt.Close(dev) ? 0 : -1;
}

DLGSIM_API int dt_setevtmsk(int dev, int event, unsigned short bitmask, int action) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || !d->dti) return Fail(d, EDX_BADDEV);
  // DTG_SIGEVT is the only event class accepted. For example, a sigmask of 0x30 with DTA_SUBMSK
  // 0x10 leaves 0x20.
  if (event != DTG_SIGEVT) return Fail(d, EDX_BADPARM);
  switch (action) {
    case DTA_SETMSK: d->sigmask = bitmask; break;
    case DTA_ADDMSK: d->sigmask |= bitmask; break;
    case DTA_SUBMSK: d->sigmask &= ~static_cast<unsigned>(bitmask); break;
    default: return Fail(d, EDX_BADPARM);
  }
  return Ok(d);
}

DLGSIM_API int dt_setidle(int dev, unsigned int state) {
  Call c;
  Device* d = nullptr;
  if (SlotOf(c, dev, &d) == nullptr) return -1;
  // Only the device and the state value are checked before success is reported.
  if (state != DTIS_DISABLE && state != DTIS_ENABLE) return Fail(d, EDX_BADPARM);
  return Ok(d);
}

DLGSIM_API int dt_settssig(int dev, unsigned short bitmask, int action) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  // Only the four low bits may be set; any higher bit rejects the call before the line changes.
  if (bitmask & ~0x0F) return Fail(d, EDX_BADPARM);
  // Runtime bit order is A = 0x01 ... D = 0x08; the line keeps ABCD as bits 3..0.
  unsigned nibble = ((bitmask & DTB_ABIT) ? 8 : 0) | ((bitmask & DTB_BBIT) ? 4 : 0) |
                    ((bitmask & DTB_CBIT) ? 2 : 0) | ((bitmask & DTB_DBIT) ? 1 : 0);
  // The earlier bits are kept so that logging and state changes happen only on a real change;
  // sending the same bits again does nothing.
  unsigned before = l->tx_bits;
  switch (action) {
    case DTA_SETMSK: l->tx_bits = nibble; break;
    case DTA_ADDMSK: l->tx_bits |= nibble; break;
    case DTA_SUBMSK: l->tx_bits &= ~nibble; break;
    default: return Fail(d, EDX_BADPARM);
  }
  if (l->tx_bits != before) {
    CaptureLog(l, "bits " + Abcd(l->tx_bits));
    // A and B on from the program answer or seize; both off release the call.
    bool off_hook = (l->tx_bits & 0xC) == 0xC;
    // For example, while the far end rings, bits reaching 1100 connect the call. Bumping gen makes
    // pending timers that check it, such as the ring chain, stop.
    if (off_hook && l->state == FarState::kRinging) {
      l->state = FarState::kConnected;
      ++l->gen;
    }
    // Only A and B both clear release the call; with one of them still on, the state is left as it
    // was.
    if (!off_hook && (l->tx_bits & 0xC) == 0) {
      l->state = FarState::kIdle;
      l->speech.clear();
      l->speech_start = l->speech_end = -1;
      l->tone.reset();
      ++l->gen;
    }
    l->offhook = off_hook;
  }
  return Ok(d);
}

DLGSIM_API int dt_setsigmod(int dev, int mode) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  if (mode != DTM_SIGINS && mode != DTM_TRANSP) return Fail(d, EDX_BADPARM);
  l->sigmod_insert = mode == DTM_SIGINS;
  return Ok(d);
}

// The second argument is ignored. Completion is posted 150'000 simulated microseconds (150 ms)
// later. The handle is captured, not the device pointer, and is looked up again when the timer
// fires, so a device closed in between gets no event.
DLGSIM_API int dt_xmitwink(int dev, unsigned int) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  CaptureLog(l, "wink");
  std::uint16_t none = 0;
  SimTime t = c.rt.Now() + 150'000;
  int handle = d->handle;
  c.rt.At(t, [handle, none, t] {
    Runtime& rt = Runtime::Get();
    if (rt.Dev(handle) != nullptr) rt.Post(handle, DTEV_WINKCPLT, &none, sizeof none, t);
  });
  return Ok(d);
}

DLGSIM_API int dt_setparm(int dev, unsigned long param, void* valuep) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || !d->dti) return Fail(d, EDX_BADDEV);
  if (valuep == nullptr) return Fail(d, EDX_BADPARM);
  // Any parameter number is accepted and stored in the device's own parameter store, keyed by that
  // number.
  ParamsOf(*d)[param] = FromCell32(valuep);
  return Ok(d);
}

DLGSIM_API int dt_getparm(int dev, unsigned long param, void* valuep) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || !d->dti) return Fail(d, EDX_BADDEV);
  if (valuep == nullptr) return Fail(d, EDX_BADPARM);
  // ParamValue answers for numbers that were never set as well; the value is written back through
  // the 32-bit cell.
  ToCell32(valuep, ParamValue(ParamsOf(*d), param));
  return Ok(d);
}

DLGSIM_API int dt_getctinfo(int dev, CT_DEVINFO* infop) {
  Call c;
  Device* d = nullptr;
  if (SlotOf(c, dev, &d) == nullptr) return -1;
  if (infop == nullptr) return Fail(d, EDX_BADPARM);
  *infop = CT_DEVINFO{};
  infop->ct_devmode = CT_DMNETWORK;
  infop->ct_nettype = d->chan->board->mode == DTMD_E1 ? CT_NTE1 : CT_NTT1;
  infop->ct_busmode = CT_BMSCBUS;
  return Ok(d);
}

DLGSIM_API int dt_getxmitslot(int dev, SC_TSINFO* info) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  // The caller must supply an array of at least one slot; the count is then overwritten with 1.
  if (info == nullptr || info->sc_tsarrayp == nullptr || info->sc_numts < 1) return Fail(d, EDX_BADPARM);
  info->sc_numts = 1;
  info->sc_tsarrayp[0] = l->tx_slot;
  return Ok(d);
}

DLGSIM_API int dt_listen(int dev, SC_TSINFO* info) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  if (info == nullptr || info->sc_tsarrayp == nullptr || info->sc_numts < 1) return Fail(d, EDX_BADPARM);
  // Only the first time slot in the array is used, and it must exist on the bus.
  if (!SlotExists(static_cast<int>(info->sc_tsarrayp[0]))) return Fail(d, EDX_BADPARM);
  SetListen(l, static_cast<int>(info->sc_tsarrayp[0]));
  return Ok(d);
}

DLGSIM_API int dt_unlisten(int dev) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  // -1 means listening to no time slot.
  SetListen(l, -1);
  return Ok(d);
}

DLGSIM_API long ATDT_TSSGBIT(int dev) {
  Call c;
  Device* d = nullptr;
  Line* l = SlotOf(c, dev, &d);
  if (l == nullptr) return -1;
  // Converts from the line's ABCD order (A = 8) back to the runtime order (A = 1). For example, tx
  // 1100 and rx 0000 give 0x3 in the low nibble and 0x0 above it, so the result is 0x03.
  auto runtime_order = [](unsigned nibble) {
    return ((nibble & 8) ? 1u : 0u) | ((nibble & 4) ? 2u : 0u) | ((nibble & 2) ? 4u : 0u) | ((nibble & 1) ? 8u : 0u);
  };
  return static_cast<long>(runtime_order(l->tx_bits) | (runtime_order(l->rx_bits) << 4));
}

DLGSIM_API long ATDT_BDMODE(int dev) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || !d->dti) return Fail(d, EDX_BADDEV);
  // The board comes from the device itself, or else from its channel.
  Board* b = d->board != nullptr ? d->board : d->chan->board;
  if (b->mode == 0) return Fail(d, EDX_BADPROD);  // ISDN boards have no robbed-bit mode
  return b->mode;
}
