// Counts the IPLink resources board by board with message 18.
#include "voip/resources.h"

#include <mutex>
#include <vector>

#include "platform/kernel/last_error.h"
#include "voip/commands.h"
#include "voip/device.h"
#include "voip/dm3.h"
#include "voip/log.h"
#include "voip/wire.h"

namespace voip {

namespace {

// Count fills these under call_once; after that they are only read.
std::once_flag g_counted;
int g_total = 0;
std::uint32_t g_error = 0;
std::vector<int> g_per_board;

// The count in a message 18 reply: a 32-bit word at offset 4.
int CountOf(const MNT_MMB& reply) {
  // The first word is skipped. A reply shorter than 8 bytes counts as 0 resources.
  BodyReader r(BodyOf(reply));
  std::uint32_t parm = 0, count = 0;
  if (!r.U32(parm) || !r.U32(count)) return 0;
  return static_cast<int>(count);
}

void Count() {
  char name[256] = {};
  // A return of 0 means failure. ERROR_CALL_NOT_IMPLEMENTED is reported as kErrNoDm3; any other
  // error is kept as it is.
  if (mntEnumMpathDevice(0, name, sizeof name) == 0) {
    const unsigned long error = Dm3Error();
    if (error == platform::ERROR_CALL_NOT_IMPLEMENTED) {
      Log("Voip GetNumberOfResources():IPLink is not supported by these Dialogic Drivers.");
      g_error = kErrNoDm3;
    } else {
      Log("Voip GetNumberOfResources():mntEnumMpathDevice() failed %lu '%s'", error, Dm3ErrorText(error));
      g_error = static_cast<std::uint32_t>(error);
    }
    return;
  }
  // Only the first multipath device, index 0, is opened.
  Path path(mntOpenMpath(name, 0));
  if (!path.Valid()) {
    g_error = static_cast<std::uint32_t>(Dm3Error());
    Log("Voip GetNumberOfResources():mntOpenMpath(%s) failed %u '%s'", name, g_error, Dm3ErrorText(g_error));
    return;
  }
  const Body query = QueryResourcesBody();
  // Boards are tried from 0 upward until mntCompFind fails. ERROR_INVALID_PARAMETER is taken as
  // the end of the boards and is not logged.
  for (unsigned board = 0;; ++board) {
    MNT_COMP_ADDR nettsc{};
    if (mntCompFind(path.Get(), board, MNT_ATTR_NETTSC, &nettsc) == 0) {
      const unsigned long error = Dm3Error();
      if (error != platform::ERROR_INVALID_PARAMETER)
        Log("Voip GetNumberOfResources():mntCompFind(%u) failed %lu '%s'", board, error, Dm3ErrorText(error));
      break;  // no more boards
    }
    Mmb mmb = NewMessage(kMsgQueryResources, nettsc, query);
    if (mmb == nullptr || mntSendMessage(path.Get(), mmb.get(), nullptr) == 0) {
      const unsigned long error = Dm3Error();
      Log("Voip GetNumberOfResources():mntSendMessage(18) to board %u failed %lu '%s'", board, error,
          Dm3ErrorText(error));
      // A board that failed still gets an entry of 0, so each entry's index stays equal to its
      // board number, which MapDeviceNumber uses.
      g_per_board.push_back(0);
      continue;
    }
    const int n = CountOf(*mmb);
    g_per_board.push_back(n);
    g_total += n;
  }
  (void)path.Close();
}

}  // namespace

int CountResources() {
  std::call_once(g_counted, Count);
  // The last error is set on every call. A non-zero total clears it, even when some boards failed.
  platform::SetLastError(g_total == 0 ? g_error : 0);
  return g_total;
}

// With per-board counts {3, 0, 2}, numbers 1 to 3 map to board 0 instances 0 to 2, and 4 to 5 map
// to board 2 instances 0 to 1. The numbers 0 and 6 return false.
bool MapDeviceNumber(int device_number, unsigned& board, unsigned& instance) {
  (void)CountResources();
  int first = 1;
  for (std::size_t b = 0; b < g_per_board.size(); ++b) {
    if (device_number >= first && device_number < first + g_per_board[b]) {
      board = static_cast<unsigned>(b);
      instance = static_cast<unsigned>(device_number - first);
      return true;
    }
    first += g_per_board[b];
  }
  return false;
}

}  // namespace voip
