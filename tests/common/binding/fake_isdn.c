/* An ISDN library whose requests all fail: call 0x10 lies on line device 3, whose last
 * failure has cause 44; other calls have no line device. */
#define EXPORT __attribute__((visibility("default")))

EXPORT int cc_Close(long linedev) {
  (void)linedev;
  return -1;
}

EXPORT int cc_DropCall(long crn, int cause, unsigned long mode) {
  (void)crn;
  (void)cause;
  (void)mode;
  return -1;
}

EXPORT int cc_CRN2LineDev(long crn, long* linedevp) {
  if (crn != 0x10) return -1;
  *linedevp = 3;
  return 0;
}

EXPORT int cc_CauseValue(long linedev) { return linedev == 3 ? 44 : 0; }

EXPORT int cc_ResultMsg(long linedev, int result_code, char** msg) {
  static char text[] = "Fake cause text";
  *msg = linedev == 3 && result_code == 44 ? text : 0;
  return 0;
}
