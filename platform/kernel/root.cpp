// Locating the machine root and naming kernel objects inside it.
#include "platform/kernel/root.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/kernel/thread_cache.h"

namespace platform {
namespace {

std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string Hex16(std::uint64_t value) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
  return buf;
}

std::filesystem::path EnsureDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // failure shows up when the dir is used
  return dir;
}

const char* RootFromEnvironment() {
  const char* env = std::getenv("QRVLX_ROOT");
  return env != nullptr && *env != '\0' ? env : nullptr;
}

std::filesystem::path DefaultRoot() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/tmp") / ".qrvlx";
}

}  // namespace

std::filesystem::path RootName() {
  const char* env = RootFromEnvironment();
  return env != nullptr ? std::filesystem::path(env) : DefaultRoot();
}

bool RootNamedAs(const std::filesystem::path& named) {
  if (const char* env = RootFromEnvironment()) return named.native() == env;
  return named == DefaultRoot();
}

std::filesystem::path MachineRoot() {
  const std::filesystem::path root = RootName();
  // Resolved once per thread and root: every slot opened or created names its
  // objects by the root, and the resolution walks each of its components. A root
  // removed since is made and resolved again.
  struct ResolvedRoot {
    std::filesystem::path named;
    std::filesystem::path resolved;
  };
  ResolvedRoot* cache = ThreadCache<ResolvedRoot>();
  struct stat st;
  if (cache != nullptr && root == cache->named && !cache->resolved.empty() &&
      ::stat(cache->resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return cache->resolved;
  }
  EnsureDirectory(root);
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  std::filesystem::path resolved = ec ? root : canonical;
  if (cache != nullptr) *cache = {root, resolved};
  return resolved;
}

std::filesystem::path WindowsDirectory() { return EnsureDirectory(MachineRoot() / "windows"); }

std::filesystem::path RegistryDirectory() { return EnsureDirectory(MachineRoot() / "registry"); }

std::string RootTag() { return Hex16(Fnv1a64(MachineRoot().string())); }

std::string KernelObjectName(std::string_view kind, std::string_view name) {
  return KernelObjectName(kind, name, MachineRoot());
}

std::string KernelObjectName(std::string_view kind, std::string_view name, const std::filesystem::path& root) {
  // A readable prefix of the name for whoever lists /dev/shm, then a hash of the
  // whole name so that names differing only in cut or replaced characters stay apart.
  std::string readable;
  for (char c : name.substr(0, 32)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    readable += plain ? c : '_';
  }
  std::string result = "qrvlx.";
  result += Hex16(Fnv1a64(root.string())).substr(0, 12);
  result += '.';
  result += kind.substr(0, 8);
  result += '.';
  result += readable;
  result += '.';
  result += Hex16(Fnv1a64(name));
  return result;
}

}  // namespace platform
