// The dependency dump: walks a module's ELF dynamic section and every needed
// library, as the dynamic loader would find them, and writes the list to the log.
#include "common/depdump.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "platform/kernel/sysinfo.h"

namespace {

namespace fs = std::filesystem;

// One file reached by the walk. Its path is made absolute and normalised, and not_found collects
// needed names that no directory held or whose own walk failed.
struct Module {
  std::string name;  // the file name
  std::string path;  // the full path
  std::string soname;
  std::time_t file_time = 0;
  std::vector<std::string> not_found;
};

// What one module's dynamic section says.
struct Dynamic {
  // DT_NEEDED names, in the order the dynamic section lists them, duplicates included.
  std::vector<std::string> needed;
  std::vector<std::string> rpath;    // DT_RPATH, used only without DT_RUNPATH
  std::vector<std::string> runpath;  // DT_RUNPATH
  std::string soname;
};

// Owns a read-only private mapping of a whole file; the destructor unmaps only when Map succeeded.
class Mapping {
 public:
  ~Mapping() {
    if (data_ != nullptr) munmap(const_cast<unsigned char*>(data_), size_);
  }
  bool Map(int fd, std::size_t size) {
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const unsigned char*>(p);
    size_ = size;
    return true;
  }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Splits a colon list into directories, replacing every $ORIGIN and ${ORIGIN} with origin and
// dropping empty entries. With "a::$ORIGIN/lib:" and origin "/opt/x" the result is "a" and
// "/opt/x/lib"; an empty list gives nothing.
std::vector<std::string> SplitPath(std::string_view list, const fs::path& origin) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    std::string dir(list.substr(start, end - start));
    for (std::string_view token : {"${ORIGIN}", "$ORIGIN"}) {
      for (std::size_t at = dir.find(token); at != std::string::npos; at = dir.find(token)) {
        dir.replace(at, token.size(), origin.string());
      }
    }
    if (!dir.empty()) dirs.push_back(dir);
    start = end + 1;
  }
  return dirs;
}

// Reads the dynamic section of an ELF image of one class; false when the image
// is malformed.
template <typename Ehdr, typename Phdr, typename Dyn>
bool ReadDynamic(const Mapping& file, const fs::path& origin, Dynamic& out) {
  const unsigned char* base = file.data();
  std::size_t size = file.size();
  if (size < sizeof(Ehdr)) return false;
  Ehdr header;
  std::memcpy(&header, base, sizeof header);
  // An entry size other than the struct's own, or a table running past the end of the file, counts
  // as malformed.
  if (header.e_phoff == 0 || header.e_phentsize != sizeof(Phdr) ||
      header.e_phoff + static_cast<std::size_t>(header.e_phnum) * sizeof(Phdr) > size) {
    return false;
  }
  std::vector<Phdr> segments(header.e_phnum);
  // The table is copied out, since its offset in the file need not suit the struct's alignment.
  std::memcpy(segments.data(), base + header.e_phoff, segments.size() * sizeof(Phdr));

  // Addresses are turned into file offsets through the loadable segments.
  auto offset_of = [&](std::uint64_t address) -> std::optional<std::uint64_t> {
    for (const Phdr& s : segments) {
      // Only the file-backed part of a PT_LOAD maps back to bytes. With p_vaddr 0x1000, p_offset 0
      // and p_filesz 0x800, address 0x1200 gives offset 0x200, while 0x1900 gives none.
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
        return address - s.p_vaddr + s.p_offset;
      }
    }
    return std::nullopt;
  };

  const Phdr* dynamic = nullptr;
  for (const Phdr& s : segments) {
    if (s.p_type == PT_DYNAMIC) dynamic = &s;
  }
  if (dynamic == nullptr) return true;  // statically linked: needs nothing
  if (dynamic->p_offset + dynamic->p_filesz > size) return false;
  std::size_t count = dynamic->p_filesz / sizeof(Dyn);
  std::vector<Dyn> entries(count);
  std::memcpy(entries.data(), base + dynamic->p_offset, count * sizeof(Dyn));

  std::optional<std::uint64_t> strtab;
  std::uint64_t strsz = 0;
  for (const Dyn& d : entries) {
    if (d.d_tag == DT_STRTAB) strtab = offset_of(d.d_un.d_ptr);
    if (d.d_tag == DT_STRSZ) strsz = d.d_un.d_val;
  }
  // A missing DT_STRTAB, or one whose address lies in no loadable segment or past the file, makes
  // the image malformed.
  if (!strtab || *strtab >= size) return false;
  // The table is clamped to the file, so an oversized DT_STRSZ cannot lead a read outside the
  // mapping. Without DT_STRSZ, strsz stays 0 and every string lookup fails.
  std::uint64_t table_end = std::min<std::uint64_t>(size, *strtab + strsz);
  // An index names a string that far into the table; it must end with a NUL before table_end, else
  // there is no string.
  auto text = [&](std::uint64_t index) -> std::optional<std::string> {
    std::uint64_t at = *strtab + index;
    if (at >= table_end) return std::nullopt;
    const char* begin = reinterpret_cast<const char*>(base + at);
    const void* nul = std::memchr(begin, '\0', table_end - at);
    if (nul == nullptr) return std::nullopt;
    return std::string(begin, static_cast<const char*>(nul));
  };
  for (const Dyn& d : entries) {
    // Entries after DT_NULL are ignored, even if the segment is larger.
    if (d.d_tag == DT_NULL) break;
    std::optional<std::string> value;
    if (d.d_tag == DT_NEEDED || d.d_tag == DT_RPATH || d.d_tag == DT_RUNPATH || d.d_tag == DT_SONAME) {
      value = text(d.d_un.d_val);
      // One unreadable string makes the whole image malformed, so nothing read from it is used.
      if (!value) return false;
    }
    if (d.d_tag == DT_NEEDED) out.needed.push_back(*value);
    if (d.d_tag == DT_RPATH) out.rpath = SplitPath(*value, origin);
    if (d.d_tag == DT_RUNPATH) out.runpath = SplitPath(*value, origin);
    if (d.d_tag == DT_SONAME) out.soname = *value;
  }
  return true;
}

