// System and module information from uname, the host name and the loader.
#include "platform/kernel/sysinfo.h"

#include <dlfcn.h>
#include <glob.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/kernel/root.h"

namespace platform {
namespace {

// Reads an ld.so.conf-style file, drops everything after '#', follows each "include" pattern by
// globbing it and recursing, and keeps each line whose first word starts with '/'. Relative
// patterns are resolved against the including file's folder. Depth above 4 stops recursion, so
// includes that loop back end. A file that cannot be opened adds nothing.
void AddConfDirectories(const std::filesystem::path& conf, std::vector<std::filesystem::path>& out,
                        int depth) {
  if (depth > 4) return;
  std::ifstream in(conf);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "include") {
      std::string pattern;
      while (words >> pattern) {
        if (!pattern.empty() && pattern[0] != '/') pattern = (conf.parent_path() / pattern).string();
        glob_t matches{};
        if (glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
          for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
            AddConfDirectories(matches.gl_pathv[i], out, depth + 1);
          }
        }
        globfree(&matches);
      }
    } else if (word[0] == '/') {
      out.emplace_back(word);
    }
  }
}

}  // namespace

// The kernel release is parsed into up to three numbers: "6.5.0-14-generic" gives 6, 5 and 0, and
// "-14-generic" starts `additional`, followed by a space and the uname version text. Parsing stops
// at the first number not followed by '.'.
std::expected<OsVersionInfo, DWORD> GetVersionEx() {
  struct utsname names{};
  if (uname(&names) != 0) return std::unexpected(SetLastErrorFromErrno(errno));
  OsVersionInfo info;
  char* rest = names.release;
  DWORD* fields[] = {&info.major, &info.minor, &info.build};
  for (DWORD* field : fields) {
    char* end = rest;
    *field = static_cast<DWORD>(std::strtoul(rest, &end, 10));
    rest = end;
    if (*rest != '.') break;
    ++rest;
  }
  info.platform_id = VER_PLATFORM_WIN32_NT;
  info.additional = std::string(rest);
  if (!info.additional.empty()) info.additional += ' ';
  info.additional += names.version;
  return info;
}

std::expected<std::string, DWORD> GetComputerName() {
  char name[256] = {};
  // Passing one byte less than the buffer leaves its last byte zero, so the name stays terminated
  // even if the host name is cut short.
  if (gethostname(name, sizeof name - 1) != 0) return std::unexpected(SetLastErrorFromErrno(errno));
  return std::string(name);
}

std::expected<std::string, DWORD> GetWindowsDirectory() { return WindowsDirectory().string(); }

std::expected<std::string, DWORD> GetSystemDirectory() {
  // std::free lives in the C library, so the system directory is the folder that library was
  // loaded from.
  auto libc = ModuleFileName(reinterpret_cast<const void*>(&std::free));
  if (!libc) return std::unexpected(libc.error());
  return libc->parent_path().string();
}

std::expected<std::filesystem::path, DWORD> ModuleFileName(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::unexpected(ERROR_MOD_NOT_FOUND);
  }
  std::filesystem::path path(info.dli_fname);
  std::error_code ec;
  // The main program is reported by the name it was started with.
  if (info.dli_fbase == dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD) || !path.is_absolute()) {
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && path.filename() == self.filename()) return self;
  }
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical;
}

std::expected<std::filesystem::path, DWORD> PlatformLibraryDirectory() {
  // An object of this file's own: its address lies in the platform library whoever
  // asks (an exported function's address may be a stub in the calling program).
  static const char anchor = 0;
  auto self = ModuleFileName(&anchor);
  if (!self) return std::unexpected(self.error());
  return self->parent_path();
}

std::vector<std::filesystem::path> LibrarySearchDirectories() {
  std::vector<std::filesystem::path> dirs;
  if (const char* env = std::getenv("LD_LIBRARY_PATH"); env != nullptr) {
    std::string list(env);
    std::size_t start = 0;
    // Using <= lets the loop reach a field after a trailing ':'. Empty fields are skipped:
    // "/a::/b:" yields "/a" and "/b".
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) dirs.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  AddConfDirectories("/etc/ld.so.conf", dirs, 0);
  // These come after the environment and the configuration files, so they rank last.
  for (const char* fallback : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"}) dirs.emplace_back(fallback);
  // Keep the first of repeated entries.
  std::vector<std::filesystem::path> unique;
  std::set<std::string> seen;
  // Entries are compared as text, so "/lib" and "/lib/" both stay.
  for (auto& dir : dirs) {
    if (seen.insert(dir.string()).second) unique.push_back(dir);
  }
  return unique;
}

}  // namespace platform
