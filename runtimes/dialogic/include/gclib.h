/* Global Call family of the Dialogic runtime, as far as the binding layer uses it: the
 * network device behind a line device and the last error. Not implemented by the
 * simulated boards yet: calls fail through the binding layer. */
#ifndef QRVLX_DIALOGIC_GCLIB_H
#define QRVLX_DIALOGIC_GCLIB_H

#ifdef __cplusplus
extern "C" {
#endif

typedef long LINEDEV;

typedef struct GC_INFO {
  int gcValue;
  char* gcMsg;
  int ccLibId;
  char* ccLibName;
  long ccValue;
  char* ccMsg;
  char* additionalInfo;
} GC_INFO;

int gc_GetNetworkH(LINEDEV linedev, int* networkdevp);
int gc_ErrorValue(int* gc_errorp, int* cclibidp, long* cclib_errorp);
int gc_ResultMsg(int cclibid, long result_code, char** msg);

#ifdef __cplusplus
}
#endif

#endif
