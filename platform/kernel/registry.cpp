// The registry stand-in: keys as folders under <root>/registry, values in a file per key.
#include "platform/kernel/registry.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/kernel/root.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The name of the file in each key folder that holds that key's values. EncodeName escapes a
// leading '.', so no key folder can take this name.
constexpr const char* kValuesFile = ".values";

// Folds case one byte at a time. The cast to unsigned char keeps bytes above 0x7F from reaching
// tolower as negative values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Key and value names are matched without regard to case throughout: "Run" and "RUN" are the same
// name.
bool SameName(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// Key names go into folder names: '/', '%', control characters and a leading '.'
// are written as %XX so that any name (and ".values") stays apart.
std::string EncodeName(std::string_view name) {
  // Examples: "a/b" is stored as the folder "a%2Fb", and ".values" as "%2Evalues". The '%' itself
  // is escaped, so DecodeName can always tell an escape from a literal character.
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '%' || c < 0x20 || (i == 0 && c == '.')) {
      char buf[4];
      // The buffer holds the three characters "%XX" plus the terminating zero.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reverses EncodeName. An escape needs two characters after the '%' (for "%2F", i=0 and 2 < 3). A
// '%' too near the end, or one whose next characters do not scan as hex, is copied literally.
std::string DecodeName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size()) {
      unsigned value = 0;
      if (std::sscanf(std::string(name.substr(i + 1, 2)).c_str(), "%2X", &value) == 1) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

// Splits on backslashes and drops empty parts, so "HKCU\\\\Software\\" gives {"HKCU", "Software"}.
// A forward slash stays inside its part, and EncodeName escapes it later.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// Accepts the long or the short spelling of a root in any case. It returns the canonical name,
// which is also the name of the root's folder; an unknown root gives nullopt.
std::optional<std::string> RootName(std::string_view name) {
  std::string n = Lower(name);
  if (n == "hkey_classes_root" || n == "hkcr") return "HKEY_CLASSES_ROOT";
  if (n == "hkey_current_user" || n == "hkcu") return "HKEY_CURRENT_USER";
  if (n == "hkey_local_machine" || n == "hklm") return "HKEY_LOCAL_MACHINE";
  if (n == "hkey_users" || n == "hku") return "HKEY_USERS";
  return std::nullopt;
}

// The registry lock. The recursive mutex orders this process's threads, flock on
// <registry>/.lock orders processes. Only a thread's outermost hold (a Batch, or a
// single call outside one) finds the registry folder and opens and locks the file;
// the calls made inside it reuse that hold, so a run of changes costs one lock.
struct LockState {
  std::recursive_mutex mutex;
  // Zero means no thread holds the lock; only the outermost hold of a thread moves it between 0
  // and 1.
  int depth = 0;    // holds of the thread that owns the mutex
  int batches = 0;  // of them, the batches
  // The lock file's descriptor, or -1 when no one holds the lock or the open failed. After a
  // failed open, calls run under the in-process mutex alone.
  int fd = -1;
  fs::path registry;  // the registry folder the outermost hold found
};

// Never destroyed: a static object of any library that reaches the registry from its
// destructor at exit still finds the lock.
LockState& TheLock() {
  // Allocated once and never freed, so the object outlives every static destructor.
  static LockState* const state = new LockState;
  return *state;
}

void Acquire() {
  LockState& state = TheLock();
  state.mutex.lock();
  // The test reads depth before the increment. Only the hold that moves depth from 0 to 1 finds
  // the folder and takes the file lock; nested holds only count.
  if (state.depth++ > 0) return;
  state.registry = RegistryDirectory();
  state.fd = ::open((state.registry / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (state.fd >= 0) {
    // Retries when a signal interrupts the wait. Any other failure leaves the descriptor open but
    // unlocked.
    while (::flock(state.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

void Release() {
  LockState& state = TheLock();
  // The file lock is dropped before the mutex is unlocked. This way, no other thread can begin an
  // outermost hold while fd still names the old descriptor.
  if (--state.depth == 0 && state.fd >= 0) {
    ::close(state.fd);  // closing drops the lock
    state.fd = -1;
  }
  state.mutex.unlock();
}

// One hold of the lock for one call; registry() is the folder its keys live in.
class RegistryLock {
 public:
  RegistryLock() { Acquire(); }
  ~RegistryLock() { Release(); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
  // Valid only while some hold is active, because Acquire sets the path at the outermost hold.
  const fs::path& registry() const { return TheLock().registry; }
};

// ---- sub-key folders listed inside a batch ----

// By folder. Under the lock only this thread changes the folders, so one listing
// serves every search of the batch; dropped when the outermost batch ends. Never
// destroyed, as the lock.
std::map<fs::path, std::vector<fs::path>>& Listed() {
  // Maps a folder to its sub-key folders as listed once during the current batch.
  static auto* const listed = new std::map<fs::path, std::vector<fs::path>>;
  return *listed;
}

// True while any Batch is open on the thread holding the lock.
bool InBatch() { return TheLock().batches > 0; }

// Errors are passed through an error_code, so an unreadable or missing folder gives an empty or
// partial listing rather than an exception.
std::vector<fs::path> SubKeyFolders(const fs::path& dir) {
  std::vector<fs::path> folders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_directory(ec)) folders.push_back(entry.path());
  }
  return folders;
}

// Adds a new folder only to a listing that already exists. A parent that has not been listed yet
// will be read from disk later and will show the folder then.
void NoteMade(const fs::path& folder) {
  if (auto it = Listed().find(folder.parent_path()); it != Listed().end()) it->second.push_back(folder);
}

void ForgetListedUnder(const fs::path& dir) {
  // The trailing '/' keeps "Foo" from matching "Foobar" while still matching "Foo/Bar".
  const std::string below = dir.native() + '/';
  std::erase_if(Listed(), [&](const auto& entry) {
    const std::string& folder = entry.first.native();
    return folder == dir.native() || folder.starts_with(below);
  });
  // Also drops the deleted folder from its parent's cached listing, so a later search inside the
  // batch cannot return it.
  if (auto it = Listed().find(dir.parent_path()); it != Listed().end()) std::erase(it->second, dir);
}

// The folder of an existing child named `name` (any case), if there is one.
std::optional<fs::path> FindChild(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  fs::path exact = dir / EncodeName(name);
  // A name spelled exactly as it was made is found without listing the folder.
  if (fs::is_directory(exact, ec)) return exact;
  std::vector<fs::path> listing;
  const std::vector<fs::path>* folders = &listing;
  if (InBatch()) {
    auto it = Listed().find(dir);
    // Inside a batch, each folder is listed at most once; later searches reuse that listing.
    if (it == Listed().end()) it = Listed().emplace(dir, SubKeyFolders(dir)).first;
    folders = &it->second;
  } else {
    listing = SubKeyFolders(dir);
  }
  for (const fs::path& folder : *folders) {
    // Compares decoded names without case, so "software" finds the folder "SOFTWARE".
    if (SameName(DecodeName(folder.filename().string()), name)) return folder;
  }
  return std::nullopt;
}

// Folder of a key: existing (create=false) or created with its parents.
std::optional<fs::path> KeyFolder(const RegistryLock& lock, std::string_view path, bool create,
                                  bool* created = nullptr) {
  auto parts = SplitPath(path);
  // An empty path or an unknown root makes this return nullopt. CreateKey reports that as
  // ERROR_INVALID_PARAMETER.
  if (parts.empty()) return std::nullopt;
  auto root = RootName(parts[0]);
  if (!root) return std::nullopt;
  fs::path dir = lock.registry() / *root;
  std::error_code ec;
  // A key named as it was made is one look-up; other spellings walk the folders.
  fs::path exact = dir;
  // Builds the path the key has if every part is spelled as it was made.
  for (std::size_t i = 1; i < parts.size(); ++i) exact /= EncodeName(parts[i]);
  if (fs::is_directory(exact, ec)) {
    if (created) *created = false;
    return exact;
  }
  // The machine's software key exists on every machine, as on Windows: made with
  // the root key's folder. Callers hold the registry lock, so no one sees one
  // without the other.
  if (fs::create_directories(dir, ec) && *root == "HKEY_LOCAL_MACHINE" &&
      fs::create_directory(dir / "SOFTWARE", ec)) {
    // create_directories returns true only when it made a folder. So SOFTWARE is made only with a
    // new HKEY_LOCAL_MACHINE folder, even on a look-up with create false.
    NoteMade(dir / "SOFTWARE");
  }
  if (created) *created = false;
  // Below a folder made here (under the lock) nothing can exist yet: no search.
  bool made = false;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // Once a folder has been made on this walk, nothing below it can exist yet, so every later
    // part is created without a search.
    auto child = made ? std::nullopt : FindChild(dir, parts[i]);
    if (!child) {
      if (!create) return std::nullopt;
      child = dir / EncodeName(parts[i]);
      // If the folder already exists, create_directory returns false with no error, and the walk
      // simply continues into it.
      made = fs::create_directory(*child, ec);
      if (!made && ec) return std::nullopt;
      if (made) NoteMade(*child);
      // Set when any part of the path was missing, even if an earlier part existed.
      if (created) *created = true;
    }
    dir = *child;
  }
  return dir;
}

using ValueMap = std::vector<std::pair<std::string, RegistryValue>>;

// Escapes the separators of the values file: '\t' within a line and '\n' or '\r' between lines.
// For example, "a\tb" becomes "a%09b", and DecodeName restores it when the file is read.
std::string EscapeField(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Each line has the form name, tab, decimal type, tab, hex bytes. A missing file gives an empty
// list. Lines with fewer than two tabs are skipped.
ValueMap ReadValues(const fs::path& dir) {
  ValueMap values;
  std::ifstream in(dir / kValuesFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    auto t1 = line.find('\t');
    auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    RegistryValue value;
    value.type = static_cast<DWORD>(std::strtoul(line.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr, 10));
    std::string hex = line.substr(t2 + 1);
    // The data is read two hex digits per byte. A final odd digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      value.data.push_back(static_cast<BYTE>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    values.emplace_back(DecodeName(line.substr(0, t1)), std::move(value));
  }
  return values;
}

DWORD WriteValues(const fs::path& dir, const ValueMap& values) {
  // The temporary name includes the process id, so writers in two processes never share a
  // temporary file.
  fs::path tmp = dir / (std::string(kValuesFile) + ".tmp" + std::to_string(::getpid()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const auto& [name, value] : values) {
      // For example, a type-1 value with bytes {0x41, 0x00} is written as "<name>\t1\t4100".
      out << EscapeField(name) << '\t' << value.type << '\t';
      for (BYTE b : value.data) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        out << buf;
      }
      out << '\n';
    }
    out.flush();
    if (!out) {
      std::error_code ec;
      // On failure, the temporary file is removed and the old values file is left as it was.
      fs::remove(tmp, ec);
      return ERROR_WRITE_FAULT;
    }
  }
  std::error_code ec;
  // Renaming over the old file replaces it in one step, so a reader sees either the old file or
  // the new one, whole.
  fs::rename(tmp, dir / kValuesFile, ec);
  return ec ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
}

// ---- values changed inside a batch ----

// By key folder, touched only under the lock; written when the outermost batch ends,
// one file per key however many of its values changed. Never destroyed, as the lock.
std::map<fs::path, ValueMap>& Pending() {
  // Maps a key folder to the full value list it will hold when the batch ends.
  static auto* const pending = new std::map<fs::path, ValueMap>;
  return *pending;
}

ValueMap LoadValues(const fs::path& dir) {
  if (InBatch()) {
    // Returns a copy of the pending list, so a read later in the batch sees earlier changes that
    // have not been written yet.
    if (auto it = Pending().find(dir); it != Pending().end()) return it->second;
  }
  return ReadValues(dir);
}

DWORD StoreValues(const fs::path& dir, ValueMap values) {
  if (!InBatch()) return WriteValues(dir, values);
  // Replaces any earlier pending list for the key, so each key's file is written at most once per
  // batch.
  Pending()[dir] = std::move(values);
  return ERROR_SUCCESS;
}

// A key deleted inside a batch takes its sub-keys' pending values with it.
void ForgetPendingUnder(const fs::path& dir) {
  // Without this, the batch's end would try to write into a removed folder and report
  // ERROR_WRITE_FAULT.
  const std::string below = dir.native() + '/';
  std::erase_if(Pending(), [&](const auto& entry) {
    const std::string& folder = entry.first.native();
    return folder == dir.native() || folder.starts_with(below);
  });
}

DWORD WritePending() {
  DWORD result = ERROR_SUCCESS;
  for (const auto& [dir, values] : Pending()) {
    // Keeps writing the remaining keys after a failure and reports only the first failure.
    const DWORD written = WriteValues(dir, values);
    if (result == ERROR_SUCCESS) result = written;
  }
  // Pending changes are cleared even when a write failed; they are not retried.
  Pending().clear();
  return result;
}

RegistryValue StringValue(std::string_view text) {
  RegistryValue v;
  v.type = REG_SZ;
  v.data.assign(text.begin(), text.end());
  // The stored string ends with its zero: "ab" is stored as {'a', 'b', 0}.
  v.data.push_back(0);
  return v;
}

// ---- handles ----

struct HandleTable {
  std::mutex mutex;
  std::map<std::uintptr_t, std::string> open;
  // Each new handle takes the next number; the shown code never reuses a number.
  std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

std::optional<std::string> HandlePath(HKEY key) {
  auto raw = reinterpret_cast<std::uintptr_t>(key);
  switch (raw) {
    // The four predefined root handles map straight to root names without a table entry.
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    default: break;
  }
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(raw);
  if (it == table.open.end()) return std::nullopt;
  // Returns a copy of the path. A handle stands for a path, not a folder, so a key deleted and
  // made again is reached through the old handle.
  return it->second;
}

HKEY NewHandle(std::string path) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  // Each open gets a new handle, even for a key that already has one.
  std::uintptr_t id = table.next++;
  table.open[id] = std::move(path);
  return reinterpret_cast<HKEY>(id);
}

std::string Join(const std::string& base, const char* sub) {
  // A null or empty sub-key gives the base key itself.
  if (sub == nullptr || *sub == '\0') return base;
  return base + "\\" + sub;
}


}  // namespace

namespace registry {

Batch::Batch() {
  // The lock is taken first, so batches is only ever changed under the lock.
  Acquire();
  ++TheLock().batches;
}

Batch::~Batch() {
  (void)Commit();
  // Dropping the cached listings at the outermost end means the next batch lists folders afresh,
  // including changes made by other processes.
  if (--TheLock().batches == 0) Listed().clear();
  Release();
}

// A nested batch reports success and leaves its changes pending for the outer batch to write.
DWORD Batch::Commit() { return TheLock().batches == 1 ? WritePending() : ERROR_SUCCESS; }

bool KeyExists(std::string_view path) {
  RegistryLock lock;
  return KeyFolder(lock, path, false).has_value();
}

std::expected<bool, DWORD> CreateKey(std::string_view path) {
  RegistryLock lock;
  bool created = false;
  if (!KeyFolder(lock, path, true, &created)) return std::unexpected(ERROR_INVALID_PARAMETER);
  return created;
}

DWORD DeleteKey(std::string_view path) {
  RegistryLock lock;
  // A bare root such as "HKCU" cannot be deleted.
  if (SplitPath(path).size() < 2) return ERROR_INVALID_PARAMETER;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return ERROR_FILE_NOT_FOUND;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*dir, ec)) {
    // Only sub-key folders count. The values file is not a folder, so a key that has values but no
    // sub-keys can be deleted.
    if (entry.is_directory(ec)) return ERROR_KEY_HAS_CHILDREN;
  }
  ForgetPendingUnder(*dir);
  ForgetListedUnder(*dir);
  fs::remove_all(*dir, ec);
  return ec ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
}

DWORD DeleteTree(std::string_view path) {
  RegistryLock lock;
  if (SplitPath(path).size() < 2) return ERROR_INVALID_PARAMETER;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return ERROR_FILE_NOT_FOUND;
  ForgetPendingUnder(*dir);
  ForgetListedUnder(*dir);
  std::error_code ec;
  fs::remove_all(*dir, ec);
  return ec ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
}

std::optional<RegistryValue> GetValue(std::string_view path, std::string_view name) {
  RegistryLock lock;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return std::nullopt;
  // Returns the first value whose name matches in any case.
  for (auto& [n, v] : LoadValues(*dir)) {
    if (SameName(n, name)) return v;
  }
  return std::nullopt;
}

DWORD SetValue(std::string_view path, std::string_view name, const RegistryValue& value) {
  RegistryLock lock;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return ERROR_FILE_NOT_FOUND;
  ValueMap values = LoadValues(*dir);
  // A replaced value keeps the spelling of its stored name. A new value is appended, so values
  // keep the order in which they were first set.
  auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return SameName(p.first, name); });
  if (it != values.end()) {
    it->second = value;
  } else {
    values.emplace_back(std::string(name), value);
  }
  return StoreValues(*dir, std::move(values));
}

DWORD DeleteValue(std::string_view path, std::string_view name) {
  RegistryLock lock;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return ERROR_FILE_NOT_FOUND;
  ValueMap values = LoadValues(*dir);
  auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return SameName(p.first, name); });
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  values.erase(it);
  return StoreValues(*dir, std::move(values));
}

