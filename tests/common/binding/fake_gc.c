/* A Global Call library whose line devices all fail, with an error it can describe. */
__attribute__((visibility("default"))) int gc_GetNetworkH(long linedev, int* networkdevp) {
  (void)linedev;
  (void)networkdevp;
  return -1;
}

__attribute__((visibility("default"))) int gc_ErrorValue(int* gc_errorp, int* cclibidp, long* cclib_errorp) {
  *gc_errorp = 0x12;
  *cclibidp = 4;
  *cclib_errorp = 0x345;
  return 0;
}

__attribute__((visibility("default"))) int gc_ResultMsg(int cclibid, long result_code, char** msg) {
  static char text[] = "Fake line failure";
  *msg = cclibid == 4 && result_code == 0x345 ? text : 0;
  return 0;
}
