// DM3 message paths, components and clusters: the family's exported calls other than
// messages and fields. Without an IP board in the board set every one of them fails
// as not implemented, as a system without DM3 boards answers.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel/completion_port.h"
#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/dm3.h"

namespace dlgsim {
namespace {

// The only device name; mntEnumMpathDevice reports it at index 0 and no other.
constexpr const char* kPathDeviceName = "mntmpath0";

// Holds the lock; fails the call as not implemented when there is no IP board.
struct Dm3Call : Call {
  Dm3& dm3 = Dm3State();
  // Sets kDm3NotImplemented and gives false when no IP board was loaded.
  bool Present() {
    if (dm3.boards.empty()) SetDm3Error(kDm3NotImplemented);
    return !dm3.boards.empty();
  }
};

// The board index goes in as the board, and the channel's instance is stored 1-based, as ChannelOf
// reads it.
MNT_COMP_ADDR Address(const IpChannel& ch, unsigned short component) {
  return MNT_COMP_ADDR{static_cast<unsigned char>(ch.board->index), kFirmwareNode, component,
                       static_cast<unsigned short>(ch.instance + 1)};
}

// The channel of a cluster address, owned by path; nullptr and the error otherwise.
IpChannel* OwnedCluster(const Dm3Path* path, const MNT_COMP_ADDR* cluster) {
  if (path == nullptr) {
    SetDm3Error(kDm3BadHandle);
    return nullptr;
  }
  // Only the cluster component of a channel address is accepted, and only when this path allocated
  // it.
  IpChannel* ch = cluster != nullptr && cluster->component == kClusterComponent ? ChannelOf(*cluster) : nullptr;
  if (ch == nullptr || ch->cluster_owner != path->id) {
    SetDm3Error(kDm3BadParameter);
    return nullptr;
  }
  return ch;
}

// The line's listening is cleared only while the cluster is active; afterwards it is inactive in
// every case.
void StopListening(IpChannel& ch) {
  if (ch.active && ch.chan->line) SetListen(ch.chan->line.get(), -1);
  ch.active = false;
}

}  // namespace

Dm3& Dm3State() {
  static Dm3* state = new Dm3();  // lives as long as the runtime
  return *state;
}

// The host board, node 0 and the path id as component. FindPathByAddress matches on board and
// component only.
MNT_COMP_ADDR Dm3Path::Address() const {
  return MNT_COMP_ADDR{kHostBoard, 0, static_cast<unsigned short>(id), 0};
}

Dm3Path* FindPath(MNT_HANDLE handle) {
  auto& paths = Dm3State().paths;
  auto it = paths.find(handle);
  return it == paths.end() ? nullptr : it->second.get();
}

Dm3Path* FindPathByAddress(const MNT_COMP_ADDR& addr) {
  if (addr.board != kHostBoard) return nullptr;
  for (auto& [handle, path] : Dm3State().paths)
    if (path->id == addr.component) return path.get();
  return nullptr;
}

IpBoard* FindIpBoard(unsigned index) {
  auto& boards = Dm3State().boards;
  return index < boards.size() ? boards[index].get() : nullptr;
}

// Instance 0 is the board-level address and is rejected. Instance n maps to channels[n-1], so
// instance 30 on a 30-channel board is the last channel.
IpChannel* ChannelOf(const MNT_COMP_ADDR& addr) {
  IpBoard* board = addr.node == kFirmwareNode ? FindIpBoard(addr.board) : nullptr;
  if (board == nullptr || addr.instance == 0 || addr.instance > board->channels.size()) return nullptr;
  return &board->channels[addr.instance - 1u];
}

IpChannel* ChannelOfLine(const Line* line) {
  for (auto& board : Dm3State().boards)
    for (IpChannel& ch : board->channels)
      if (ch.chan->line.get() == line) return &ch;
  return nullptr;
}

// Removes every trace of the path on every board: its resource use, detect entries routed to it,
// its NetTSC use, and any cluster it owns, together with that cluster's slot and listening.
void ReleasePathResources(int path_id) {
  for (auto& board : Dm3State().boards) {
    if (board->resource_user == path_id) board->resource_user = 0;
    for (IpChannel& ch : board->channels) {
      std::erase_if(ch.detect, [path_id](const auto& entry) { return entry.second.first == path_id; });
      if (ch.nettsc_user == path_id) ch.nettsc_user = 0;
      if (ch.cluster_owner == path_id) {
        StopListening(ch);
        ch.assigned_slot.reset();
        ch.cluster_owner = 0;
      }
    }
  }
}

// Fills in status and a byte count of header plus body. The record is sent without blocking, so a
// full socket loses the record instead of stalling the runtime. MSG_NOSIGNAL keeps a closed peer
// from raising SIGPIPE.
void CompleteRequest(Dm3Path& path, MNT_OVERLAPPED* overlapped, unsigned long error) {
  overlapped->status = error;
  overlapped->bytes = sizeof(MNT_MSG_HDR) + overlapped->mmb->hdr.body_size;
  platform::IoCompletionRecord record{overlapped, static_cast<std::uint32_t>(overlapped->bytes),
                                      static_cast<std::uint32_t>(error)};
  // The caller's end takes many records (a path has its event buffers and one record
  // per command outstanding); one that does not fit is a path nobody reads any more.
  if (::send(path.runtime_fd, &record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL) != sizeof record)
    std::fprintf(stderr, "dm3: path %d does not take completions, one dropped\n", path.id);
}

// Pairs buffers and events in first-in, first-out order until either queue runs out. The rest of
// the loop rebuilds the buffer as an MNT_MSG_EVENT.
void FlushEvents(Dm3Path& path) {
  while (!path.event_buffers.empty() && !path.events.empty()) {
    MNT_OVERLAPPED* ov = path.event_buffers.front();
    path.event_buffers.pop_front();
    Dm3Event event = std::move(path.events.front());
    path.events.pop_front();
    if (event.error != 0) {
      // The buffer comes back as it went, with the error.
      CompleteRequest(path, ov, event.error);
      continue;
    }
    MNT_MMB& mmb = *ov->mmb;
    // The destination the buffer was submitted with becomes the event's source. The event's
    // 1-based channel goes in trans_id.
    const MNT_COMP_ADDR dest = mmb.hdr.dest;
    mmb = MNT_MMB{};
    mmb.hdr.type = MNT_MSG_EVENT;
    mmb.hdr.trans_id = event.channel;
    mmb.hdr.src = dest;
    mmb.hdr.dest = path.Address();
    // Each event word is written as 4 little-endian bytes, starting at offset 0.
    for (unsigned i = 0; i < MNT_EVT_WORDS; ++i)
      for (unsigned b = 0; b < 4; ++b) mmb.body[4 * i + b] = static_cast<unsigned char>(event.words[i] >> (8 * b));
    mmb.hdr.body_size = 4 * MNT_EVT_WORDS;
    // H.245 data is cut to MNT_EVT_H245_DATA_MAX. The length field holds h245_length when set,
    // otherwise the copied size. body_size then always reaches the end of the data area.
    if (event.h245) {
      const std::string& data = *event.h245;
      const std::size_t n = std::min<std::size_t>(data.size(), MNT_EVT_H245_DATA_MAX);
      const unsigned length = event.h245_length.value_or(static_cast<unsigned>(n));
      mmb.body[MNT_EVT_H245_LENGTH_AT] = static_cast<unsigned char>(length);
      mmb.body[MNT_EVT_H245_LENGTH_AT + 1] = static_cast<unsigned char>(length >> 8);
      std::memcpy(mmb.body + MNT_EVT_H245_DATA_AT, data.data(), n);
      mmb.hdr.body_size = MNT_EVT_H245_DATA_AT + MNT_EVT_H245_DATA_MAX;
    }
    // The channel is looked up only for the log, from the buffer's board and the event channel.
    // With no match the event is still completed.
    IpChannel* ch = ChannelOf(MNT_COMP_ADDR{mmb.hdr.src.board, kFirmwareNode, MNT_ATTR_NETTSC,
                                            static_cast<unsigned short>(event.channel)});
    if (ch != nullptr) LogMessage(*ch, "event", mmb);
    CompleteRequest(path, ov, 0);
  }
}

// A waiting event may complete the new buffer at once.
void SubmitEventBuffer(Dm3Path& path, MNT_OVERLAPPED* overlapped) {
  path.event_buffers.push_back(overlapped);
  FlushEvents(path);
}

}  // namespace dlgsim