std::optional<std::string> GetString(std::string_view path, std::string_view name) {
  auto value = GetValue(path, name);
  // Only REG_SZ and REG_EXPAND_SZ values are read. The text is cut at its first zero, so {'a', 0,
  // 'b', 0} reads as "a".
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  std::string text(value->data.begin(), value->data.end());
  if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
  return text;
}

DWORD SetString(std::string_view path, std::string_view name, std::string_view text) {
  return SetValue(path, name, StringValue(text));
}

std::vector<std::string> SubKeys(std::string_view path) {
  RegistryLock lock;
  std::vector<std::string> names;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*dir, ec)) {
    if (entry.is_directory(ec)) names.push_back(DecodeName(entry.path().filename().string()));
  }
  // Sorted without regard to case. The list comes straight from disk, not from the batch's cached
  // listings.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return Lower(a) < Lower(b); });
  return names;
}

std::vector<std::string> ValueNames(std::string_view path) {
  RegistryLock lock;
  std::vector<std::string> names;
  auto dir = KeyFolder(lock, path, false);
  if (!dir) return names;
  for (auto& [n, v] : LoadValues(*dir)) names.push_back(n);
  return names;
}

}  // namespace registry

// ---- Windows-shaped calls ----

LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD, REGSAM, PHKEY result) {
  // The options and access arguments are ignored.
  if (result == nullptr) return reg::ERROR_INVALID_PARAMETER;
  auto base = HandlePath(key);
  if (!base) return reg::ERROR_INVALID_HANDLE;
  std::string path = Join(*base, sub_key);
  // The existence check and the handle's creation are two separate calls, each holding the lock on
  // its own.
  if (!registry::KeyExists(path)) return reg::ERROR_FILE_NOT_FOUND;
  *result = NewHandle(path);
  return reg::ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY key, const char* sub_key, PHKEY result) { return RegOpenKeyExA(key, sub_key, 0, KEY_ALL_ACCESS, result); }

LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD, char*, DWORD, REGSAM, void*, PHKEY result,
                     DWORD* disposition) {
  if (result == nullptr) return reg::ERROR_INVALID_PARAMETER;
  auto base = HandlePath(key);
  if (!base) return reg::ERROR_INVALID_HANDLE;
  std::string path = Join(*base, sub_key);
  auto created = registry::CreateKey(path);
  // A path with no known root reaches here as ERROR_INVALID_PARAMETER.
  if (!created) return static_cast<LONG>(created.error());
  if (disposition) *disposition = *created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(path);
  return reg::ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY key, const char* sub_key, PHKEY result) {
  return RegCreateKeyExA(key, sub_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  auto raw = reinterpret_cast<std::uintptr_t>(key);
  // Closing one of the four root handles does nothing and succeeds.
  if (raw >= 0x80000000u && raw <= 0x80000003u) return reg::ERROR_SUCCESS;
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  return table.open.erase(raw) == 1 ? reg::ERROR_SUCCESS : reg::ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  auto path = HandlePath(key);
  if (!path) return reg::ERROR_INVALID_HANDLE;
  auto value = registry::GetValue(*path, value_name ? value_name : "");
  if (!value) return reg::ERROR_FILE_NOT_FOUND;
  if (type) *type = value->type;
  auto needed = static_cast<DWORD>(value->data.size());
  // A null data pointer asks only for the size. For a 5-byte value and *size of 3, *size becomes 5
  // and ERROR_MORE_DATA is returned.
  if (data != nullptr) {
    if (size == nullptr) return reg::ERROR_INVALID_PARAMETER;
    if (*size < needed) {
      *size = needed;
      return reg::ERROR_MORE_DATA;
    }
    std::memcpy(data, value->data.data(), needed);
  }
  if (size) *size = needed;
  return reg::ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  auto path = HandlePath(key);
  if (!path) return reg::ERROR_INVALID_HANDLE;
  // A null pointer is allowed only with size 0, which stores an empty value.
  if (data == nullptr && size != 0) return reg::ERROR_INVALID_PARAMETER;
  RegistryValue value;
  value.type = type;
  if (data) value.data.assign(data, data + size);
  // A string stored without its terminating zero gets one, as Windows reads it back.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && (value.data.empty() || value.data.back() != 0)) {
    value.data.push_back(0);
  }
  return static_cast<LONG>(registry::SetValue(*path, value_name ? value_name : "", value));
}

