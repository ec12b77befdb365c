// Machine-wide thread and process numbers of the log, and the per-thread letter
// and phone line shown in line prefixes.
//
// Two shared blocks of 1024 32-bit entries, "Quorvel Log Thread Memory" and
// "Quorvel Log Process Memory", map numbers to the ids that own them (0: free).
// An entry is claimed with a compare-and-swap so that two processes starting at
// once cannot take the same number; when a table is full, entries of threads or
// processes that no longer exist are taken over, so crashed processes do not use
// up the numbers. Each process keeps its blocks open until it ends.
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

#include "common/log.h"
#include "common/log_internal.h"
#include "platform/kernel/shared_memory.h"

namespace {

constexpr int kEntries = 1024;
constexpr std::size_t kBlockSize = kEntries * sizeof(std::uint32_t);

struct IdTable {
  const char* block_name;
  const char* caller;  // for the debug texts
  bool clears_thread_tables;
  std::mutex lock;
  std::optional<platform::SharedMemory> block;
  std::uint32_t cache[kEntries] = {};  // ids of this process by number
};

IdTable& ThreadTable() {
  static IdTable* table = new IdTable{"Quorvel Log Thread Memory", "GetThreadID", true, {}, {}, {}};
  return *table;
}

IdTable& ProcessTable() {
  static IdTable* table = new IdTable{"Quorvel Log Process Memory", "GetProcessID", false, {}, {}, {}};
  return *table;
}

// Per process, by thread number.
std::atomic<std::uint16_t> line_by_thread[kEntries];
std::atomic<unsigned char> letter_by_thread[kEntries];

std::atomic_ref<std::uint32_t> Entry(const IdTable& table, int index) {
  return std::atomic_ref<std::uint32_t>(static_cast<std::uint32_t*>(table.block->data())[index]);
}

// The thread and process ids, cached: asking the kernel for them on every line
// would cost two system calls per line. A fork gives the child new ids, so the
// child drops the caches it inherited.
thread_local std::uint32_t own_tid = 0;
std::atomic<std::uint32_t> own_pid{0};

void ForgetIdsAfterFork() {
  own_tid = 0;
  own_pid = 0;
}

const bool fork_handler_installed = [] {
  pthread_atfork(nullptr, nullptr, ForgetIdsAfterFork);
  return true;
}();

std::uint32_t CurrentThread() {
  if (own_tid == 0) own_tid = static_cast<std::uint32_t>(syscall(SYS_gettid));
  return own_tid;
}

std::uint32_t CurrentProcess() {
  std::uint32_t pid = own_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = static_cast<std::uint32_t>(getpid());
    own_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

bool Alive(std::uint32_t id) { return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH; }

// The number of `id` in the table, registering it when needed; -1 when none.
int Lookup(IdTable& table, std::uint32_t id) {
  std::lock_guard guard(table.lock);
  if (!table.block) {
    auto block = platform::SharedMemory::Create(table.block_name, kBlockSize);
    if (!block) {
      DebugOutputf("%s:CreateFileMapping(%ld, %s) failed with error '%s'\n", table.caller,
                   static_cast<long>(kBlockSize), table.block_name, SystemErrorText(-1));
      return -1;
    }
    table.block = std::move(*block);
    if (table.block->created()) {
      // A new block starts zero-filled; the tables of this process follow it.
      DebugOutputf("%s:Init(0x%lx) Initializing table.\n", table.caller, static_cast<unsigned long>(id));
      if (table.clears_thread_tables) {
        for (int i = 0; i < kEntries; ++i) {
          line_by_thread[i] = 0;
          letter_by_thread[i] = 0;
        }
      }
    }
  }
  for (int i = 0; i < kEntries; ++i) {
    if (table.cache[i] == id && Entry(table, i).load() == id) return i;
  }
  auto claim = [&](int i, std::uint32_t expected) {
    if (!Entry(table, i).compare_exchange_strong(expected, id)) return false;
    table.cache[i] = id;
    if (table.clears_thread_tables) {
      line_by_thread[i] = 0;
      letter_by_thread[i] = 0;
    }
    return true;
  };
  for (int i = 0; i < kEntries; ++i) {
    if (Entry(table, i).load() == 0 && claim(i, 0)) return i;
  }
  for (int i = 0; i < kEntries; ++i) {
    std::uint32_t holder = Entry(table, i).load();
    if (holder != 0 && holder != id && !Alive(holder) && claim(i, holder)) return i;
  }
  DebugOutputf("%s:Add(0x%lx) table is full.\n", table.caller, static_cast<unsigned long>(id));
  return -1;
}

// Fast path: the number this thread or process had last time, if still its own.
thread_local int thread_index = -1;
thread_local std::uint32_t thread_id_cached = 0;
std::atomic<int> process_index{-1};
std::atomic<std::uint32_t> process_id_cached{0};

void Forget(IdTable& table, std::uint32_t id) {
  std::lock_guard guard(table.lock);
  if (!table.block) return;
  for (int i = 0; i < kEntries; ++i) {
    if (table.cache[i] == id) {
      std::uint32_t expected = id;
      Entry(table, i).compare_exchange_strong(expected, 0);
      table.cache[i] = 0;
    }
  }
}

}  // namespace

int GetThreadID() {
  std::uint32_t tid = CurrentThread();
  if (thread_index >= 0 && thread_id_cached == tid && ThreadTable().block &&
      Entry(ThreadTable(), thread_index).load() == tid) {
    return thread_index;
  }
  int index = Lookup(ThreadTable(), tid);
  thread_index = index;
  thread_id_cached = tid;
  return index;
}

int GetProcessID() {
  std::uint32_t pid = CurrentProcess();
  int cached = process_index.load();
  if (cached >= 0 && process_id_cached.load() == pid && ProcessTable().block &&
      Entry(ProcessTable(), cached).load() == pid) {
    return cached;
  }
  int index = Lookup(ProcessTable(), pid);
  process_index = index;
  process_id_cached = pid;
  return index;
}

void LogSetID(unsigned char letter) {
  GetProcessID();
  int index = GetThreadID();
  DebugOutputf("LogSetID(%c)\n", letter);
  if (index >= 0) {
    DebugOutputf("LogSetID(%c) Index=%d\n", letter, index);
    letter_by_thread[index] = letter;
  }
}

void LogSetLine(unsigned line) {
  GetProcessID();
  int index = GetThreadID();
  DebugOutputf("LogSetLine(%d)\n", static_cast<int>(line));
  if (index >= 0) {
    DebugOutputf("LogSetLine(%d) Index=%d\n", static_cast<int>(line), index);
    line_by_thread[index] = static_cast<std::uint16_t>(line > 99 ? 99 : line);
  }
}

std::size_t LogLinePrefix(char* out) {
  int thread = GetThreadID();
  int process = GetProcessID();
  int n;
  if (thread < 0 || process < 0) {
    n = std::snprintf(out, kLinePrefixSize, "xx/xx ...");
  } else {
    unsigned char letter = letter_by_thread[thread];
    if (letter == 0) letter = ' ';
    unsigned line = line_by_thread[thread];
    n = line != 0 ? std::snprintf(out, kLinePrefixSize, "%02d/%02d %c%02u", thread, process, letter, line)
                  : std::snprintf(out, kLinePrefixSize, "%02d/%02d %c  ", thread, process, letter);
  }
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void ReleaseLogNumbers() {
  Forget(ThreadTable(), CurrentThread());
  Forget(ProcessTable(), CurrentProcess());
  thread_index = -1;
  process_index = -1;
}
