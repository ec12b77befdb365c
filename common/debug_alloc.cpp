// The debug memory allocator: the block list, its checks and its dump.
#include "common/debug_alloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "common/log.h"

namespace {

struct Heap {
  std::mutex lock;
  DebugBlockHeader* head = nullptr;
  long blocks = 0;
  long mallocs = 0;
  long frees = 0;
  // The live blocks, kept apart from the blocks: a scribbled header cannot make the
  // allocator read or free memory that is not its own.
  std::unordered_set<const DebugBlockHeader*> live;
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

unsigned long Address(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

void* UserBytes(DebugBlockHeader* block) { return block + 1; }

bool IsLive(const Heap& heap, const DebugBlockHeader* block) { return heap.live.contains(block); }

// The last 12 characters of a file name, as the dump shows it.
const char* FileTail(const char* file) {
  if (file == nullptr) return "";
  std::size_t length = std::strlen(file);
  return length > 12 ? file + length - 12 : file;
}

// The first 16 bytes at most: as hexadecimal pairs when no more than 60 % of them are
// printable, else as text with "^%02x" for each unprintable byte.
std::string DataText(const DebugBlockHeader* block) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(block + 1);
  std::size_t count = block->size < 16 ? block->size : 16;
  std::size_t printable = 0;
  for (std::size_t i = 0; i < count; ++i) printable += bytes[i] >= 32 && bytes[i] <= 126;
  std::string text;
  char piece[8];
  for (std::size_t i = 0; i < count; ++i) {
    if (printable * 10 <= count * 6) {
      std::snprintf(piece, sizeof piece, "%02x", bytes[i]);
    } else if (bytes[i] >= 32 && bytes[i] <= 126) {
      std::snprintf(piece, sizeof piece, "%c", bytes[i]);
    } else {
      std::snprintf(piece, sizeof piece, "^%02x", bytes[i]);
    }
    text += piece;
  }
  return text;
}

void DumpLocked(const Heap& heap, const char* title) {
  DebugOutputf("DmpMem(%s)\n", title);
  DebugOutputf(" Pointer  Block    Fwd      Bwd      Bytes LineNr   FileName     Data\n");
  long walked = 0;
  long bytes = 0;
  for (const DebugBlockHeader* block = heap.head; block != nullptr; block = block->forward) {
    if (!IsLive(heap, block) || block->magic != kDebugBlockAllocated) {
      DebugOutputf("...Bad magic\n");
      break;
    }
    if (++walked > heap.blocks) {
      DebugOutputf("...too many blocks\n");
      break;
    }
    bytes += block->size;
    DebugOutputf("%-8lx  %-8lx %-8lx %-8lx %5lu %6lu   %12s %s\n", Address(block + 1), Address(block),
                 Address(block->forward), Address(block->backward), static_cast<unsigned long>(block->size),
                 static_cast<unsigned long>(block->line), FileTail(block->file), DataText(block).c_str());
  }
  DebugOutputf("%ld blocks, %ld bytes, %ld mallocs, %ld frees\n", walked, bytes, heap.mallocs, heap.frees);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Reports one fault of the list: its error box, then the dump.
int HeapFault(const Heap& heap, int number, const std::string& text) {
  ErrorBox(number, "%s", text.c_str());
  DumpLocked(heap, "ChkMem");
  return number;
}

// Each block is checked before the walk moves on: a link is followed only once it is
// known to lead to a live block.
int CheckLocked(const Heap& heap) {
  long walked = 0;
  for (const DebugBlockHeader* block = heap.head; block != nullptr; block = block->forward) {
    if (++walked > heap.blocks) return HeapFault(heap, 30036, "Block count");
    if (block->magic != kDebugBlockAllocated)
      return HeapFault(heap, 30033, Format("Invalid heap MB=%lx Magic=%04x", Address(block), block->magic));
    if (const DebugBlockHeader* next = block->forward;
        next != nullptr && (!IsLive(heap, next) || next->backward != block))
      return HeapFault(heap, 30035, Format("Invalid heap fwd/bwd MB=%lx", Address(block)));
    if (const DebugBlockHeader* previous = block->backward;
        (previous == nullptr && block != heap.head) ||
        (previous != nullptr && (!IsLive(heap, previous) || previous->forward != block)))
      return HeapFault(heap, 30034, Format("Invalid heap bwd/fwd MB=%lx", Address(block)));
  }
  if (walked != heap.blocks || heap.mallocs - heap.frees != heap.blocks) return HeapFault(heap, 30036, "Block count");
  return 0;
}

bool NeighbourSound(const Heap& heap, const DebugBlockHeader* neighbour) {
  return neighbour == nullptr || (IsLive(heap, neighbour) && neighbour->magic == kDebugBlockAllocated);
}

}  // namespace

void* DebugMalloc(std::size_t size, const char* file, unsigned line) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  CheckLocked(heap);
  if (size >= kDebugMallocLimit) return nullptr;
  auto* block = static_cast<DebugBlockHeader*>(std::malloc(sizeof(DebugBlockHeader) + size));
  if (block == nullptr) return nullptr;
  try {
    heap.live.insert(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  *block = DebugBlockHeader{kDebugBlockAllocated, heap.head, nullptr, static_cast<std::uint32_t>(size), file, line};
  if (heap.head != nullptr) heap.head->backward = block;
  heap.head = block;
  ++heap.blocks;
  // Counted only once the block exists, so that a refused request does not leave
  // the counts disagreeing with the list forever after.
  ++heap.mallocs;
  CheckLocked(heap);
  return UserBytes(block);
}

void DebugFree(void* pointer, const char* file, unsigned line) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  CheckLocked(heap);
  // Looked up before anything in front of the pointer is read.
  auto* block = pointer != nullptr ? static_cast<DebugBlockHeader*>(pointer) - 1 : nullptr;
  if (block == nullptr || !IsLive(heap, block) || block->magic != kDebugBlockAllocated) {
    ErrorBox(30030, "free(%lx, %s, %u): Bad pointer", Address(pointer), file, line);
    return;
  }
  if (!NeighbourSound(heap, block->forward)) {
    ErrorBox(30031, "free(%lx, %s, %u): Bad Fwd pointer", Address(pointer), file, line);
    return;
  }
  if (!NeighbourSound(heap, block->backward)) {
    ErrorBox(30032, "free(%lx, %s, %u): Bad Bwd pointer", Address(pointer), file, line);
    return;
  }
  if (block->forward != nullptr) block->forward->backward = block->backward;
  if (block->backward != nullptr) block->backward->forward = block->forward;
  if (heap.head == block) heap.head = block->forward;
  block->magic = kDebugBlockFreed;
  heap.live.erase(block);
  std::free(block);
  --heap.blocks;
  ++heap.frees;
  CheckLocked(heap);
}

int ChkMem() {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  return CheckLocked(heap);
}

void DmpMem(const char* title) {
  Heap& heap = TheHeap();
  std::lock_guard guard(heap.lock);
  DumpLocked(heap, title);
}
