// Named shared memory: a block of bytes that every process of the machine root
// opens by name.
//
// The creator learns that the block is new and receives it zero-filled; the
// contents vanish when the last handle anywhere closes, a crashed process
// included, so nothing stale survives into the next user.
//
// How: a file in the machine root's "kernel" folder, named by
// KernelObjectName(kind, name) and mapped shared, carries two
// open-file-description locks: byte 0 is a gate held briefly while a handle is
// opened or closed, byte 1 is read-locked by every open handle. An opener that can
// write-lock byte 1 is alone, so it (re)initialises the block; a closer that can is
// the last, so it unlinks the name. The kernel drops the locks of a dead process.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/last_error.h"

namespace platform {

class SharedMemory {
 public:
  // Runs on the new block before any other process can see it.
  using Initialiser = std::function<void(void* data)>;

  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Opens the block of that name or creates it (zero-filled, then `init`).
  // `kind` keeps separate name spaces apart ("shm", "mutex").
  [[nodiscard]] static std::expected<SharedMemory, DWORD> Create(std::string_view name,
                                                                 std::size_t size,
                                                                 const Initialiser& init = {},
                                                                 std::string_view kind = "shm");
  // Opens an existing block only (ERROR_FILE_NOT_FOUND when none is open anywhere).
  [[nodiscard]] static std::expected<SharedMemory, DWORD> Open(std::string_view name,
                                                               std::size_t size,
                                                               std::string_view kind = "shm");
  // True while a handle to the block is open anywhere.
  static bool Exists(std::string_view name, std::string_view kind = "shm");

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool created() const { return created_; }
  void* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Unmaps and closes; the last handle anywhere removes the block.
  [[nodiscard]] DWORD close();

  // Gives up the handle without unmapping or closing (the mapping stays valid until
  // the process ends). For a mutex that is closed while its thread still owns it.
  void Abandon();

 private:
  static std::expected<SharedMemory, DWORD> OpenImpl(std::string_view name, std::size_t size,
                                                     bool create, const Initialiser& init,
                                                     std::string_view kind);
  int fd_ = -1;
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool created_ = false;
  std::string object_;  // the backing file
};

}  // namespace platform
