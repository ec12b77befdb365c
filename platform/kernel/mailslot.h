// Mailslots: named, machine-local, one-way datagram endpoints.
//
// One process owns a slot (CreateMailslot) and reads whole messages from it; any
// process may open the slot by name for writing and write whole messages to it. A
// write fails when no one owns the name. A slot is a Unix datagram socket bound to
// a file in the machine root's "mailslot" folder, which only the root's user may
// enter (mode 0700): another user's process can neither write to a slot nor take
// its name. The file is named by the hash of KernelObjectName("mslot", name); a
// file left by a killed owner is recognised (nobody receives on it) and replaced by
// the next owner. A timed read keeps one deadline, however many messages too large
// for the slot it drops on the way.
//
// The largest message a slot takes is published beside the socket in a size file
// (a symbolic link to the number) under the machine root, so that a writer refuses a
// message that is too big instead of losing it; the reader discards anything larger
// as well. A writer keeps the sizes it read and reads a file again only when a
// machine-wide count of size changes (shared memory) has moved since.
//
// Errors are the system's error numbers (last_error.h):
//   ERROR_FILE_NOT_FOUND       no one owns the name (open or write)
//   ERROR_ACCESS_DENIED        the root's slot folder is another user's
//   ERROR_ALREADY_EXISTS       CreateMailslot: the name is owned already
//   ERROR_SEM_TIMEOUT          a read or write time-out ran out, or a read with
//                              time-out 0 found nothing
//   ERROR_BAD_LENGTH           a write larger than the slot's maximum
//   ERROR_INSUFFICIENT_BUFFER  a read buffer smaller than the waiting message
//   ERROR_INVALID_HANDLE       a closed end
//   ERROR_INVALID_PARAMETER    an empty name or a maximum above 64 KiB
// and the number of any other failure of the system's calls (ErrorFromErrno).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/last_error.h"

namespace platform {

// A read time-out of "wait for ever", as MAILSLOT_WAIT_FOREVER.
inline constexpr std::uint32_t MAILSLOT_WAIT_FOREVER = 0xFFFFFFFFu;
// GetMailslotInfo's "next size" when nothing is waiting, as MAILSLOT_NO_MESSAGE.
inline constexpr std::uint32_t MAILSLOT_NO_MESSAGE = 0xFFFFFFFFu;

struct MailslotInfo {
  std::uint32_t max_message_size = 0;
  std::uint32_t next_size = MAILSLOT_NO_MESSAGE;  // size of the next message
  std::uint32_t message_count = 0;                // 0 or 1: at least one is waiting
  std::uint32_t read_timeout_ms = 0;
};

// The reading end, owned by one process. Move-only.
class MailslotServer {
 public:
  MailslotServer() = default;
  MailslotServer(MailslotServer&& other) noexcept;
  MailslotServer& operator=(MailslotServer&& other) noexcept;
  MailslotServer(const MailslotServer&) = delete;
  MailslotServer& operator=(const MailslotServer&) = delete;
  ~MailslotServer();

  // Creates the slot. max_message_size 0 means "any size up to 64 KiB";
  // read_timeout_ms 0 makes reads return at once, MAILSLOT_WAIT_FOREVER waits.
  [[nodiscard]] static std::expected<MailslotServer, DWORD> Create(
      std::string_view name, std::uint32_t max_message_size, std::uint32_t read_timeout_ms);

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  // The descriptor, readable while a message waits (for a message-loop watch); -1
  // when closed.
  int native_handle() const { return fd_; }

  // Reads one whole message into buffer; returns its size. A buffer smaller than
  // the waiting message fails with ERROR_INSUFFICIENT_BUFFER and leaves the message
  // queued.
  [[nodiscard]] std::expected<std::size_t, DWORD> Read(std::span<std::byte> buffer);
  // Reads one message into a new vector.
  [[nodiscard]] std::expected<std::vector<std::byte>, DWORD> Read();

  [[nodiscard]] MailslotInfo Info() const;
  void SetReadTimeout(std::uint32_t read_timeout_ms) { read_timeout_ms_ = read_timeout_ms; }
  std::uint32_t read_timeout_ms() const { return read_timeout_ms_; }

  // Removes the name; later writes fail. Reports a failing close.
  [[nodiscard]] DWORD close();

 private:
  int fd_ = -1;
  std::string name_;
  std::string socket_file_;
  std::uint32_t max_message_size_ = 0;
  std::uint32_t read_timeout_ms_ = 0;
};

// A writing end. Move-only.
class MailslotClient {
 public:
  MailslotClient() = default;
  MailslotClient(MailslotClient&& other) noexcept;
  MailslotClient& operator=(MailslotClient&& other) noexcept;
  MailslotClient(const MailslotClient&) = delete;
  MailslotClient& operator=(const MailslotClient&) = delete;
  ~MailslotClient();

  // Opens an owned slot for writing; fails with ERROR_FILE_NOT_FOUND otherwise.
  [[nodiscard]] static std::expected<MailslotClient, DWORD> Open(std::string_view name);

  bool is_open() const { return fd_ >= 0; }

  // Writes one whole message. While the reader's queue is full the write waits up
  // to the write time-out (0 = fail at once) and then fails with ERROR_SEM_TIMEOUT.
  [[nodiscard]] std::expected<std::size_t, DWORD> Write(std::span<const std::byte> message);
  [[nodiscard]] std::expected<std::size_t, DWORD> Write(std::string_view message);
  void SetWriteTimeout(std::uint32_t write_timeout_ms) { write_timeout_ms_ = write_timeout_ms; }

  [[nodiscard]] DWORD close();

 private:
  int fd_ = -1;
  std::optional<std::uint32_t> max_message_size_;
  std::uint32_t write_timeout_ms_ = 0;
};

// The Windows-shaped calls, for code that follows the original's structure. Handles
// are owned objects here; "INVALID_HANDLE_VALUE" becomes an error value.
[[nodiscard]] std::expected<MailslotServer, DWORD> CreateMailslot(
    std::string_view name, std::uint32_t max_message_size, std::uint32_t read_timeout_ms);
[[nodiscard]] bool GetMailslotInfo(const MailslotServer& slot, std::uint32_t* max_message_size,
                                   std::uint32_t* next_size, std::uint32_t* message_count,
                                   std::uint32_t* read_timeout);
[[nodiscard]] bool SetMailslotInfo(MailslotServer& slot, std::uint32_t read_timeout);

// CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING) on a slot; on
// failure nullopt and the thread's last error set.
[[nodiscard]] std::optional<MailslotClient> OpenMailslot(std::string_view name);
// WriteFile and ReadFile on slots: true when a whole message went or came, with its
// size in *bytes; false with the thread's last error set.
[[nodiscard]] bool WriteFile(MailslotClient& slot, const void* data, std::uint32_t size, std::uint32_t* bytes,
                             void* overlapped = nullptr);
[[nodiscard]] bool ReadFile(MailslotServer& slot, void* buffer, std::uint32_t size, std::uint32_t* bytes,
                            void* overlapped = nullptr);

}  // namespace platform