using namespace dlgsim;

DLGSIM_API int mntEnumMpathDevice(unsigned int index, char* name, unsigned int size) {
  Dm3Call c;
  if (!c.Present()) return 0;
  if (index > 0) return Dm3Fail(kDm3NoDevice);
  // size must hold the name and its terminator; for "mntmpath0" that is at least 10.
  if (name == nullptr || size <= std::strlen(kPathDeviceName)) return Dm3Fail(kDm3SmallBuffer);
  std::snprintf(name, size, "%s", kPathDeviceName);
  return 1;
}

// The handle is the user end of a socketpair; the runtime keeps the other end to send completion
// records. A socketpair failure is reported as kDm3NoMemory.
DLGSIM_API MNT_HANDLE mntOpenMpath(const char* name, int overlapped) {
  Dm3Call c;
  if (!c.Present()) return MNT_INVALID_HANDLE;
  if (name == nullptr || std::strcmp(name, kPathDeviceName) != 0) {
    SetDm3Error(kDm3NoDevice);
    return MNT_INVALID_HANDLE;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    SetDm3Error(kDm3NoMemory);
    return MNT_INVALID_HANDLE;
  }
  auto path = std::make_unique<Dm3Path>();
  path->id = c.dm3.next_path_id++;
  path->user_fd = ends[0];
  path->runtime_fd = ends[1];
  path->overlapped = overlapped != 0;
  c.dm3.paths[ends[0]] = std::move(path);
  return ends[0];
}

