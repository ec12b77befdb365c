// Private-profile files: parsing, a cache of parsed files, profiles held in memory,
// look-ups with the platform's buffer rules, and whole-file rewrites for changes.
#include "platform/kernel/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/kernel/root.h"

namespace platform {
namespace {

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The whole file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Calls `line` with each line without its line end (LF or CR LF); a last line
// without one counts. No copies: the views point into `text`.
template <class OnLine>
void ForEachLine(std::string_view text, OnLine&& line) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Section header name, or false when the line is none.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

// Key and value of an entry line (the value unquoted); false for blanks and comments.
bool Entry(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';') return false;
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    key = text;
    value = text.substr(text.size());  // empty, and still a view of the text
  } else {
    key = Trim(text.substr(0, eq));
    value = Unquote(Trim(text.substr(eq + 1)));
  }
  return true;
}

// Names are measured once per look-up, not once per section or entry compared: a
// settings read looks up every key of a section, and would otherwise measure each key
// once for every entry before it.
const ProfileSection* FindSection(const ParsedProfile& profile, std::string_view name) {
  for (const ProfileSection& section : profile.sections) {
    if (section.name == name) return &section;  // the first of duplicate sections
  }
  return nullptr;
}

DWORD CopyValue(std::string_view value, char* out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

// A "key=value" line of a section as a list item, written without building it.
struct SectionLine {
  std::string_view key;
  std::string_view value;
  std::size_t size() const { return key.size() + 1 + value.size(); }
};

// The first n characters of an item at out.
void CopyPrefix(std::string_view item, char* out, std::size_t n) { std::memcpy(out, item.data(), n); }
void CopyPrefix(const SectionLine& line, char* out, std::size_t n) {
  const std::size_t key = std::min(n, line.key.size());
  std::memcpy(out, line.key.data(), key);
  if (n == key) return;
  out[key] = '=';
  std::memcpy(out + key + 1, line.value.data(), n - key - 1);
}

// Item: std::string_view or SectionLine.
template <class Item>
DWORD CopyList(const std::vector<Item>& items, char* out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  // pos never passes size - 1, so the final NUL always has its byte.
  std::size_t pos = 0;
  for (const Item& item : items) {
    if (pos + item.size() + 2 > size) {
      // Truncated: as much as fits, then the double NUL in the last two bytes. The
      // previous item may already reach size - 1; then nothing more fits.
      std::size_t room = pos < size - 2 ? size - 2 - pos : 0;
      CopyPrefix(item, out + pos, std::min(room, item.size()));
      out[size - 2] = '\0';
      out[size - 1] = '\0';
      return size - 2;
    }
    CopyPrefix(item, out + pos, item.size());
    pos += item.size();
    out[pos++] = '\0';
  }
  out[pos] = '\0';
  if (pos == 0) out[1] = '\0';  // an empty list is two NULs
  return static_cast<DWORD>(pos);
}

// Serialises profile changes of this machine: an exclusive lock on the directory.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::filesystem::path& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

// What identifies one version of a file: a rewrite through a temporary file changes
// the inode, a write in place the size or the times.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

// File times come from a coarse clock (a few ms, a whole second on some file
// systems), so two writes of the same size in one tick leave the same stamp. Until a
// file is this much older than its last change, its stamp does not identify its
// content: the text is read again and compared with the one parsed.
constexpr long long kStampSettleNs = 2'000'000'000LL;

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }

struct CachedFile {
  FileStamp stamp;
  bool settled = false;  // the stamp was settled before the text was read
  std::string text;
  std::shared_ptr<const ParsedProfile> profile;
};

// Parsed files by path. Every look-up asks for its file, and a large settings file
// parsed once per key would be parsed a thousand times at start-up.
std::shared_ptr<const ParsedProfile> CachedProfile(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::map<std::string, CachedFile> cache;
  static const auto empty = std::make_shared<const ParsedProfile>();

  struct stat st {};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::lock_guard lock(mutex);
  if (::stat(path.c_str(), &st) != 0) {
    cache.erase(path.string());
    return empty;
  }
  const FileStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  const bool settled = Nanoseconds(now) - std::max(Nanoseconds(stamp.modified), Nanoseconds(stamp.changed)) >
                       kStampSettleNs;
  CachedFile& entry = cache[path.string()];
  if (entry.profile && entry.settled && entry.stamp == stamp) return entry.profile;
  std::string text = ReadText(path);
  if (!entry.profile || text != entry.text) {
    entry.profile = std::make_shared<const ParsedProfile>(ParseProfile(text));
    entry.text = std::move(text);
  }
  // A change after a settled stat gets newer times, so a text read after it is
  // what the stamp stands for; before that, only a comparison tells.
  entry.stamp = stamp;
  entry.settled = settled;
  return entry.profile;
}

