// The table of system calls in force, and the real calls.
#include "platform/kernel/system_calls.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t RealSend(int fd, const void* buffer, size_t count, int flags) { return ::send(fd, buffer, count, flags); }

constexpr SystemCalls kReal = {&RealOpen,  &::close,     &::read,      &::write, &::pwrite,
                               &::lseek,   &::ftruncate, &::fdatasync, &RealSend};

// Read by every thread that touches a file; replaced only by a test's hook.
std::atomic<const SystemCalls*> g_calls{&kReal};

}  // namespace

const SystemCalls& RealSystemCalls() { return kReal; }

const SystemCalls& Sys() { return *g_calls.load(std::memory_order_acquire); }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls)
    : previous_(g_calls.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedSystemCalls::~ScopedSystemCalls() { g_calls.store(previous_, std::memory_order_release); }

}  // namespace platform