DLGSIM_API int mntCloseMpath(MNT_HANDLE handle) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  // Without exit notify, the path's detect entries, component use and clusters stay recorded under
  // its id after the close.
  if (path->exit_notify) ReleasePathResources(path->id);
  // Event buffers still waiting stay their owner's, who frees them after the close.
  ::close(path->runtime_fd);
  ::close(path->user_fd);
  c.dm3.paths.erase(handle);
  return 1;
}

DLGSIM_API int mntGetMpathAddr(MNT_HANDLE handle, MNT_COMP_ADDR* addr) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  if (addr == nullptr) return Dm3Fail(kDm3BadParameter);
  *addr = path->Address();
  return 1;
}

DLGSIM_API int mntSetExitNotify(MNT_HANDLE handle, int enable) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  path->exit_notify = enable != 0;
  return 1;
}

// An overlapped path needs an overlapped request whose mmb is this buffer; a plain path must pass
// none. The source is stamped with the path's address. On an overlapped path an EVENT buffer is
// queued to receive events, and any other message is handled asynchronously and completed at once.
// On a plain path the reply comes back in the same buffer.
DLGSIM_API int mntSendMessage(MNT_HANDLE handle, MNT_MMB* mmb, MNT_OVERLAPPED* overlapped) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  if (path->overlapped) {
    if (overlapped == nullptr || overlapped->mmb == nullptr || overlapped->mmb != mmb) return Dm3Fail(kDm3BadParameter);
  } else if (mmb == nullptr || overlapped != nullptr) {
    return Dm3Fail(kDm3BadParameter);
  }
  if (mmb->hdr.body_size > MNT_MAX_BODY) return Dm3Fail(kDm3BadParameter);
  mmb->hdr.src = path->Address();
  if (path->overlapped && mmb->hdr.type == MNT_MSG_EVENT) {
    SubmitEventBuffer(*path, overlapped);
    return 1;
  }
  HandleCommand(*mmb, !path->overlapped);
  if (path->overlapped) CompleteRequest(*path, overlapped, 0);
  return 1;
}

DLGSIM_API int mntCompFind(MNT_HANDLE handle, unsigned int board, unsigned int attribute, MNT_COMP_ADDR* comp) {
  Dm3Call c;
  if (!c.Present()) return 0;
  if (FindPath(handle) == nullptr) return Dm3Fail(kDm3BadHandle);
  IpBoard* b = FindIpBoard(board);
  // Only the NetTSC attribute is found. The result is the board-level address with instance 0, the
  // one HandleCommand takes for the resource query.
  if (b == nullptr || comp == nullptr || attribute != MNT_ATTR_NETTSC) return Dm3Fail(kDm3BadParameter);
  *comp = MNT_COMP_ADDR{static_cast<unsigned char>(board), kFirmwareNode, MNT_ATTR_NETTSC, 0};
  return 1;
}

DLGSIM_API int mntCompUse(MNT_HANDLE handle, const MNT_COMP_ADDR* comp) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  IpChannel* ch = comp != nullptr && comp->component == MNT_ATTR_NETTSC ? ChannelOf(*comp) : nullptr;
  if (ch == nullptr) return Dm3Fail(kDm3BadParameter);
  // The same path may claim a channel again; another path gets kDm3Busy.
  if (ch->nettsc_user != 0 && ch->nettsc_user != path->id) return Dm3Fail(kDm3Busy);
  ch->nettsc_user = path->id;
  return 1;
}

