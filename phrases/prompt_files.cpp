// Declaration, lookup, dump and release of indexed prompt files.
#include "phrases/prompt_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cctype>
#include <new>

#include "phrases/ipf_report.h"
#include "phrases/phrase_log.h"
#include "phrases/sprintf.h"

namespace qrvlx {
namespace {

// Only spaces and tabs count as blanks when an IPF value is trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads exactly size bytes at offset; false on a short read or an error.
bool ReadAt(int fd, void* out, std::size_t size, off_t offset) {
  // pread leaves the file offset alone, so the handle can be read at any position without seeking;
  // the loop moves its own offset past each partial read.
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(fd, p, size, offset);
    // An interrupted read is retried from the same place; a zero return (end of file before size
    // bytes) counts as a short read and fails.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= std::size_t(got);
    offset += got;
  }
  return true;
}

// Returns -1 for a negative handle as well as for a failed fstat, so Dump can pass an entry's
// handle whether or not it is open.
long FileLength(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 ? long(st.st_size) : -1L;
}

}  // namespace

const IpfDirEntry* IpfEntry::Prompt(unsigned k) const {
  // Prompts are numbered from 1, so prompt 3 is directory[2]; both the header's prompt count and
  // the directory actually read bound k, since Declare sizes the directory from the header's entry
  // count, a separate field.
  if (k == 0 || k > header.promptCount || k > directory.size()) return nullptr;
  return &directory[k - 1];
}

IpfValue ParseIpfValue(std::string_view value) {
  IpfValue out;
  std::string_view v = value;
  while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
  out.path = std::string(v);
  // Only a value ending in K or k can carry a rate override; anything else is the whole path with
  // trailing blanks removed, e.g. "prompts.ipf  " gives "prompts.ipf".
  if (v.empty() || (v.back() != 'K' && v.back() != 'k')) return out;
  // The last ';' or ',' separates the rate, so "a,b.ipf;32K" keeps "a,b.ipf" as the path.
  const std::size_t sep = v.find_last_of(";,");
  if (sep == std::string_view::npos) return out;
  // The blanks before the separator belong to the layout, not to the path.
  std::string_view path = v.substr(0, sep);
  while (!path.empty() && IsBlank(path.back())) path.remove_suffix(1);
  out.path = std::string(path);
  std::size_t start = sep + 1;
  while (start < v.size() && IsBlank(v[start])) ++start;
  // The rate is what lies between the separator (after its blanks) and the final K: "x.ipf, 48K"
  // gives "48" and VOX type kVox48K.
  const std::string_view rate = v.substr(start, v.size() - 1 - start);  // before the K
  if (rate.size() != 2 || !std::isdigit(static_cast<unsigned char>(rate[0])) ||
      !std::isdigit(static_cast<unsigned char>(rate[1])))
    return out;  // not the shape of an override: the header decides
  // Of two-digit rates only 24, 32, 48 and 64 select a type; another, e.g. "x.ipf;16K", keeps path
  // "x.ipf", leaves voxType at -1 and records "16K" for the warning Declare raises.
  if (rate == "24") out.voxType = kVox24K;
  else if (rate == "32") out.voxType = kVox32K;
  else if (rate == "48") out.voxType = kVox48K;
  else if (rate == "64") out.voxType = kVox64K;
  else out.badRate = std::string(v.substr(start));
  return out;
}

PromptFileRegistry::PromptFileRegistry(IpfHooks hooks) : hooks_(std::move(hooks)) {}

PromptFileRegistry::~PromptFileRegistry() { ReleaseAll(); }

void PromptFileRegistry::SetHooks(IpfHooks hooks) {
  std::lock_guard lock(mutex_);
  hooks_ = std::move(hooks);
}

void PromptFileRegistry::Report(std::uint16_t code, const std::string& text) const {
  if (hooks_.report) hooks_.report(code, text);
  else IpfErrorBox(code, text);
}

