// Module-wide state of the audio destination: the object and lock counts, the
// module's log objects, the transfer settings and the first binding of the runtime.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ttsdest/log/log_file.h"

namespace ttsdest {

std::atomic<long>& ObjectCount();
std::atomic<long>& LockCount();

// The module log: used by the class factory and every destination object.
CLogFile& ModuleLog();
// The dependency dump's log.
CLogFile& DependencyLog();

// Set the channel's transfer size before each play, and the size's identifier.
struct TransferSettings {
  bool do_transfer = true;
  std::uint16_t transfer_size = 4;
};
const TransferSettings& Transfer();

// Runs once per process before the runtime's voice library first binds: the
// runtime's traces go to the calling thread's log object, its trace bits are set,
// and the Transfer key is read.
void EnsureRuntimeBinding();

// The data callbacks' shared log object: opened at the first callback (tagged with
// that thread and device), closed when a class factory goes away. Playing threads of
// several objects write through it, one line at a time.
void CallbackTrace(const char* device_name, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CloseCallbackLog();

// Tags such as " TTSDEST Main 12345 dxxxB1C1": the role, the thread id (at most its
// first five digits), a blank and the device name.
std::string Tag(const char* role, const char* device_name);

// Reads a string value of the class key with a 10-byte buffer: false when the key or
// value is missing or the value does not fit.
bool ReadClassValue(const char* sub_key, const char* name, char (&value)[10]);

}  // namespace ttsdest
