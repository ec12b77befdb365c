// The file layer: files opened with access, sharing and creation modes, read,
// written, positioned, truncated and flushed through a move-only handle.
//
// Results follow one rule: a count or position when it worked, the negative
// Windows error code when it did not (the thread's last error is set too).
// Sharing modes are recorded with the handle; the file system does not enforce
// them (every opener in this system asks to share what it needs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>

#include "platform/kernel/last_error.h"

namespace platform {

// Access.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
// Sharing.
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
// Creation.
inline constexpr DWORD CREATE_NEW = 1;         // fails when the file exists
inline constexpr DWORD CREATE_ALWAYS = 2;      // creates or empties
inline constexpr DWORD OPEN_EXISTING = 3;      // fails when the file is missing
inline constexpr DWORD OPEN_ALWAYS = 4;        // opens or creates
inline constexpr DWORD TRUNCATE_EXISTING = 5;  // opens and empties; fails when missing
// Seek origins.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  [[nodiscard]] static std::expected<File, DWORD> Open(const std::filesystem::path& path,
                                                       DWORD access, DWORD share,
                                                       DWORD creation);

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  DWORD share() const { return share_; }

  // Bytes read (0 at the end), or -error.
  [[nodiscard]] long Read(void* buffer, std::size_t count);
  // Bytes written (all of them unless the device refused more), or -error.
  [[nodiscard]] long Write(const void* buffer, std::size_t count);
  // Write at `offset` from the start, the file's position left where it was: one
  // system call when the device takes it all. Bytes written, or -error.
  [[nodiscard]] long WriteAt(std::int64_t offset, const void* buffer, std::size_t count);
  // New position from the start, or -error (ERROR_NEGATIVE_SEEK before the start).
  [[nodiscard]] std::int64_t Seek(std::int64_t offset, int origin);
  // Size in bytes, or -error.
  [[nodiscard]] std::int64_t Size() const;
  // Cuts the file at the current position; 0 or -error.
  [[nodiscard]] long Truncate();
  // Forces the file's data to the disk; 0 or -error.
  [[nodiscard]] long Flush();
  // 0, or the error of closing.
  [[nodiscard]] DWORD close();

 private:
  int fd_ = -1;
  DWORD share_ = 0;
};

// 0 or the error code; the last error is set too.
[[nodiscard]] DWORD DeleteFile(const std::filesystem::path& path);
// Moves `from` to `to`; an existing `to` is replaced only with `replace`
// (ERROR_ALREADY_EXISTS otherwise).
[[nodiscard]] DWORD MoveFile(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool replace = false);
// The last-write time of a file (seconds since 1970), or the error.
[[nodiscard]] std::expected<std::time_t, DWORD> FileWriteTime(const std::filesystem::path& path);

}  // namespace platform
