// Event management: handlers, the current event, board counts and device attributes.
#include <strings.h>

#include <chrono>
#include <cstring>

#include "runtimes/dialogic/src/api.h"

using namespace dlgsim;

// The version the binding layer reports when it finds the runtime.
DLGSIM_API const char qrvlx_product_version[] = "5.1.1 (simulated boards)";

// A null handler, or a device that is neither EV_ANYDEV nor known, is refused. The same
// registration made twice adds a second entry.
DLGSIM_API long sr_enbhdlr(long dev, unsigned long evt, EVTHDLRTYP handler) {
  Call c;
  if (handler == nullptr) return -1;
  if (dev != EV_ANYDEV && c.Dev(static_cast<int>(dev)) == nullptr) return -1;
  c.rt.handlers.push_back({dev, evt, handler});
  return 0;
}

DLGSIM_API long sr_dishdlr(long dev, unsigned long evt, EVTHDLRTYP handler) {
  Call c;
  auto& hs = c.rt.handlers;
  // Only the first entry matching device, event and function exactly is removed.
  // AwaitRunningHandlers is called before returning.
  for (auto it = hs.begin(); it != hs.end(); ++it) {
    if (it->dev == dev && it->evt == evt && it->fn == handler) {
      hs.erase(it);
      c.rt.AwaitRunningHandlers();
      return 0;
    }
  }
  return -1;
}

// A negative timeout waits without limit, and 0 only polls. On timeout it returns -1 and the
// current event stays as it was.
DLGSIM_API long sr_waitevt(long timeout) {
  Call c;
  auto ready = [&] { return !c.rt.unclaimed.empty(); };
  if (timeout < 0) {
    c.rt.unclaimed_cv.wait(c.lock, ready);
  } else if (!c.rt.unclaimed_cv.wait_for(c.lock, std::chrono::milliseconds(timeout), ready)) {
    return -1;
  }
  current_event = std::move(c.rt.unclaimed.front());
  c.rt.unclaimed.pop_front();
  have_current_event = true;
  return 0;
}

// The handle argument is ignored. Each getter reads the event last taken by sr_waitevt, or returns
// -1 before there is one.
DLGSIM_API long sr_getevtdev(unsigned long) { return have_current_event ? current_event.dev : -1; }
DLGSIM_API long sr_getevttype(unsigned long) { return have_current_event ? current_event.type : -1; }
DLGSIM_API long sr_getevtlen(unsigned long) {
  return have_current_event ? static_cast<long>(current_event.data.size()) : -1;
}
DLGSIM_API void* sr_getevtdatap(unsigned long) {
  // An event without data gives null rather than a pointer into an empty buffer.
  if (!have_current_event || current_event.data.empty()) return nullptr;
  return current_event.data.data();
}

DLGSIM_API int sr_getboardcnt(const char* class_namep, int* countp) {
  Call c;
  if (class_namep == nullptr || countp == nullptr) return -1;
  int voice = 0, dti = 0;
  // Every board counts once, as DTI when its dti flag is set and as voice otherwise.
  for (auto& b : c.rt.boards) (b->dti ? dti : voice)++;
  // The class names compare case-insensitively. Fax and MSI always count 0, and any other name is
  // an error.
  if (strcasecmp(class_namep, "Voice") == 0) *countp = voice;
  else if (strcasecmp(class_namep, "DTI") == 0) *countp = dti;
  else if (strcasecmp(class_namep, "Fax") == 0 || strcasecmp(class_namep, "MSI") == 0) *countp = 0;
  else return -1;
  return 0;
}

DLGSIM_API char* ATDV_NAMEP(int dev) {
  // Unknown devices get this static text, so the returned pointer is always usable.
  static char invalid[] = "Invalid Device";
  Call c;
  Device* d = c.Dev(dev);
  return d != nullptr ? d->name.data() : invalid;
}

DLGSIM_API long ATDV_LASTERR(int dev) {
  Call c;
  Device* d = c.Dev(dev);
  return d != nullptr ? d->lasterr : EDX_BADDEV;
}

DLGSIM_API char* ATDV_ERRMSGP(int dev) {
  static char invalid[] = "Invalid device descriptor";
  Call c;
  Device* d = c.Dev(dev);
  return d != nullptr ? d->errmsg.data() : invalid;
}

DLGSIM_API int ATDV_SUBDEVS(int dev) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr) return -1;
  // A board device reports its channel count; a channel device reports 0.
  return d->board != nullptr ? static_cast<int>(d->board->chans.size()) : 0;
}
