// A TAPI provider that offers only lineInitialize (two devices) and lineShutdown: a
// library without most of the functions the back end binds.
#include "runtimes/tapi/include/tapi.h"

extern "C" {

__attribute__((visibility("default"))) int32_t lineInitialize(HLINEAPP* lphLineApp, void*, LINECALLBACK,
                                                              const char*, uint32_t* lpdwNumDevs) {
  *lphLineApp = 0x51;
  *lpdwNumDevs = 2;
  return 0;
}

__attribute__((visibility("default"))) int32_t lineShutdown(HLINEAPP) { return 0; }

}  // extern "C"
