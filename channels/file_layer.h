// Per-line file access: voice files are opened through the operating system or
// through the file calls of the back end's runtime (the layer it provides), chosen
// per call by the line's UseOsFiles; with no runtime layer provided every line uses
// the operating system's. Both kinds of handle are Linux file descriptors, so either
// can be put in a transfer list.
//
// Open modes are one number: the low two bits select access (0 read, 1 write, 2 read
// and write); bits 4 to 6 select sharing (0x20 others may read, 0x30 others may
// write, 0x40 others may read and write, anything else none). Every call returns a
// non-negative result (handle, byte count, position) or the negated system or
// runtime error number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvlx {

inline constexpr int kFileRead = 0;
inline constexpr int kFileWrite = 1;
inline constexpr int kFileReadWrite = 2;
inline constexpr int kFileShareRead = 0x20;
inline constexpr int kFileShareWrite = 0x30;
inline constexpr int kFileShareReadWrite = 0x40;

inline constexpr int kSeekSet = 0;
inline constexpr int kSeekCur = 1;
inline constexpr int kSeekEnd = 2;

// Opens an existing file.
[[nodiscard]] long LineFileOpen(int line, const char* path, int mode);
// Creates (or empties) a file.
[[nodiscard]] long LineFileCreate(int line, const char* path, int mode);
long LineFileClose(int line, long handle);
[[nodiscard]] long LineFileRead(int line, long handle, void* buffer, std::size_t count);
[[nodiscard]] long LineFileWrite(int line, long handle, const void* buffer, std::size_t count);
[[nodiscard]] long LineFileSeek(int line, long handle, long offset, int origin);
// Cuts the file at the current position.
[[nodiscard]] long LineFileTruncate(int line, long handle);
// Forces the data out; the operating-system layer returns the current position.
[[nodiscard]] long LineFileFlush(int line, long handle);

// A back end's runtime file calls, each with the results described above. Handles
// that the operating-system layer does not hold go to them.
struct RuntimeFileLayer {
  long (*open)(const char* path, int mode, bool create);  // create: create or empty
  long (*close)(long handle);
  long (*read)(long handle, void* buffer, std::size_t count);
  long (*write)(long handle, const void* buffer, std::size_t count);
  long (*seek)(long handle, long offset, int origin);
  long (*truncate)(long handle);  // at the current position
  long (*flush)(long handle);
};
// Installs the runtime layer (it must outlive its use); nullptr removes it.
void ProvideRuntimeFileLayer(const RuntimeFileLayer* layer);

// The operating-system layer on its own (used when no line decides).
[[nodiscard]] long OsFileOpen(const char* path, int mode, bool create);
long OsFileClose(long handle);

}  // namespace qrvlx