DLGSIM_API int mntCompUnuse(MNT_HANDLE handle, const MNT_COMP_ADDR* comp) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  IpChannel* ch = comp != nullptr && comp->component == MNT_ATTR_NETTSC ? ChannelOf(*comp) : nullptr;
  // Only the path that claimed the channel can give it up.
  if (ch == nullptr || ch->nettsc_user != path->id) return Dm3Fail(kDm3BadParameter);
  ch->nettsc_user = 0;
  return 1;
}

DLGSIM_API int mntClusterAllocate(MNT_HANDLE handle, unsigned int board, unsigned int instance,
                                  MNT_COMP_ADDR* cluster) {
  Dm3Call c;
  if (!c.Present()) return 0;
  Dm3Path* path = FindPath(handle);
  if (path == nullptr) return Dm3Fail(kDm3BadHandle);
  IpBoard* b = FindIpBoard(board);
  // instance here is the 0-based channel index, while the cluster address returned carries
  // instance + 1.
  if (b == nullptr || cluster == nullptr || instance >= b->channels.size()) return Dm3Fail(kDm3BadParameter);
  IpChannel& ch = b->channels[instance];
  if (ch.cluster_owner != 0) return Dm3Fail(kDm3Busy);
  ch.cluster_owner = path->id;
  *cluster = Address(ch, kClusterComponent);
  return 1;
}

DLGSIM_API int mntClusterFree(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  // Stops listening, forgets the slot and frees ownership, in the same steps ReleasePathResources
  // takes.
  StopListening(*ch);
  ch->assigned_slot.reset();
  ch->cluster_owner = 0;
  return 1;
}

DLGSIM_API int mntClusterCompByAttr(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster, unsigned int attribute,
                                    MNT_COMP_ADDR* comp) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  // Only the NetTSC and SCBUS components are given, both at the cluster channel's instance.
  if (comp == nullptr || (attribute != MNT_ATTR_NETTSC && attribute != MNT_ATTR_SCBUS))
    return Dm3Fail(kDm3BadParameter);
  *comp = Address(*ch, static_cast<unsigned short>(attribute));
  return 1;
}

DLGSIM_API int mntClusterSlotInfo(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster, long* tx_slot) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  if (tx_slot == nullptr) return Dm3Fail(kDm3BadParameter);
  *tx_slot = ch->chan->line->tx_slot;
  return 1;
}

DLGSIM_API int mntClusterTSAssign(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster, const MNT_COMP_ADDR* bus_comp,
                                  long slot, unsigned int law, unsigned int idle_code) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  // The bus component must be the SCBUS address of this very cluster's channel.
  const bool bus_of_cluster = bus_comp != nullptr && bus_comp->component == MNT_ATTR_SCBUS && ChannelOf(*bus_comp) == ch;
  if (!bus_of_cluster || !SlotExists(static_cast<int>(slot)) || (law != MNT_LAW_ALAW && law != MNT_LAW_MULAW) ||
      idle_code > 0xFF)
    return Dm3Fail(kDm3BadParameter);
  // The slot and law are stored; listening starts now only if the cluster is already active.
  ch->assigned_slot = slot;
  ch->law = law;
  if (ch->active) SetListen(ch->chan->line.get(), static_cast<int>(slot));
  return 1;
}

DLGSIM_API int mntClusterTSUnassign(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster, const MNT_COMP_ADDR* bus_comp) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  // Fails when no slot is assigned.
  if (bus_comp == nullptr || bus_comp->component != MNT_ATTR_SCBUS || ChannelOf(*bus_comp) != ch ||
      !ch->assigned_slot)
    return Dm3Fail(kDm3BadParameter);
  ch->assigned_slot.reset();
  if (ch->active) SetListen(ch->chan->line.get(), -1);
  return 1;
}

DLGSIM_API int mntClusterActivate(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  ch->active = true;
  // Activating twice is accepted; listening starts only when a slot is assigned.
  if (ch->assigned_slot) SetListen(ch->chan->line.get(), static_cast<int>(*ch->assigned_slot));
  return 1;
}

DLGSIM_API int mntClusterDeactivate(MNT_HANDLE handle, const MNT_COMP_ADDR* cluster) {
  Dm3Call c;
  if (!c.Present()) return 0;
  IpChannel* ch = OwnedCluster(FindPath(handle), cluster);
  if (ch == nullptr) return 0;
  // Deactivating a cluster that is not active is an error.
  if (!ch->active) return Dm3Fail(kDm3BadParameter);
  StopListening(*ch);
  return 1;
}