// Walks depth-first: each file's dependencies are searched and walked before Walk returns. The
// code returned is only for the file given; a dependency that fails is listed in its parent's
// not_found instead.
class Walker {
 public:
  // Result codes as in depdump.h.
  int Walk(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kDepFileNotFound;
    struct stat st{};
    Mapping file;
    bool mapped = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                  file.Map(fd, static_cast<std::size_t>(st.st_size));
    ::close(fd);
    // A failed fstat leaves st zeroed, which is not a regular file, so it reports kDepNotElf, as
    // do an empty file and a directory. Only a failed mapping of a regular non-empty file is a
    // general failure.
    if (!mapped) return S_ISREG(st.st_mode) && st.st_size > 0 ? kDepGeneralFailure : kDepNotElf;

    const unsigned char* ident = file.data();
    // The byte order must match the host's, since every field is read straight from the mapped
    // bytes.
    if (file.size() < EI_NIDENT || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != (std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB)) {
      return kDepNotElf;
    }
    Dynamic dynamic;
    fs::path origin = fs::absolute(path).parent_path();
    bool ok = ident[EI_CLASS] == ELFCLASS64   ? ReadDynamic<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file, origin, dynamic)
              : ident[EI_CLASS] == ELFCLASS32 ? ReadDynamic<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file, origin, dynamic)
                                              : false;
    if (!ok) return kDepNotElf;

    std::error_code ec;
    fs::path full = fs::absolute(path, ec).lexically_normal();
    // The module joins the list before its dependencies are walked, so a library that needs it
    // back finds it already known and the recursion stops.
    modules_.push_front(Module{path.filename().string(), full.string(), dynamic.soname, st.st_mtime, {}});
    Module& module = modules_.front();  // list nodes stay put while others are added

    for (const std::string& name : dynamic.needed) {
      bool known = false;
      // Names are matched against the file names of all modules walked so far, anywhere in the
      // tree, so a library needed by several modules is walked and listed once.
      for (const Module& m : modules_) known = known || m.name == name;
      if (known) continue;
      std::optional<fs::path> found = Search(name, dynamic);
      if (!found) {
        module.not_found.push_back(name);
        continue;
      }
      int result = Walk(*found);
      // Any failure of the dependency's walk, even a malformed file found on the path, lists it as
      // not found here.
      if (result != kDepNoError) module.not_found.push_back(name);
    }
    return kDepNoError;
  }

  const std::list<Module>& modules() const { return modules_; }

 private:
  // The loader's order: DT_RPATH (without DT_RUNPATH), LD_LIBRARY_PATH, DT_RUNPATH,
  // then the configured and default system directories.
  std::optional<fs::path> Search(const std::string& name, const Dynamic& dynamic) {
    std::error_code ec;
    // A name with a slash is taken as a path, relative to the current directory, and no directory
    // list is searched.
    if (name.find('/') != std::string::npos) {
      if (fs::is_regular_file(name, ec)) return fs::path(name);
      return std::nullopt;
    }
    std::vector<fs::path> dirs;
    if (dynamic.runpath.empty()) dirs.insert(dirs.end(), dynamic.rpath.begin(), dynamic.rpath.end());
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
      for (auto& d : SplitPath(env, ".")) dirs.emplace_back(d);
    }
    dirs.insert(dirs.end(), dynamic.runpath.begin(), dynamic.runpath.end());
    // The system directories are fetched once per walker and reused; an empty answer is fetched
    // again on the next search.
    if (system_dirs_.empty()) system_dirs_ = platform::LibrarySearchDirectories();
    dirs.insert(dirs.end(), system_dirs_.begin(), system_dirs_.end());
    for (const fs::path& dir : dirs) {
      fs::path candidate = dir / name;
      // The first regular file found wins; whether it is a usable ELF file shows only when Walk
      // opens it.
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
  }

  std::list<Module> modules_;  // the most recently added first
  std::vector<fs::path> system_dirs_;
};