// Checks and reads run under the registry lock; each failing step reports through Report and
// returns its code before the entry is inserted, so the registry is left unchanged.
std::uint16_t PromptFileRegistry::Declare(char id, std::string_view value) {
  std::lock_guard lock(mutex_);
  const unsigned char uc = static_cast<unsigned char>(id);
  // Only ASCII letters and digits are accepted as the character after "IPF".
  if (uc > 127 || !std::isalnum(uc)) {
    Report(kErrIpfBadId, "qrvlx.ini, IPF: Invalid identifier");
    return kErrIpfBadId;
  }
  for (const auto& e : entries_) {
    if (e->id == id) {
      Report(kErrIpfTwice, Sprintf("IPF%c defined twice in qrvlx.ini", id));
      return kErrIpfTwice;
    }
  }

  IpfValue parsed = ParseIpfValue(value);
  // A bad rate is only a warning: declaration goes on and the header's rate chooses the VOX type.
  if (!parsed.badRate.empty())
    Report(kErrIpfBadRate, Sprintf("qrvlx.ini: Invalid rate %s specified for IPF=%s", parsed.badRate.c_str(), parsed.path.c_str()));

  const int fd = ::open(parsed.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    Report(kErrIpfOpen, Sprintf("IPF%c: Cannot open %s, code=%d", id, parsed.path.c_str(), code));
    return kErrIpfOpen;
  }
  // Closes the file on every early return; released once the entry owns it.
  struct FdGuard {
    int fd;
    ~FdGuard() {
      if (fd >= 0) ::close(fd);
    }
  } guard{fd};

  // An allocation failure is caught and reported as kErrOutOfMemory rather than thrown to the
  // caller.
  std::unique_ptr<IpfEntry> entry;
  try {
    entry = std::make_unique<IpfEntry>();
    entry->id = id;
    entry->path = parsed.path;
  } catch (const std::bad_alloc&) {
    Report(kErrOutOfMemory, "Out of memory!");
    return kErrOutOfMemory;
  }

  std::array<std::uint8_t, kIpfHeaderBytes> header{};
  if (!ReadAt(fd, header.data(), header.size(), 0)) {
    Report(kErrIpfRead, Sprintf("Error reading %s\n", parsed.path.c_str()));
    return kErrIpfRead;
  }
  entry->header = DecodeIpfHeader(header);
  const IpfHeader& h = entry->header;
  // A count of zero or above kIpfMaxPrompts rejects the file before its directory is read.
  if (h.promptCount < 1 || h.promptCount > kIpfMaxPrompts) {
    Report(kErrIpfPrompts, Sprintf("%s: invalid nr prompts in file", parsed.path.c_str()));
    return kErrIpfPrompts;
  }

  // A directory larger than the file cannot be read whole; refusing it before the
  // allocation keeps a corrupt entry count from asking for gigabytes.
  const std::uint64_t dirBytes = std::uint64_t(h.entryCount) * kIpfEntryBytes;
  const long length = FileLength(fd);
  // The directory starts right after the header, so its bytes must fit in the file length minus
  // kIpfHeaderBytes; this check runs before any buffer is sized from the entry count.
  if (length < 0 || dirBytes > std::uint64_t(length) - kIpfHeaderBytes) {
    Report(kErrIpfRead, Sprintf("%s: error reading directory", parsed.path.c_str()));
    return kErrIpfRead;
  }
  std::vector<std::uint8_t> raw;
  try {
    raw.resize(std::size_t(dirBytes));
    entry->directory.resize(h.entryCount);
  } catch (const std::bad_alloc&) {
    Report(kErrOutOfMemory, "Out of memory!");
    return kErrOutOfMemory;
  }
  if (!ReadAt(fd, raw.data(), raw.size(), off_t(kIpfHeaderBytes))) {
    Report(kErrIpfRead, Sprintf("%s: error reading directory", parsed.path.c_str()));
    return kErrIpfRead;
  }
  // Entry k is decoded from its own kIpfEntryBytes-wide slice of the raw buffer, starting at k *
  // kIpfEntryBytes.
  for (std::size_t k = 0; k < h.entryCount; ++k)
    entry->directory[k] = DecodeIpfDirEntry(std::span<const std::uint8_t, kIpfEntryBytes>(raw.data() + k * kIpfEntryBytes, kIpfEntryBytes));

  // An override from the key wins; otherwise a header rate of 8000 gives kVox32K and any other
  // rate kVox24K, with a warning unless the rate is 6000 or 6053.
  if (parsed.voxType >= 0) {
    entry->voxType = parsed.voxType;
  } else if (h.digRate == 8000) {
    entry->voxType = kVox32K;
  } else {
    entry->voxType = kVox24K;
    if (h.digRate != 6000 && h.digRate != 6053)
      Report(kErrIpfDigRate, Sprintf("IPF %s unknown digrate=%d, 24 KHz assumed", parsed.path.c_str(), int(h.digRate)));
  }

  // From here the entry owns the handle: clearing guard.fd stops the guard from closing it when
  // Declare returns.
  entry->osHandle = fd;
  entry->openState = kIpfOsOpen;
  guard.fd = -1;
  // A board handle is optional; when the hook is absent or returns a negative handle the entry
  // stays open through the operating system only.
  if (hooks_.boardOpen) {
    const int board = hooks_.boardOpen(entry->path);
    if (board >= 0) {
      entry->boardHandle = board;
      entry->openState = kIpfBoardOpen;
    }
  }
  // Inserting at the front keeps entries_ newest first, the order Find searches and Dump prints.
  entries_.insert(entries_.begin(), std::move(entry));
  return 0;
}

