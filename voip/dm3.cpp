// Message buffers of the IPLink layer.
#include "voip/dm3.h"

#include <algorithm>

#include "voip/wire.h"

namespace voip {

namespace {
constexpr unsigned kFirstTransactionId = 1000;
constexpr std::size_t kFieldMax = 256;  // elements of one field
}  // namespace

Mmb NewMessage(std::uint32_t type, const MNT_COMP_ADDR& dest, std::span<const std::uint8_t> body) {
  if (body.size() > MNT_MAX_BODY) return nullptr;
  Mmb mmb(mntAllocateMMB(static_cast<unsigned>(body.size())));
  if (mmb == nullptr || mntClearMMB(mmb.get()) == 0) return nullptr;
  mmb->hdr.type = type;
  unsigned id = mntTransGen();
  while (id < kFirstTransactionId) id = mntTransGen();
  mmb->hdr.trans_id = id;
  mmb->hdr.dest = dest;
  // The body goes in as byte fields of at most 256 elements each, end to end.
  unsigned long position = 0;
  for (std::size_t at = 0; at < body.size(); at += kFieldMax) {
    const std::size_t n = std::min(kFieldMax, body.size() - at);
    if (qMsgVarFieldPut(mmb.get(), FieldDescriptor(kQtUint8, static_cast<std::uint32_t>(n)), &position,
                        body.data() + at) == 0)
      return nullptr;
  }
  return mmb;
}

std::span<const std::uint8_t> BodyOf(const MNT_MMB& mmb) {
  const std::size_t n = std::min<std::size_t>(mmb.hdr.body_size, MNT_MAX_BODY);
  return std::span<const std::uint8_t>(mmb.body, n);
}

unsigned long Dm3Error() { return mntGetLastError(); }

const char* Dm3ErrorText(unsigned long code) {
  const char* text = mntErrorText(code);
  return text != nullptr ? text : "";
}

}  // namespace voip