// Profiles held in memory, by the file name the calls are given. Each keeps its own
// copy of the text, which a change edits.
struct MemoryProfiles {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const ParsedProfile>, std::less<>> parsed;
};

MemoryProfiles& Memory() {
  static MemoryProfiles memory;
  return memory;
}

std::string_view Name(const char* file) { return file != nullptr ? file : ""; }

// The profile held in memory for a name, or nullptr.
std::shared_ptr<const ParsedProfile> InMemory(std::string_view name) {
  MemoryProfiles& memory = Memory();
  std::lock_guard lock(memory.mutex);
  const auto found = memory.parsed.find(name);
  return found != memory.parsed.end() ? found->second : nullptr;
}

// The profile a file name stands for: held in memory, else the file's.
std::shared_ptr<const ParsedProfile> ProfileFor(const char* file) {
  if (auto held = InMemory(Name(file))) return held;
  return CachedProfile(ProfilePath(file));
}

// Applies a change to a profile held in memory; false when the name has none.
bool EditInMemory(const char* file, const char* section, const char* key, const char* value) {
  MemoryProfiles& memory = Memory();
  std::lock_guard lock(memory.mutex);
  const auto found = memory.parsed.find(Name(file));
  if (found == memory.parsed.end()) return false;
  found->second = std::make_shared<const ParsedProfile>(
      ParseProfile(EditProfileText(*found->second->text, section, key, value)));
  return true;
}

}  // namespace

// Every line of the file, duplicates included: a section read shows each line as it
// stands, and a look-up by key finds the first of identical keys.
ParsedProfile ParseProfile(std::string_view text) {
  ParsedProfile profile;
  profile.text = std::make_unique<const std::string>(text);
  std::vector<ProfileSection>& sections = profile.sections;
  std::string_view name;
  std::string_view key;
  std::string_view value;
  ForEachLine(*profile.text, [&](std::string_view line) {
    if (SectionName(line, name)) {
      sections.push_back({name, {}});
    } else if (!sections.empty() && Entry(line, key, value)) {
      sections.back().entries.emplace_back(key, value);
    }
  });
  return profile;
}

ProfileInMemory::ProfileInMemory(std::string file, std::string_view text) : file_(std::move(file)) {
  auto parsed = std::make_shared<const ParsedProfile>(ParseProfile(text));
  MemoryProfiles& memory = Memory();
  std::lock_guard lock(memory.mutex);
  memory.parsed[file_] = std::move(parsed);
}

ProfileInMemory::~ProfileInMemory() {
  MemoryProfiles& memory = Memory();
  std::lock_guard lock(memory.mutex);
  memory.parsed.erase(file_);
}

std::filesystem::path ProfilePath(const char* file) {
  std::filesystem::path name(file != nullptr ? file : "");
  if (name.has_parent_path() || name.is_absolute()) return name;
  std::filesystem::path dir = WindowsDirectory();
  std::filesystem::path exact = dir / name;
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (SameNoCase(entry.path().filename().string(), name.string())) return entry.path();
  }
  return exact;
}

