// The hint appended to the Dialogic back end's runtime error messages.
#include "dialogic/dx_error.h"

namespace dialogic {

const char* DxHint(long runtime_error) {
  return runtime_error == kErrBusy
             ? " Voice channel is already busy performing another function (play,record, "
               "get-digits etc.)."
             : "";
}

}  // namespace dialogic