// Creates the sub-key if it is missing, then stores its unnamed value as a string.
LONG RegSetValueA(HKEY key, const char* sub_key, DWORD type, const char* data, DWORD) {
  if (type != REG_SZ || data == nullptr) return reg::ERROR_INVALID_PARAMETER;
  auto base = HandlePath(key);
  if (!base) return reg::ERROR_INVALID_HANDLE;
  std::string path = Join(*base, sub_key);
  if (auto created = registry::CreateKey(path); !created) return static_cast<LONG>(created.error());
  return static_cast<LONG>(registry::SetString(path, "", data));
}

LONG RegQueryValueA(HKEY key, const char* sub_key, char* data, LONG* size) {
  auto base = HandlePath(key);
  if (!base) return reg::ERROR_INVALID_HANDLE;
  std::string path = Join(*base, sub_key);
  if (!registry::KeyExists(path)) return reg::ERROR_FILE_NOT_FOUND;
  // A key without a string default value reads as an empty string. needed counts the zero, so
  // "abc" needs 4.
  std::string text = registry::GetString(path, "").value_or("");
  auto needed = static_cast<LONG>(text.size() + 1);
  if (data != nullptr) {
    if (size == nullptr) return reg::ERROR_INVALID_PARAMETER;
    if (*size < needed) {
      *size = needed;
      return reg::ERROR_MORE_DATA;
    }
    std::memcpy(data, text.c_str(), static_cast<std::size_t>(needed));
  }
  if (size) *size = needed;
  return reg::ERROR_SUCCESS;
}