void WriteTime(std::time_t when) {
  struct tm local{};
  localtime_r(&when, &local);
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%02u/%02u/%04u", static_cast<unsigned>(local.tm_mon + 1),
                static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_year + 1900));
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", static_cast<unsigned>(local.tm_hour),
                static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
  LogPrintf("%s %s  ", date, time);
}

}  // namespace

const char* DependencyResultText(int result) {
  switch (result) {
    case kDepNoError: return "No error";
    case kDepFileNotFound: return "File not found";
    case kDepNotElf: return "Not an ELF file";
    case kDepGeneralFailure: return "General failure";
    default: return "<Error ?}";
  }
}

// Only std::bad_alloc from the walk becomes a result code. Modules read before a failure are still
// printed, newest first, so the file given comes last; when it fails itself, only the error line
// appears.
int DumpDependencies(const char* path, bool versions, bool link_time, bool file_time, bool show_path) {
  Walker walker;
  int result;
  try {
    result = walker.Walk(path);
  } catch (const std::bad_alloc&) {
    result = kDepGeneralFailure;
  }
  if (result != kDepNoError) LogPrintf("Error: %s %s\n", path, DependencyResultText(result));
  for (const Module& module : walker.modules()) {
    LogPrintf("%-14s", module.name.c_str());
    if (file_time) WriteTime(module.file_time);
    // ELF files carry no link time stamp; the file's time stands in for it.
    if (link_time) WriteTime(module.file_time);
    if (show_path) LogPrintf("(%s)", module.path.c_str());
    LogPrintf("\n");
    // ELF files carry no version resource; the shared-object name is the one
    // of its strings they have.
    if (versions && !module.soname.empty()) LogPrintf("  %s %s\n", "InternalName", module.soname.c_str());
    for (const std::string& name : module.not_found) LogPrintf("  Not found: %s\n", name.c_str());
  }
  return result;
}

const char* OwnModulePath() {
  // The address of this function identifies the module that holds it. The path is looked up once,
  // on the first call, and an empty text stands for a failed look-up.
  static const std::string path = [] {
    auto found = platform::ModuleFileName(reinterpret_cast<const void*>(&OwnModulePath));
    return found ? found->string() : std::string();
  }();
  return path.c_str();
}
