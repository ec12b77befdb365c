/* A voice library that lacks most functions: dx_open answers 7, nothing else exists. */
__attribute__((visibility("default"))) int dx_open(const char* name, int flags) {
  (void)name;
  (void)flags;
  return 7;
}