LONG RegDeleteKeyA(HKEY key, const char* sub_key) {
  auto base = HandlePath(key);
  if (!base) return reg::ERROR_INVALID_HANDLE;
  if (sub_key == nullptr || *sub_key == '\0') return reg::ERROR_INVALID_PARAMETER;
  return static_cast<LONG>(registry::DeleteKey(Join(*base, sub_key)));
}

LONG RegDeleteValueA(HKEY key, const char* value_name) {
  auto path = HandlePath(key);
  if (!path) return reg::ERROR_INVALID_HANDLE;
  return static_cast<LONG>(registry::DeleteValue(*path, value_name ? value_name : ""));
}

LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD name_size) {
  auto path = HandlePath(key);
  if (!path) return reg::ERROR_INVALID_HANDLE;
  auto keys = registry::SubKeys(*path);
  // Indexes are positions in the sorted list, which is rebuilt on every call. An index therefore
  // keeps its meaning only while no key is added or removed.
  if (index >= keys.size()) return reg::ERROR_NO_MORE_ITEMS;
  // The buffer must also hold the terminating zero: "Foo" needs a name_size of at least 4.
  if (name == nullptr || name_size <= keys[index].size()) return reg::ERROR_MORE_DATA;
  std::memcpy(name, keys[index].c_str(), keys[index].size() + 1);
  return reg::ERROR_SUCCESS;
}

}  // namespace platform