DWORD LookUpProfileString(const ParsedProfile& profile, const char* section, const char* key,
                          const char* default_value, char* out, DWORD size) {
  if (section == nullptr) {
    std::vector<std::string_view> names;
    names.reserve(profile.sections.size());
    for (const ProfileSection& s : profile.sections) names.push_back(s.name);
    return CopyList(names, out, size);
  }
  const ProfileSection* found = FindSection(profile, section);
  if (key == nullptr) {
    std::vector<std::string_view> keys;
    if (found != nullptr) {
      keys.reserve(found->entries.size());
      for (const auto& entry : found->entries) keys.push_back(entry.first);
    }
    return CopyList(keys, out, size);
  }
  if (found != nullptr) {
    const std::string_view wanted(key);
    for (const auto& entry : found->entries) {
      if (entry.first == wanted) {
        SetLastError(ERROR_SUCCESS);
        return CopyValue(entry.second, out, size);
      }
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  std::string_view fallback = default_value != nullptr ? default_value : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyValue(fallback, out, size);
}

unsigned LookUpProfileInt(const ParsedProfile& profile, const char* section, const char* key,
                          int default_value) {
  char buffer[64];
  LookUpProfileString(profile, section, key, "", buffer, sizeof buffer);
  if (buffer[0] == '\0') return static_cast<unsigned>(default_value);
  return static_cast<unsigned>(std::strtol(buffer, nullptr, 10));
}

DWORD LookUpProfileSection(const ParsedProfile& profile, const char* section, char* out, DWORD size) {
  std::vector<SectionLine> lines;
  // No section name names no section: the list is empty.
  if (const ProfileSection* found = section != nullptr ? FindSection(profile, section) : nullptr) {
    lines.reserve(found->entries.size());
    for (const auto& [k, v] : found->entries) lines.push_back({k, v});
  }
  return CopyList(lines, out, size);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                              char* out, DWORD size, const char* file) {
  return LookUpProfileString(*ProfileFor(file), section, key, default_value, out, size);
}

unsigned GetPrivateProfileInt(const char* section, const char* key, int default_value,
                              const char* file) {
  return LookUpProfileInt(*ProfileFor(file), section, key, default_value);
}

DWORD GetPrivateProfileSection(const char* section, char* out, DWORD size, const char* file) {
  return LookUpProfileSection(*ProfileFor(file), section, out, size);
}

DWORD GetPrivateProfileSectionNames(char* out, DWORD size, const char* file) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, out, size, file);
}

std::string EditProfileText(std::string_view old_text, const char* section, const char* key,
                            const char* value) {
  // The lines point into old_text, and the new ones into these two.
  std::vector<std::string_view> lines;
  ForEachLine(old_text, [&](std::string_view line) { lines.push_back(line); });
  std::string header_line;
  std::string line;

  // Find the section's header and the end of its lines.
  std::string_view name;
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (SectionName(lines[i], name) && name == section) {
      header = i;
      break;
    }
  }
  std::size_t end = header;
  if (header < lines.size()) {
    end = header + 1;
    while (end < lines.size() && !SectionName(lines[end], name)) ++end;
  }

  if (key == nullptr) {
    if (header < lines.size()) lines.erase(lines.begin() + static_cast<long>(header),
                                           lines.begin() + static_cast<long>(end));
  } else {
    std::string_view k;
    std::string_view v;
    std::size_t at = lines.size();
    for (std::size_t i = header + 1; header < lines.size() && i < end; ++i) {
      if (Entry(lines[i], k, v) && k == key) {
        at = i;
        break;
      }
    }
    line = key;
    line += '=';
    line += value != nullptr ? value : "";
    if (at < lines.size()) {
      if (value != nullptr) {
        lines[at] = line;
      } else {
        lines.erase(lines.begin() + static_cast<long>(at));
      }
    } else if (value != nullptr) {
      if (header == lines.size()) {
        header_line.clear();
        header_line.push_back('[');
        header_line += section;
        header_line += ']';
        lines.push_back(header_line);
        lines.push_back(line);
      } else {
        // After the section's last non-blank line.
        std::size_t insert = end;
        while (insert > header + 1 && Trim(lines[insert - 1]).empty()) --insert;
        lines.insert(lines.begin() + static_cast<long>(insert), line);
      }
    }
  }

  std::size_t length = 0;
  for (std::string_view l : lines) length += l.size() + 2;
  std::string text;
  text.reserve(length);
  for (std::string_view l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (EditInMemory(file, section, key, value)) {
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  std::filesystem::path path = ProfilePath(file);
  std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  DirectoryLock lock(dir);
  const std::string text = EditProfileText(ReadText(path), section, key, value);
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream outfile(temp, std::ios::binary | std::ios::trunc);
    outfile << text;
    outfile.flush();
    if (!outfile) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace platform
