// Per-line file access through the operating system or the Dialogic runtime.
#include "channels/file_layer.h"

#include <fcntl.h>

#include <map>
#include <mutex>

#include "channels/scchan.h"
#include "platform/kernel/file.h"
#ifdef QRVLX_HAVE_BINDING
#include "runtimes/dialogic/include/dxxxlib.h"
#endif

namespace qrvlx {

namespace {

// Operating-system files by descriptor: the handle a caller sees is the descriptor,
// the File object stays here until it is closed.
std::mutex g_mutex;
std::map<long, platform::File> g_files;

platform::File* Find(long handle) {
  auto it = g_files.find(handle);
  return it == g_files.end() ? nullptr : &it->second;
}

bool UseOs(int line) {
  const ScChan* c = Chan(line);
#ifdef QRVLX_HAVE_BINDING
  return c == nullptr || c->UseOsFiles != 0;
#else
  (void)c;
  return true;
#endif
}

platform::DWORD Access(int mode) {
  switch (mode & 3) {
    case kFileWrite: return platform::GENERIC_WRITE;
    case kFileReadWrite: return platform::GENERIC_READ | platform::GENERIC_WRITE;
    default: return platform::GENERIC_READ;
  }
}

platform::DWORD Share(int mode) {
  switch (mode & 0x70) {
    case kFileShareRead: return platform::FILE_SHARE_READ;
    case kFileShareWrite: return platform::FILE_SHARE_WRITE;
    case kFileShareReadWrite: return platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE;
    default: return 0;
  }
}

#ifdef QRVLX_HAVE_BINDING
int RuntimeFlags(int mode) {
  int flags = (mode & 3) == kFileWrite ? O_WRONLY : (mode & 3) == kFileReadWrite ? O_RDWR : O_RDONLY;
  return flags;
}
long RuntimeResult(int result) { return result >= 0 ? result : -static_cast<long>(dx_fileerrno()); }
#endif

}  // namespace

long OsFileOpen(const char* path, int mode, bool create) {
  auto file = platform::File::Open(path, Access(mode) | (create ? platform::GENERIC_WRITE : 0), Share(mode),
                                   create ? platform::CREATE_ALWAYS : platform::OPEN_EXISTING);
  if (!file) return -static_cast<long>(file.error());
  const long fd = file->fd();
  std::lock_guard lock(g_mutex);
  g_files[fd] = std::move(*file);
  return fd;
}

long OsFileClose(long handle) {
  platform::File file;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(handle);
    if (it == g_files.end()) return -static_cast<long>(platform::ERROR_INVALID_HANDLE);
    file = std::move(it->second);
    g_files.erase(it);
  }
  const platform::DWORD error = file.close();
  return error == 0 ? 0 : -static_cast<long>(error);
}

long LineFileOpen(int line, const char* path, int mode) {
  if (UseOs(line)) return OsFileOpen(path, mode, false);
#ifdef QRVLX_HAVE_BINDING
  return RuntimeResult(dx_fileopen(path, RuntimeFlags(mode), 0600));
#else
  return OsFileOpen(path, mode, false);
#endif
}

long LineFileCreate(int line, const char* path, int mode) {
  if (UseOs(line)) return OsFileOpen(path, mode, true);
#ifdef QRVLX_HAVE_BINDING
  return RuntimeResult(dx_fileopen(path, RuntimeFlags(mode) | O_CREAT | O_TRUNC, 0600));
#else
  return OsFileOpen(path, mode, true);
#endif
}

long LineFileClose(int line, long handle) {
  // A handle the operating-system layer does not hold is the runtime's, whatever
  // layer the line uses now: the line may have been released (or the channel table
  // freed) since the file was opened, and reads already go by the handle the same way.
  (void)line;
  {
    std::lock_guard lock(g_mutex);
    if (Find(handle) == nullptr) {
#ifdef QRVLX_HAVE_BINDING
      return RuntimeResult(dx_fileclose(static_cast<int>(handle)));
#endif
    }
  }
  return OsFileClose(handle);
}

long LineFileRead(int line, long handle, void* buffer, std::size_t count) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) return f->Read(buffer, count);
  }
  (void)line;
#ifdef QRVLX_HAVE_BINDING
  return RuntimeResult(dx_fileread(static_cast<int>(handle), buffer, static_cast<unsigned>(count)));
#else
  return -static_cast<long>(platform::ERROR_INVALID_HANDLE);
#endif
}

long LineFileWrite(int line, long handle, const void* buffer, std::size_t count) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) return f->Write(buffer, count);
  }
  (void)line;
#ifdef QRVLX_HAVE_BINDING
  return RuntimeResult(dx_filewrite(static_cast<int>(handle), buffer, static_cast<unsigned>(count)));
#else
  return -static_cast<long>(platform::ERROR_INVALID_HANDLE);
#endif
}

long LineFileSeek(int line, long handle, long offset, int origin) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) return static_cast<long>(f->Seek(offset, origin));
  }
  (void)line;
#ifdef QRVLX_HAVE_BINDING
  return RuntimeResult(static_cast<int>(dx_fileseek(static_cast<int>(handle), offset, origin)));
#else
  return -static_cast<long>(platform::ERROR_INVALID_HANDLE);
#endif
}

long LineFileTruncate(int line, long handle) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) {
      const long r = f->Truncate();
      if (r < 0) return r;
      return static_cast<long>(f->Seek(0, platform::FILE_END));
    }
  }
  (void)line;
#ifdef QRVLX_HAVE_BINDING
  const long pos = static_cast<long>(dx_fileseek(static_cast<int>(handle), 0, SEEK_CUR));
  if (pos < 0) return RuntimeResult(-1);
  return RuntimeResult(dx_filechsize(static_cast<int>(handle), pos));
#else
  return -static_cast<long>(platform::ERROR_INVALID_HANDLE);
#endif
}

long LineFileFlush(int line, long handle) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) {
      const long r = f->Flush();
      if (r < 0) return r;
      return static_cast<long>(f->Seek(0, platform::FILE_CURRENT));
    }
  }
  (void)line;
#ifdef QRVLX_HAVE_BINDING
  return RuntimeResult(dx_filecommit(static_cast<int>(handle)));
#else
  return -static_cast<long>(platform::ERROR_INVALID_HANDLE);
#endif
}

}  // namespace qrvlx
