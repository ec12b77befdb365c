// The board scan over the runtime's voice, digital and IPLink resources.
#include "config/board_scan.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "common/binding/dialapi.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_dump.h"

namespace config {
namespace {

// Builds a device map from what the runtime reports: voice boards first, then digital boards, then
// IPLink resources, each appended through one Scanner that keeps two separate line counters. Voice
// lines and interface lines both start at 1, and an analog voice board pushes the interface
// counter past its voice lines so that later digital lines do not reuse them. ScanBoardsInto
// clears the map, runs the three passes in that order, records the line classes and returns the
// highest interface line. The IPLink counter is read and written atomically.
std::atomic<IPLinkResourceCounter> g_iplink_counter{nullptr};

// "dxxxB%d" and "dtiB%d".
std::string Name(const char* prefix, int board) { return prefix + std::to_string(board); }

// Any bus mode other than PEB is taken as SC.
std::int32_t BusOf(unsigned char busmode) { return busmode == CT_BMPEB ? BUS_PEB : BUS_SC; }

bool IsFaxChannelType(long type) {
  return type == DFS_FAX40 || type == DFS_FAX40E || type == DFS_FAX40EPLUS || type == 0;
}

DeviceEntry MakeEntry(std::int32_t type, int first, int count, const std::string& name,
                      std::int32_t bus) {
  DeviceEntry e;
  e.Type = type;
  e.FirstLine = first;
  e.LastLine = first + count - 1;
  e.Bus = bus;
  // With FirstChannel equal to the first line, that line uses channel 5 - 5 + 1 = 1.
  e.FirstChannel = first;  // channels are counted from 1 on each board
  SetDeviceName(e, name);
  e.VoxLaw = VOXLAW_MULAW;
  return e;
}

class Scanner {
 public:
  explicit Scanner(DeviceMap& map) : map_(map) {}

  // A full map drops the entry and only logs it, and the scan goes on, so every later entry is
  // logged the same way.
  void Add(const DeviceEntry& e) {
    if (!map_.Add(e)) {
      LogPrintf("DxScanForBoards: more than %d devices, %s lines %d-%d left out\n",
                kMaxDeviceEntries, e.DeviceName, e.FirstLine, e.LastLine);
    }
  }

  void VoiceBoards() {
    int boards = 0;
    // A failed count is treated as no voice boards.
    if (sr_getboardcnt("Voice", &boards) == -1) boards = 0;
    for (int b = 1; b <= boards; ++b) {
      const std::string name = Name("dxxxB", b);
      const int dev = dx_open(name.c_str(), 0);
      // Boards are taken as numbered without gaps: the first board that fails to open or reports
      // no channels ends the voice scan.
      if (dev == -1) break;
      const int channels = ATDV_SUBDEVS(dev);
      dx_close(dev);
      if (channels <= 0) break;
      LogPrintf("VoiceBoard %d has %d channels\n", b, channels);
      const int first = next_voice_;
      // The voice counter advances before the channel query, so the VOX entry added on a failed
      // query below still gets its own range.
      next_voice_ += channels;

      const std::string chan_name = name + "C1";
      const int chan = dx_open(chan_name.c_str(), 0);
      // Without channel 1 the board's bus cannot be learned, so the entry defaults to SC and the
      // scan stops after this board.
      if (chan == -1) {
        Add(MakeEntry(DEV_VOX, first, channels, name, BUS_SC));
        break;
      }
      CT_DEVINFO info{};
      const bool have_info = dx_getctinfo(chan, &info) != -1;
      // The fax type comes from the channel handle, so it is read before the channel is closed.
      const long fax_type = ATFX_CHTYPE(chan);
      dx_close(chan);
      if (!have_info) {
        Add(MakeEntry(DEV_VOX, first, channels, name, BUS_SC));
        break;
      }
      const std::int32_t bus = BusOf(info.ct_busmode);
      Add(MakeEntry(DEV_VOX, first, channels, name, bus));
      if (info.ct_nettype == CT_NTANALOG) {
        // Analog lines use the interface numbers of their voice lines.
        Add(MakeEntry(DEV_LSI, first, channels, name, bus));
        if (next_interface_ < next_voice_) next_interface_ = next_voice_;
      }
      if (IsFaxChannelType(fax_type)) Add(MakeEntry(DEV_FAX, first, channels, name, bus));
    }
  }

  void DigitalBoards() {
    if (g_Control.LogStartup) LogPrintf("DTI Board Search Begins...\n");
    int boards = 0;
    if (sr_getboardcnt("DTI", &boards) == -1) boards = 0;
    for (int b = 1; b <= boards; ++b) {
      const std::string name = Name("dtiB", b);
      const int dev = dt_open(name.c_str(), 0);
      if (dev == -1) break;
      const int slots = ATDV_SUBDEVS(dev);
      // A board that refuses the board-mode query runs ISDN.
      const bool isdn = ATDT_BDMODE(dev) == -1;
      dt_close(dev);
      if (slots <= 0) break;
      LogPrintf(isdn ? "ISDN Board %d has %d channels\n" : "DTI Board %d has %d channels\n", b,
                slots);
      // Digital lines continue from the interface counter, not the voice counter.
      const int first = next_interface_;
      next_interface_ += slots;

      std::int32_t bus = BUS_SC;
      const std::string slot_name = name + "T1";
      const int slot = dt_open(slot_name.c_str(), 0);
      // If slot 1 cannot be opened, the board is still added with the SC default, and then the
      // scan ends.
      bool stop = slot == -1;
      if (!stop) {
        CT_DEVINFO info{};
        if (dt_getctinfo(slot, &info) != -1) bus = BusOf(info.ct_busmode);
        dt_close(slot);
      }
      Add(MakeEntry(isdn ? DEV_ISDN : DEV_DTI, first, slots, name, bus));
      if (stop) break;
    }
  }

  void IPLink() {
    const IPLinkResourceCounter counter = g_iplink_counter.load();
    // With no counter registered, IPLink adds nothing.
    const int n = counter ? counter() : 0;
    if (n <= 0) return;
    Add(MakeEntry(DEV_IPLINK, next_interface_, n, "IPLink", BUS_SC));
    next_interface_ += n;
  }

  // next_interface_ is one past the last line handed out, so this is the highest interface line,
  // and 0 when none were found.
  int InterfaceLines() const { return next_interface_ - 1; }

 private:
  DeviceMap& map_;
  int next_voice_ = 1;
  int next_interface_ = 1;
};

}  // namespace

void SetIPLinkResourceCounter(IPLinkResourceCounter counter) { g_iplink_counter.store(counter); }

int ScanBoardsInto(DeviceMap& map) {
  // Clearing first keeps a rescan from appending to earlier entries, which would also count
  // against the 80-entry limit.
  map.Clear();
  if (g_Control.LogStartup) LogPrintf("DxScanForBoards...\n");
  Scanner scanner(map);
  scanner.VoiceBoards();
  scanner.DigitalBoards();
  scanner.IPLink();
  RecordLineClasses(map);
  if (g_Control.LogStartup) {
    LogPuts(DeviceMapDump(map).c_str());
    LogPrintf("DxScanForBoards - Scan Complete.\n");
  }
  return scanner.InterfaceLines();
}

int DxScanForBoards() { return ScanBoardsInto(TheDeviceMap()); }

}  // namespace config
