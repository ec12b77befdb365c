/* Event management of the Dialogic runtime: handlers, the current event, board counts,
 * device names and last errors.
 *
 * Events are delivered on the runtime's own thread. A handler registered with
 * sr_enbhdlr() is called once per matching event; inside it sr_getevtdev(0),
 * sr_getevttype(0), sr_getevtdatap(0) and sr_getevtlen(0) describe the event being
 * delivered. Events that no handler takes wait for sr_waitevt(). */
#ifndef QRVLX_DIALOGIC_SRLLIB_H
#define QRVLX_DIALOGIC_SRLLIB_H

#ifdef __cplusplus
extern "C" {
#endif

#define EV_ANYDEV (-1)
#define EV_ANYEVT (-1L)
#define EV_SYNC 0x0000
#define EV_ASYNC 0x8000

/* The handler's argument is the event handle (always 0 here: "the current event"). */
typedef long (*EVTHDLRTYP)(unsigned long ehandle);

long sr_enbhdlr(long dev, unsigned long evt, EVTHDLRTYP handler);
long sr_dishdlr(long dev, unsigned long evt, EVTHDLRTYP handler);
/* Waits up to timeout ms (-1: for ever) for an event that no handler took; it becomes
 * the calling thread's current event. Returns 0, or -1 on time-out. */
long sr_waitevt(long timeout);
long sr_getevtdev(unsigned long ehandle);
long sr_getevttype(unsigned long ehandle);
long sr_getevtlen(unsigned long ehandle);
void* sr_getevtdatap(unsigned long ehandle);
/* Number of boards of a class ("Voice", "DTI", "Fax", "MSI"). Returns 0 or -1. */
int sr_getboardcnt(const char* class_namep, int* countp);

/* Attributes of any device. ATDV_NAMEP gives "Invalid Device" for an unknown one. */
char* ATDV_NAMEP(int dev);
long ATDV_LASTERR(int dev);
char* ATDV_ERRMSGP(int dev);
int ATDV_SUBDEVS(int dev);

#ifdef __cplusplus
}
#endif

#endif
