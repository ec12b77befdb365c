/* T1/E1 family of the Dialogic runtime: digital boards (dtiB1) and their time slots
 * (dtiB1T1), transmitted and received signalling bits and their events.
 *
 * ATDT_TSSGBIT() holds the transmitted bits in its low half (DTSG_XMT*) and the
 * received bits in its high half (DTSG_RCV*). A DTEV_SIG event carries one 16-bit word
 * whose bits tell, per signalling bit (A is i = 0 ... D is i = 3): 0x0001 << i the new
 * state, 0x0010 << i that it changed, 0x0100 << i the previous state; 0x1000 alone is a
 * received wink. So A going on is DTMM_AON (0x0011), A going off DTMM_AOFF (0x0110). */
#ifndef QRVLX_DIALOGIC_DTILIB_H
#define QRVLX_DIALOGIC_DTILIB_H

#include "dxxxlib.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DTEV_RCVPDG 0x2048
#define DTEV_T1ERRC 0x2049
#define DTEV_COMRSP 0x204A
#define DTEV_DATRSP 0x204B
#define DTEV_PDDONE 0x204C
#define DTEV_SIG 0x204D
#define DTEV_RETDIAG 0x204E
#define DTEV_WINKCPLT 0x204F
#define DTEV_MTFCNCPT 0x2050
#define DTEV_ERREVT 0x20F0

#define DTMM_AON 0x0011
#define DTMM_BON 0x0022
#define DTMM_CON 0x0044
#define DTMM_DON 0x0088
#define DTMM_AOFF 0x0110
#define DTMM_BOFF 0x0220
#define DTMM_COFF 0x0440
#define DTMM_DOFF 0x0880
#define DTMM_WINK 0x1000

/* dt_setevtmsk() */
#define DTG_SIGEVT 1
#define DTA_SETMSK 0
#define DTA_ADDMSK 1
#define DTA_SUBMSK 2

/* dt_settssig() bits; its actions are DTA_SETMSK (send exactly these), DTA_ADDMSK
 * (turn them on) and DTA_SUBMSK (turn them off). */
#define DTB_ABIT 0x01
#define DTB_BBIT 0x02
#define DTB_CBIT 0x04
#define DTB_DBIT 0x08

/* ATDT_TSSGBIT() */
#define DTSG_XMTA 0x01
#define DTSG_XMTB 0x02
#define DTSG_XMTC 0x04
#define DTSG_XMTD 0x08
#define DTSG_RCVA 0x10
#define DTSG_RCVB 0x20
#define DTSG_RCVC 0x40
#define DTSG_RCVD 0x80

/* dt_setsigmod() and dt_setidle() */
#define DTM_SIGINS 0
#define DTM_TRANSP 1
#define DTIS_DISABLE 0
#define DTIS_ENABLE 1

/* ATDT_BDMODE() of a T1/E1 board; an ISDN board fails the query. */
#define DTMD_T1 1
#define DTMD_E1 2

/* Error numbers of T1/E1 devices (ATDV_LASTERR) share the voice numbering. */

int dt_open(const char* namep, int oflags);
int dt_close(int dev);
int dt_setevtmsk(int dev, int event, unsigned short bitmask, int action);
int dt_setidle(int dev, unsigned int state);
int dt_settssig(int dev, unsigned short bitmask, int action);
int dt_setsigmod(int dev, int mode);
int dt_xmitwink(int dev, unsigned int tmo);
int dt_setparm(int dev, unsigned long param, void* valuep);
int dt_getparm(int dev, unsigned long param, void* valuep);
int dt_getctinfo(int dev, CT_DEVINFO* ct_devinfop);
int dt_getxmitslot(int dev, SC_TSINFO* sc_tsinfop);
int dt_listen(int dev, SC_TSINFO* sc_tsinfop);
int dt_unlisten(int dev);
long ATDT_TSSGBIT(int dev);
long ATDT_BDMODE(int dev);

#ifdef __cplusplus
}
#endif

#endif
