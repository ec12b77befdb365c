// The Dialogic runtime's file calls as the channel layer's runtime file layer.
#include <fcntl.h>
#include <unistd.h>

#include "channels/file_layer.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

namespace {

// The low two bits of the mode pick the access; any value other than write or read-write,
// including 0, opens read-only.
int Flags(int mode) {
  return (mode & 3) == qrvlx::kFileWrite ? O_WRONLY : (mode & 3) == qrvlx::kFileReadWrite ? O_RDWR : O_RDONLY;
}

// A result, or the negated error number of the runtime's last file call.
long Result(long result) { return result >= 0 ? result : -static_cast<long>(dx_fileerrno()); }

// The layer carries handles as long, and the runtime's file calls take int, so each handle is
// narrowed here before the call.
int Handle(long handle) { return static_cast<int>(handle); }

constexpr qrvlx::RuntimeFileLayer kRuntimeFiles{
    .open = [](const char* path, int mode, bool create) -> long {
      // With create set, an existing file is cut to zero length and a new one gets owner read and
      // write permission (0600).
      return Result(dx_fileopen(path, Flags(mode) | (create ? O_CREAT | O_TRUNC : 0), 0600));
    },
    .close = [](long handle) { return Result(dx_fileclose(Handle(handle))); },
    .read = [](long handle, void* buffer, std::size_t count) {
      return Result(dx_fileread(Handle(handle), buffer, static_cast<unsigned>(count)));
    },
    .write = [](long handle, const void* buffer, std::size_t count) {
      return Result(dx_filewrite(Handle(handle), buffer, static_cast<unsigned>(count)));
    },
    .seek = [](long handle, long offset, int origin) {
      return Result(static_cast<int>(dx_fileseek(Handle(handle), offset, origin)));
    },
    .truncate = [](long handle) {
      // Truncation cuts the file at its current position: a zero-offset seek from the current
      // point reads the position, and that position becomes the new size; a failed seek yields the
      // negated runtime file error.
      const long pos = static_cast<long>(dx_fileseek(Handle(handle), 0, SEEK_CUR));
      if (pos < 0) return Result(-1);
      return Result(dx_filechsize(Handle(handle), pos));
    },
    .flush = [](long handle) { return Result(dx_filecommit(Handle(handle))); },
};

}  // namespace

// The table is constexpr at namespace scope, so the pointer handed over stays valid for the whole
// run.
void ProvideRuntimeFiles() { qrvlx::ProvideRuntimeFileLayer(&kRuntimeFiles); }

}  // namespace dialogic
