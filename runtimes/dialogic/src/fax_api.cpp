// The fax family's exported functions: the channel-type query of the board scan.
#include "faxlib.h"
#include "runtimes/dialogic/src/api.h"

using namespace dlgsim;

DLGSIM_API long ATFX_CHTYPE(int dev) {
  Call c;
  Device* d = c.Dev(dev);
  if (d == nullptr || d->chan == nullptr || d->dti || !d->chan->voice) return Fail(d, EDX_BADDEV);
  if (!d->chan->board->fax) return Fail(d, EDX_NOSUPPORT);
  d->lasterr = 0;
  d->errmsg = ErrorText(0);
  return DFS_FAX40;
}
