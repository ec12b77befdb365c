// The voice resource pool: a line without its own voice channel borrows one
// (SC_AssignVox) and gives it back (SC_UnassignVox). The table is shared by every
// process of the machine; each read-modify-write runs under "VOX Pool Mutex".
//
// A process marks each entry it holds with a named mutex of its own, kept open while it
// holds the entry. A process that dies without giving its voice channels back closes
// those marks with it, so the next pool operation anywhere finds them gone and frees
// the entries: a crash leaves nothing stale. The shared table keeps its layout.
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/vox_pool.h"
#include "common/log.h"
#include "common/named_mutex.h"
#include "dialogic/devices.h"
#include "dialogic/sc_route.h"
#include "platform/kernel/mutex.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

constexpr Status kFailed = 0xFFFF;  // -1 as the operation's 16-bit result

// Marks of the entries this process holds, by VOX number.
std::map<int, platform::Mutex> g_marks;

std::string MarkName(int vox) {
  char name[48];
  std::snprintf(name, sizeof name, "QRvlx VOX %d Holder", vox);
  return name;
}

void Mark(int vox) {
  auto mark = platform::Mutex::Create(MarkName(vox), false);
  if (mark) {
    g_marks[vox] = std::move(*mark);
  } else {
    LogPrintf("Vox Resource Pool cannot mark Vox %d as held by this process\n", vox);
  }
}

void Unmark(int vox) {
  auto it = g_marks.find(vox);
  if (it == g_marks.end()) return;
  (void)it->second.close();
  g_marks.erase(it);
}

// Frees the entries whose holding process has ended.
void ReclaimAbandoned(std::span<std::int32_t> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int vox = static_cast<int>(i) + 1;
    if (entries[i] == -1 || g_marks.contains(vox) || platform::Mutex::Exists(MarkName(vox))) continue;
    LogPrintf("Vox Resource Pool reclaims Vox %d of Trunk %d because the process holding it has ended\n", vox,
              entries[i]);
    entries[i] = -1;
  }
}

// Stops VOX `vox` listening, closes the line's voice channel and frees the entry.
void Release(std::span<std::int32_t> entries, std::size_t index, int line) {
  const int vox = static_cast<int>(index) + 1;
  (void)VoxListen(nullptr, vox, 0, false);
  CloseVox(line);
  entries[index] = -1;
  Unmark(vox);
}

}  // namespace

Status SC_AssignVox(LineOwner* control, int line, long vox) {
  const std::span<std::int32_t> entries = qrvlx::VoxPoolEntries();
  if (entries.empty()) {
    LogPuts("SC_AssignVox() Aborts Without a File Mapping\n");
    return kFailed;
  }
  NamedMutex lock(qrvlx::kVoxPoolMutexName, NamedMutex::kWait, true);
  ReclaimAbandoned(entries);
  const long count = static_cast<long>(entries.size());
  long chosen = -1;
  if (vox == -1) {
    for (long i = count - 1; i >= 0; --i) {
      if (entries[static_cast<std::size_t>(i)] == -1) {
        chosen = i;
        break;
      }
    }
  } else {
    chosen = vox - 1;
    if (chosen >= 0 && chosen < count && entries[static_cast<std::size_t>(chosen)] != -1) {
      LogPrintf("AssignVox fails because the VOX supplied, %ld, was already assigned to trunk %d\n", vox,
                entries[static_cast<std::size_t>(chosen)]);
      return kFailed;
    }
  }
  for (long i = count - 1; i >= 0; --i) {
    if (entries[static_cast<std::size_t>(i)] != line) continue;
    LogPrintf("AssignVox breaks routing for Vox %ld and Trunk %d because this Trunk to be assigned a new Vox\n", i + 1,
              line);
    Release(entries, static_cast<std::size_t>(i), line);
  }
  if (chosen < 0 || chosen >= count) {
    LogPuts("SC_AssignVox() Returns With Vox Pool Exhausted\n");
    return kFailed;
  }
  const int number = static_cast<int>(chosen) + 1;
  entries[static_cast<std::size_t>(chosen)] = line;
  Mark(number);
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.VoxIndex = number;
  // Trunk and VOX hear each other.
  const long vox_slot = VoxTransmitSlot(control, number);
  const long trunk_slot = TrunkTransmitSlot(control, line);
  (void)TrunkListen(control, line, vox_slot, true);
  (void)VoxListen(control, number, trunk_slot, true);
  // Its failure is reported through the control and leaves the entry taken.
  (void)OpenVox(control, line, number);
  return static_cast<Status>(number);
}

Status SC_UnassignVox(LineOwner*, int line) {
  const std::span<std::int32_t> entries = qrvlx::VoxPoolEntries();
  if (entries.empty()) {
    LogPuts("SC_UnassignVox() Aborts Without a File Mapping\n");
    return 0;
  }
  NamedMutex lock(qrvlx::kVoxPoolMutexName, NamedMutex::kWait, true);
  ReclaimAbandoned(entries);
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (entries[i] != line) continue;
    LogPrintf("SC_UnassignVox breaks routing for Vox %zu and Trunk %d ", i + 1, line);
    Release(entries, i, line);
    qrvlx::Chan(line)->VoxIndex = -1;
    return 0;
  }
  LogPrintf("UnassignVox() has no effect because no Vox was found for trunk %d.\n", line);
  return kFailed;
}

}  // namespace dialogic
