// The debug memory allocator: blocks that carry a header with the caller's file and
// line, kept in one process-wide list that is checked on every allocation and free.
//
// Faults found show an error box (caption "<module>: Error <number>") and, for a
// damaged list, a dump of the list to the debug output:
//   30030 "free(%lx, %s, %u): Bad pointer"        the pointer is not a live block
//   30031 "free(%lx, %s, %u): Bad Fwd pointer"    the next block lost its magic
//   30032 "free(%lx, %s, %u): Bad Bwd pointer"    the previous block lost its magic
//   30033 "Invalid heap MB=%lx Magic=%04x"        a block in the list lost its magic
//   30034 "Invalid heap bwd/fwd MB=%lx"           the previous block does not point here
//   30035 "Invalid heap fwd/bwd MB=%lx"           the next block does not point back
//   30036 "Block count"                           the list and the counts disagree
//
// A freed pointer is first looked up among the live blocks, which the allocator also
// records outside the blocks themselves: a pointer that is not one of them is refused
// without reading anything in front of it, and no walk of the list follows a link
// that does not lead to a live block.
#pragma once

#include <cstddef>
#include <cstdint>

// The header in front of the caller's bytes. The list runs from the newest block
// (the head) along `forward` to the oldest; `backward` points the other way.
struct alignas(std::max_align_t) DebugBlockHeader {
  std::uint32_t magic;
  DebugBlockHeader* forward;
  DebugBlockHeader* backward;
  std::uint32_t size;
  const char* file;
  std::uint32_t line;
};

inline constexpr std::uint32_t kDebugBlockAllocated = 0xB0BE;
inline constexpr std::uint32_t kDebugBlockFreed = 0xB0BF;
// Requests of this many bytes or more are refused.
inline constexpr std::size_t kDebugMallocLimit = 65512;

// `size` bytes for the caller, or nullptr (too large, or out of memory). `file` must
// outlive the block (a source file name).
[[nodiscard]] void* DebugMalloc(std::size_t size, const char* file, unsigned line);
// Gives a block back; a pointer that is not a live block is reported and left alone.
void DebugFree(void* pointer, const char* file, unsigned line);
// Checks the list; returns 0, or the number of the error it reported.
int ChkMem();
// Writes the list of live blocks to the debug output.
void DmpMem(const char* title);
