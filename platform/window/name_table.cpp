// The machine-wide name table behind global atoms and registered messages.
#include "platform/window/name_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/root.h"

namespace platform::window_internal {
namespace {

constexpr std::size_t kSlots = 0x4000;  // ids 0xC000 to 0xFFFF
// The header's first word: one past the highest slot ever taken. Lookups scan
// only up to it, since the slots above it have never been used: a lookup over all
// 16K slots walks 4 MB of the shared map.
constexpr std::size_t kHeader = 64;
constexpr std::size_t kMaxName = 255;

std::mutex& TablesMutex() {
  static std::mutex m;
  return m;
}

bool SameText(const char* a, std::size_t alen, std::string_view b) {
  if (alen != b.size()) return false;
  for (std::size_t i = 0; i < alen; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// One lock for the threads of this process, then the file lock for the others.
class TableLock {
 public:
  TableLock(std::mutex& m, int fd) : guard_(m), fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TableLock() { ::flock(fd_, LOCK_UN); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  std::lock_guard<std::mutex> guard_;
  int fd_;
};

std::mutex& OpsMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct NameTable::Slot {
  std::uint32_t refs;
  std::uint16_t length;
  char text[kMaxName + 1];
};

NameTable& NameTable::For(std::string_view file) {
  // Tables stay open for the life of the process; a test that moves to another
  // root gets tables of its own.
  static std::map<std::string, std::unique_ptr<NameTable>>* tables = new std::map<std::string, std::unique_ptr<NameTable>>;
  std::filesystem::path dir = MachineRoot() / "window";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = (dir / file).string();
  std::lock_guard lock(TablesMutex());
  auto& slot = (*tables)[path];
  if (!slot) slot.reset(new NameTable(path));
  return *slot;
}

NameTable::NameTable(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  std::size_t size = kHeader + kSlots * sizeof(Slot);
  // Growing to the same size from two processes at once is harmless.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && static_cast<std::size_t>(st.st_size) < size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return;
  }
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) return;
  map_ = map;
  // A table written without the mark has it 0 with slots in use: it is set from
  // the highest slot in use once, so that no slot in use is missed or taken again.
  TableLock lock(OpsMutex(), fd_);
  if (SlotsTaken() != 0) return;
  const Slot* slots = Slots();
  for (std::size_t i = kSlots; i > 0; --i) {
    if (slots[i - 1].refs != 0) {
      SlotsTaken() = static_cast<std::uint32_t>(i);
      break;
    }
  }
}

NameTable::~NameTable() {
  if (map_) ::munmap(map_, kHeader + kSlots * sizeof(Slot));
  if (fd_ >= 0) ::close(fd_);
}

NameTable::Slot* NameTable::Slots() {
  return reinterpret_cast<Slot*>(static_cast<char*>(map_) + kHeader);
}

std::uint32_t& NameTable::SlotsTaken() { return *static_cast<std::uint32_t*>(map_); }

std::uint16_t NameTable::Find(std::string_view name) {
  if (!map_ || name.empty() || name.size() > kMaxName) return 0;
  TableLock lock(OpsMutex(), fd_);
  Slot* slots = Slots();
  const std::size_t taken = std::min<std::size_t>(SlotsTaken(), kSlots);
  for (std::size_t i = 0; i < taken; ++i) {
    if (slots[i].refs != 0 && SameText(slots[i].text, slots[i].length, name)) {
      return static_cast<std::uint16_t>(0xC000 + i);
    }
  }
  return 0;
}

std::uint16_t NameTable::Add(std::string_view name) {
  if (!map_ || name.empty() || name.size() > kMaxName) return 0;
  TableLock lock(OpsMutex(), fd_);
  Slot* slots = Slots();
  const std::size_t taken = std::min<std::size_t>(SlotsTaken(), kSlots);
  std::size_t free_slot = taken;
  for (std::size_t i = 0; i < taken; ++i) {
    if (slots[i].refs == 0) {
      if (free_slot == taken) free_slot = i;
      continue;
    }
    if (SameText(slots[i].text, slots[i].length, name)) {
      ++slots[i].refs;
      return static_cast<std::uint16_t>(0xC000 + i);
    }
  }
  if (free_slot == kSlots) return 0;
  if (free_slot == taken) SlotsTaken() = static_cast<std::uint32_t>(taken + 1);
  Slot& s = slots[free_slot];
  std::memset(s.text, 0, sizeof s.text);
  std::memcpy(s.text, name.data(), name.size());
  s.length = static_cast<std::uint16_t>(name.size());
  s.refs = 1;
  return static_cast<std::uint16_t>(0xC000 + free_slot);
}

std::optional<std::string> NameTable::Name(std::uint16_t id) {
  if (!map_ || id < 0xC000) return std::nullopt;
  TableLock lock(OpsMutex(), fd_);
  const Slot& s = Slots()[id - 0xC000];
  if (s.refs == 0) return std::nullopt;
  return std::string(s.text, s.length);
}

bool NameTable::Release(std::uint16_t id) {
  if (!map_ || id < 0xC000) return false;
  TableLock lock(OpsMutex(), fd_);
  Slot& s = Slots()[id - 0xC000];
  if (s.refs == 0) return false;
  --s.refs;
  return true;
}

}  // namespace platform::window_internal
