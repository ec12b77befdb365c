// Per-line file access through the operating system or a back end's runtime.
#include "channels/file_layer.h"

#include <atomic>
#include <map>
#include <mutex>

#include "channels/scchan.h"
#include "platform/kernel/file.h"

namespace qrvlx {

namespace {

// Operating-system files by descriptor: the handle a caller sees is the descriptor,
// the File object stays here until it is closed.
std::mutex g_mutex;
std::map<long, platform::File> g_files;
// Provided at start-up; event threads read it when their operations close files.
std::atomic<const RuntimeFileLayer*> g_runtime{nullptr};

platform::File* Find(long handle) {
  auto it = g_files.find(handle);
  return it == g_files.end() ? nullptr : &it->second;
}

bool UseOs(int line) {
  const ScChan* c = Chan(line);
  return c == nullptr || c->UseOsFiles != 0 || g_runtime.load() == nullptr;
}

// The runtime's call for a handle the operating-system layer does not hold.
template <typename Call>
long OnRuntime(Call call) {
  const RuntimeFileLayer* runtime = g_runtime.load();
  return runtime != nullptr ? call(*runtime) : -static_cast<long>(platform::ERROR_INVALID_HANDLE);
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

}  // namespace

void ProvideRuntimeFileLayer(const RuntimeFileLayer* layer) { g_runtime.store(layer); }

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
  return g_runtime.load()->open(path, mode, false);
}

long LineFileCreate(int line, const char* path, int mode) {
  if (UseOs(line)) return OsFileOpen(path, mode, true);
  return g_runtime.load()->open(path, mode, true);
}

long LineFileClose(int line, long handle) {
  // A handle the operating-system layer does not hold is the runtime's, whatever
  // layer the line uses now: the line may have been released (or the channel table
  // freed) since the file was opened, and reads already go by the handle the same way.
  (void)line;
  {
    std::lock_guard lock(g_mutex);
    if (Find(handle) == nullptr) return OnRuntime([&](const RuntimeFileLayer& r) { return r.close(handle); });
  }
  return OsFileClose(handle);
}

long LineFileRead(int line, long handle, void* buffer, std::size_t count) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) return f->Read(buffer, count);
  }
  (void)line;
  return OnRuntime([&](const RuntimeFileLayer& r) { return r.read(handle, buffer, count); });
}

long LineFileWrite(int line, long handle, const void* buffer, std::size_t count) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) return f->Write(buffer, count);
  }
  (void)line;
  return OnRuntime([&](const RuntimeFileLayer& r) { return r.write(handle, buffer, count); });
}

long LineFileSeek(int line, long handle, long offset, int origin) {
  {
    std::lock_guard lock(g_mutex);
    if (platform::File* f = Find(handle)) return static_cast<long>(f->Seek(offset, origin));
  }
  (void)line;
  return OnRuntime([&](const RuntimeFileLayer& r) { return r.seek(handle, offset, origin); });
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
  return OnRuntime([&](const RuntimeFileLayer& r) { return r.truncate(handle); });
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
  return OnRuntime([&](const RuntimeFileLayer& r) { return r.flush(handle); });
}

}  // namespace qrvlx