// The pointer refers to an entry the registry owns; ReleaseAll frees it, so callers must not keep
// it past that.
const IpfEntry* PromptFileRegistry::Find(char id) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_)
    if (e->id == id) return e.get();
  return nullptr;
}

std::string PromptFileRegistry::Dump() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& e : entries_) {
    out += Sprintf("IPF%c=%s\n", e->id, e->path.c_str());
    out += Sprintf("Windows File Handle=%d Dialogic File Handle=%d Bytes %ld, FileSize %ld, %ld Prompts, %s, Hdr=%d Hz\n",
                       e->osHandle, e->boardHandle, long(e->header.dataBytes), FileLength(e->osHandle),
                       long(e->header.promptCount), VoxTypeName(e->voxType), int(e->header.digRate));
  }
  return out;
}

void PromptFileRegistry::ReleaseAll() {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) {
    // The board handle goes through the hook only when the entry reached kIpfBoardOpen; the
    // operating-system handle is closed whenever it is non-negative.
    if (e->openState == kIpfBoardOpen && e->boardHandle >= 0 && hooks_.boardClose) hooks_.boardClose(e->boardHandle);
    if (e->osHandle >= 0) ::close(e->osHandle);
    e->openState = kIpfClosed;
  }
  entries_.clear();
}

std::size_t PromptFileRegistry::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

PromptFileRegistry& PromptFiles() {
  static PromptFileRegistry registry;
  return registry;
}

std::uint16_t IpfDeclare(char id, std::string_view value) { return PromptFiles().Declare(id, value); }
const IpfEntry* IpfFind(char id) { return PromptFiles().Find(id); }
std::string IpfDump() { return PromptFiles().Dump(); }
void IpfSettingsHandler(const char* key, const char* value) {
  // Only four-character keys of the form "IPF<id>" are passed on; the return code is dropped
  // because Declare has already reported any error.
  if (key && value && std::strlen(key) == 4 && std::strncmp(key, "IPF", 3) == 0) (void)IpfDeclare(key[3], value);
}
void IpfDumpToLog() {
  const std::string dump = IpfDump();
  std::size_t start = 0;
  // Each piece handed to the log ends at a newline or at the end of the dump, so a dump of two
  // entries gives four log calls.
  while (start < dump.size()) {  // line by line: one log line holds at most 511 characters
    const std::size_t end = dump.find('\n', start);
    const std::size_t stop = end == std::string::npos ? dump.size() : end + 1;
    PhraseLogPrintf("%s", dump.substr(start, stop - start).c_str());
    start = stop;
  }
}
void IpfReleaseAll() { PromptFiles().ReleaseAll(); }

}  // namespace qrvlx
