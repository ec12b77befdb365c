/* ISDN (PRI) call control of the Dialogic runtime: line devices opened on a time slot,
 * call references (CRN) of the calls on them, and the cause of a line device's last
 * failure. The block, events and causes are in cclib.h. */
#ifndef QRVLX_DIALOGIC_ISDNLIB_H
#define QRVLX_DIALOGIC_ISDNLIB_H

#include "cclib.h"
#include "gclib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef long CRN;

/* Requests on a line device. */
int cc_Open(LINEDEV* linedevp, const char* devicename, int rfu);
int cc_Close(LINEDEV linedev);
int cc_MakeCall(LINEDEV linedev, CRN* crnp, const char* numberstr, MAKECALL_BLK* makecallp, int timeout,
                unsigned long mode);
int cc_WaitCall(LINEDEV linedev, CRN* crnp, void* waitcallp, int timeout, unsigned long mode);
int cc_Restart(LINEDEV linedev, unsigned long mode);
int cc_GetParm(LINEDEV linedev, int parm_id, long* valuep);
int cc_SetParm(LINEDEV linedev, int parm_id, CC_PARM value);
int cc_StartTrace(LINEDEV linedev, const char* filename);
int cc_StopTrace(LINEDEV linedev);

/* Requests on a call. */
int cc_AcceptCall(CRN crn, int rings, unsigned long mode);
int cc_AnswerCall(CRN crn, int rings, unsigned long mode);
int cc_DropCall(CRN crn, int cause, unsigned long mode);
int cc_ReleaseCall(CRN crn);
int cc_GetANI(CRN crn, char* ani_buf);
int cc_GetDNIS(CRN crn, char* dnis_buf);

/* Events, references and errors. */
int cc_GetCRN(CRN* crnp, void* event_datap);
int cc_CRN2LineDev(CRN crn, LINEDEV* linedevp);
int cc_CauseValue(LINEDEV linedev);
int cc_ResultMsg(LINEDEV linedev, int result_code, char** msg);
int cc_ResultValue(void* event_datap);

#ifdef __cplusplus
}
#endif

#endif
