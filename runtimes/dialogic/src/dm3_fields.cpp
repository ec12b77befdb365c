// DM3 message buffers, transaction ids, typed fields of a message body and the
// family's per-thread error.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/dm3.h"

namespace dlgsim {
namespace {

// Each thread sees only the code its own last failing call set. No call in this family resets it
// on success.
thread_local unsigned long dm3_error = 0;

// Bytes one element of a field type takes in a body; 0 for a type not known.
unsigned ElementSize(unsigned long type) {
  switch (type) {
    case QT_INT8:
    case QT_UINT8:
    case QT_CHAR: return 1;
    case QT_UINT16: return 2;
    case QT_UINT24: return 3;
    case QT_UINT32:
    case QT_PARM: return 4;
    case QT_COMPDESC: return sizeof(MNT_COMP_ADDR);
    default: return 0;
  }
}

// Where a field goes and how big it is; false (with the error set) when it does not
// fit below `limit`.
bool Place(unsigned long descriptor, unsigned long position, unsigned long limit, unsigned long& at,
           unsigned long& size) {
  // An unknown type fails here before any bounds are computed.
  const unsigned element = ElementSize(QT_DESC_TYPE(descriptor));
  if (element == 0) {
    SetDm3Error(kDm3BadParameter);
    return false;
  }
  at = position + QT_DESC_OFFSET(descriptor);
  size = element * QT_DESC_COUNT(descriptor);
  // Testing position and at against limit first means limit - at can never wrap. Example: position
  // 10, offset 2, three QT_UINT16 elements gives at 12 and size 6. With limit 16 that fails, since
  // 6 > 4.
  if (position > limit || at > limit || size > limit - at) {
    SetDm3Error(kDm3SmallBuffer);
    return false;
  }
  return true;
}

// Writes the low byte first: 0x0102 in 2 bytes becomes 02 01. GetLittle reverses it.
void PutLittle(unsigned char* out, unsigned long value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned long GetLittle(const unsigned char* in, unsigned bytes) {
  unsigned long v = 0;
  for (unsigned i = 0; i < bytes; ++i) v |= static_cast<unsigned long>(in[i]) << (8 * i);
  return v;
}

// Six bytes: board, node, then component and instance as 16-bit little-endian numbers.
void PutAddress(unsigned char* out, const MNT_COMP_ADDR& a) {
  out[0] = a.board;
  out[1] = a.node;
  PutLittle(out + 2, a.component, 2);
  PutLittle(out + 4, a.instance, 2);
}

MNT_COMP_ADDR GetAddress(const unsigned char* in) {
  MNT_COMP_ADDR a{};
  a.board = in[0];
  a.node = in[1];
  a.component = static_cast<unsigned short>(GetLittle(in + 2, 2));
  a.instance = static_cast<unsigned short>(GetLittle(in + 4, 2));
  return a;
}

}  // namespace

void SetDm3Error(unsigned long code) { dm3_error = code; }

// Sets the error and returns 0, the failure value of the family's int-returning calls.
int Dm3Fail(unsigned long code) {
  SetDm3Error(code);
  return 0;
}

}  // namespace dlgsim

using namespace dlgsim;

// body_size is only range-checked. Every buffer is a whole value-initialized MNT_MMB, so its
// header body_size starts at 0. Allocation failure gives nullptr with kDm3NoMemory.
DLGSIM_API MNT_MMB* mntAllocateMMB(unsigned int body_size) {
  if (body_size > MNT_MAX_BODY) {
    SetDm3Error(kDm3BadParameter);
    return nullptr;
  }
  auto* mmb = new (std::nothrow) MNT_MMB{};
  if (mmb == nullptr) SetDm3Error(kDm3NoMemory);
  return mmb;
}

// Zeroes the header as well as the body.
DLGSIM_API int mntClearMMB(MNT_MMB* mmb) {
  if (mmb == nullptr) return Dm3Fail(kDm3BadParameter);
  *mmb = MNT_MMB{};
  return 1;
}

DLGSIM_API int mntFreeMMB(MNT_MMB* mmb) {
  if (mmb == nullptr) return Dm3Fail(kDm3BadParameter);
  delete mmb;
  return 1;
}

// Ids start at 1 and rise by one per call across all threads.
DLGSIM_API unsigned int mntTransGen(void) {
  static std::atomic<unsigned int> next{1};
  return next++;
}

// Fields are bounded by MNT_MAX_BODY, not by the current body size, so a put may extend the body.
// *position moves just past the field. body_size only grows, so rewriting an earlier field keeps
// the later ones.
DLGSIM_API int qMsgVarFieldPut(MNT_MMB* mmb, unsigned long descriptor, unsigned long* position, const void* value) {
  if (mmb == nullptr || position == nullptr || value == nullptr) return Dm3Fail(kDm3BadParameter);
  unsigned long at = 0, size = 0;
  if (!Place(descriptor, *position, MNT_MAX_BODY, at, size)) return 0;
  const unsigned long type = QT_DESC_TYPE(descriptor);
  const unsigned long count = QT_DESC_COUNT(descriptor);
  unsigned char* out = mmb->body + at;
  const unsigned element = ElementSize(type);
  for (unsigned long i = 0; i < count; ++i, out += element) {
    switch (type) {
      // value is read as an array of the C type matching the field width. For QT_UINT24, only the
      // low three bytes of each unsigned int are written.
      case QT_UINT16: PutLittle(out, static_cast<const unsigned short*>(value)[i], 2); break;
      case QT_UINT24:
      case QT_UINT32:
      case QT_PARM: PutLittle(out, static_cast<const unsigned int*>(value)[i], element); break;
      case QT_COMPDESC: PutAddress(out, static_cast<const MNT_COMP_ADDR*>(value)[i]); break;
      // QT_INT8, QT_UINT8 and QT_CHAR are copied byte for byte.
      default: *out = static_cast<const unsigned char*>(value)[i]; break;
    }
  }
  *position = at + size;
  if (*position > mmb->hdr.body_size) mmb->hdr.body_size = static_cast<unsigned short>(*position);
  return 1;
}

DLGSIM_API int qMsgVarFieldGet(const MNT_MMB* mmb, unsigned long descriptor, unsigned long* position, void* value) {
  if (mmb == nullptr || position == nullptr || value == nullptr) return Dm3Fail(kDm3BadParameter);
  unsigned long at = 0, size = 0;
  // Reads are bounded by the body in use, capped at MNT_MAX_BODY. A field lying past body_size
  // fails with kDm3SmallBuffer and leaves value and *position untouched.
  if (!Place(descriptor, *position, std::min<unsigned long>(mmb->hdr.body_size, MNT_MAX_BODY), at, size)) return 0;
  const unsigned long type = QT_DESC_TYPE(descriptor);
  const unsigned long count = QT_DESC_COUNT(descriptor);
  const unsigned char* in = mmb->body + at;
  const unsigned element = ElementSize(type);
  for (unsigned long i = 0; i < count; ++i, in += element) {
    switch (type) {
      case QT_UINT16: static_cast<unsigned short*>(value)[i] = static_cast<unsigned short>(GetLittle(in, 2)); break;
      case QT_UINT24:
      case QT_UINT32:
      case QT_PARM: static_cast<unsigned int*>(value)[i] = static_cast<unsigned int>(GetLittle(in, element)); break;
      case QT_COMPDESC: static_cast<MNT_COMP_ADDR*>(value)[i] = GetAddress(in); break;
      default: static_cast<unsigned char*>(value)[i] = *in; break;
    }
  }
  *position = at + size;
  return 1;
}

DLGSIM_API unsigned long mntGetLastError(void) { return dm3_error; }

// Text for each of this family's codes; any other code gets "Unknown error".
DLGSIM_API const char* mntErrorText(unsigned long code) {
  switch (code) {
    case 0: return "No error";
    case kDm3Refused: return "The firmware refused the message";
    case kDm3NoDevice: return "No such message path device";
    case kDm3BadHandle: return "Invalid message path";
    case kDm3NoMemory: return "Not enough memory";
    case kDm3BadParameter: return "Invalid parameter";
    case kDm3NotImplemented: return "No DM3 board in the board set";
    case kDm3SmallBuffer: return "The field does not fit in the message";
    case kDm3Busy: return "The resource is in use by another path";
    default: return "Unknown error";
  }
}
