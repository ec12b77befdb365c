// Wrappers of the DM3 family (mnt*, qMsg*): message paths, buffers and their fields,
// components and clusters. The boolean calls trace as "=%d[True]" / "=%d[False]".
#include "common/binding/wrap.h"

using namespace dialapi;

namespace {

// Renders a component address as "board:node:component:instance", so the trace shows what the
// address holds rather than where it is. For example, board 1, node 0, component 5 and instance 2
// give "1:0:5:2". A null address becomes "NULL" and is never dereferenced. snprintf stops at the
// 48-byte buffer, so an over-long rendering is cut off rather than written past the end.
std::string Addr(const MNT_COMP_ADDR* a) {
  if (a == nullptr) return "NULL";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u:%u:%u:%u", a->board, a->node, a->component, a->instance);
  return buf;
}

}  // namespace

// The DM3 wrappers are not tied to one device, so they pass EV_ANYDEV. Each hands Invoke its
// failure value and a lambda that forwards the same arguments, in the same order, to a function
// pointer of this wrapper's own type.
int mntEnumMpathDevice(unsigned int index, char* name, unsigned int size) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntEnumMpathDevice, .Int(index).Ptr(name).Int(size), , index, name, size);
}
// A path handle is not a boolean result, so this call uses kPlain rather than kDm3Bool. Its
// failure value is MNT_INVALID_HANDLE, not 0.
MNT_HANDLE mntOpenMpath(const char* name, int overlapped) {
  DIALAPI_CALL(kDm3, kPlain, EV_ANYDEV, MNT_INVALID_HANDLE, mntOpenMpath, .Str(name).Int(overlapped), , name,
               overlapped);
}
int mntCloseMpath(MNT_HANDLE path) { DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntCloseMpath, .Int(path), , path); }
int mntGetMpathAddr(MNT_HANDLE path, MNT_COMP_ADDR* addr) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntGetMpathAddr, .Int(path).Ptr(addr), , path, addr);
}
int mntSetExitNotify(MNT_HANDLE path, int enable) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntSetExitNotify, .Int(path).Int(enable), , path, enable);
}
// The last traced item is the message type from the buffer header, or -1 when mmb is null. This
// means the header is read only through a non-null pointer. It is traced only: the runtime
// function still gets just path, mmb and overlapped.
int mntSendMessage(MNT_HANDLE path, MNT_MMB* mmb, MNT_OVERLAPPED* overlapped) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntSendMessage,
               .Int(path).Ptr(mmb).Ptr(overlapped).Int(mmb != nullptr ? static_cast<long>(mmb->hdr.type) : -1), , path,
               mmb, overlapped);
}
// The null pointer is cast so that the failure value has the function's MNT_MMB* return type
// instead of int.
MNT_MMB* mntAllocateMMB(unsigned int body_size) {
  DIALAPI_CALL(kDm3, kPlain, EV_ANYDEV, static_cast<MNT_MMB*>(nullptr), mntAllocateMMB, .Int(body_size), , body_size);
}
int mntClearMMB(MNT_MMB* mmb) { DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClearMMB, .Ptr(mmb), , mmb); }
int mntFreeMMB(MNT_MMB* mmb) { DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntFreeMMB, .Ptr(mmb), , mmb); }
// The text and dump chains are both empty, so the trace text is built from the name alone. The
// variadic part is empty as well, so the runtime function is called with no arguments.
unsigned int mntTransGen() { DIALAPI_CALL(kDm3, kQuiet, EV_ANYDEV, 0u, mntTransGen, , ); }
// The field descriptor, position and value are not traced. Both text and dump are empty, and the
// group is kSilent.
int qMsgVarFieldPut(MNT_MMB* mmb, unsigned long descriptor, unsigned long* position, const void* value) {
  DIALAPI_CALL(kDm3, kSilent, EV_ANYDEV, 0, qMsgVarFieldPut, , , mmb, descriptor, position, value);
}
int qMsgVarFieldGet(const MNT_MMB* mmb, unsigned long descriptor, unsigned long* position, void* value) {
  DIALAPI_CALL(kDm3, kSilent, EV_ANYDEV, 0, qMsgVarFieldGet, , , mmb, descriptor, position, value);
}
// comp is an output that the call fills, so it is traced as a pointer. The calls below, which read
// an address, trace its fields through Addr instead.
int mntCompFind(MNT_HANDLE path, unsigned int board, unsigned int attribute, MNT_COMP_ADDR* comp) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntCompFind, .Int(path).Int(board).Int(attribute).Ptr(comp), , path,
               board, attribute, comp);
}
// Addr formats the address as it stands at entry, before the runtime function runs.
int mntCompUse(MNT_HANDLE path, const MNT_COMP_ADDR* comp) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntCompUse, .Int(path).Raw(Addr(comp)), , path, comp);
}
int mntCompUnuse(MNT_HANDLE path, const MNT_COMP_ADDR* comp) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntCompUnuse, .Int(path).Raw(Addr(comp)), , path, comp);
}
int mntClusterAllocate(MNT_HANDLE path, unsigned int board, unsigned int instance, MNT_COMP_ADDR* cluster) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterAllocate, .Int(path).Int(board).Int(instance).Ptr(cluster), ,
               path, board, instance, cluster);
}
int mntClusterFree(MNT_HANDLE path, const MNT_COMP_ADDR* cluster) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterFree, .Int(path).Raw(Addr(cluster)), , path, cluster);
}
int mntClusterCompByAttr(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, unsigned int attribute, MNT_COMP_ADDR* comp) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterCompByAttr,
               .Int(path).Raw(Addr(cluster)).Int(attribute).Ptr(comp), , path, cluster, attribute, comp);
}
// tx_slot is traced with LongPtr, not Ptr.
int mntClusterSlotInfo(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, long* tx_slot) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterSlotInfo, .Int(path).Raw(Addr(cluster)).LongPtr(tx_slot), ,
               path, cluster, tx_slot);
}
int mntClusterTSAssign(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, const MNT_COMP_ADDR* bus_comp, long slot,
                       unsigned int law, unsigned int idle_code) {
  // Of the six arguments, only idle_code is traced in hexadecimal. Both addresses go through Addr.
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterTSAssign,
               .Int(path).Raw(Addr(cluster)).Raw(Addr(bus_comp)).Int(slot).Int(law).Hex(idle_code), , path, cluster,
               bus_comp, slot, law, idle_code);
}
int mntClusterTSUnassign(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, const MNT_COMP_ADDR* bus_comp) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterTSUnassign, .Int(path).Raw(Addr(cluster)).Raw(Addr(bus_comp)), ,
               path, cluster, bus_comp);
}
int mntClusterActivate(MNT_HANDLE path, const MNT_COMP_ADDR* cluster) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterActivate, .Int(path).Raw(Addr(cluster)), , path, cluster);
}
int mntClusterDeactivate(MNT_HANDLE path, const MNT_COMP_ADDR* cluster) {
  DIALAPI_CALL(kDm3, kDm3Bool, EV_ANYDEV, 0, mntClusterDeactivate, .Int(path).Raw(Addr(cluster)), , path, cluster);
}
// Unlike the other DM3 calls, its failure value is the nonzero 120ul rather than 0.
unsigned long mntGetLastError() { DIALAPI_CALL(kDm3, kQuiet, EV_ANYDEV, 120ul, mntGetLastError, , ); }
// The code is cast to long because Int is the formatter used for it. The failure value is a typed
// null pointer.
const char* mntErrorText(unsigned long code) {
  DIALAPI_CALL(kDm3, kQuiet, EV_ANYDEV, static_cast<const char*>(nullptr), mntErrorText, .Int(static_cast<long>(code)),
               , code);
}
