// The registry of indexed prompt files declared by the IPF keys of the [Voice]
// section: declaration and its checks, lookup by identifier, the settings dump and
// the release at shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "phrases/ipf_format.h"

namespace qrvlx {

// Error numbers of a declaration.
inline constexpr std::uint16_t kErrOutOfMemory = 30002;
inline constexpr std::uint16_t kErrIpfBadRate = 30058;
inline constexpr std::uint16_t kErrIpfBadId = 30059;
inline constexpr std::uint16_t kErrIpfTwice = 30060;
inline constexpr std::uint16_t kErrIpfOpen = 30061;
inline constexpr std::uint16_t kErrIpfRead = 30062;
inline constexpr std::uint16_t kErrIpfPrompts = 30063;
inline constexpr std::uint16_t kErrIpfDigRate = 30064;

// Open states of an entry.
inline constexpr int kIpfClosed = 0;
inline constexpr int kIpfOsOpen = 1;     // open through the operating system
inline constexpr int kIpfBoardOpen = 2;  // also open through the board file layer

struct IpfEntry {
  char id = 0;
  std::string path;
  int openState = kIpfClosed;
  int osHandle = -1;
  int boardHandle = -1;
  int voxType = kVox24K;
  IpfHeader header;
  std::vector<IpfDirEntry> directory;

  // The directory entry of prompt k (1-based), or nullptr when k is 0, above the
  // prompt count or beyond the directory.
  [[nodiscard]] const IpfDirEntry* Prompt(unsigned k) const;
};

// The value of an IPF key split into the path and the rate override.
struct IpfValue {
  std::string path;
  int voxType = -1;        // the override's VOX type, -1 when none
  std::string badRate;     // set when a two-digit rate other than 24/32/48/64 was given
};
[[nodiscard]] IpfValue ParseIpfValue(std::string_view value);

// How declaration errors are shown (the error box of the settings reader by default)
// and how a file is opened through the telephony board's file layer (none by default;
// the board back end installs one when its runtime is bound).
struct IpfHooks {
  std::function<void(std::uint16_t code, const std::string& text)> report;
  std::function<int(const std::string& path)> boardOpen;  // handle, or -1
  std::function<void(int handle)> boardClose;
};

class PromptFileRegistry {
 public:
  explicit PromptFileRegistry(IpfHooks hooks = {});
  ~PromptFileRegistry();
  PromptFileRegistry(const PromptFileRegistry&) = delete;
  PromptFileRegistry& operator=(const PromptFileRegistry&) = delete;

  // Declares the file of key "IPF<id>". Returns 0 when the file was registered
  // (possibly after a warning), else the error number that was reported; a failed
  // declaration leaves the registry as it was.
  std::uint16_t Declare(char id, std::string_view value);

  // The entry for an identifier, or nullptr. Entries stay valid until ReleaseAll.
  [[nodiscard]] const IpfEntry* Find(char id) const;

  // One "IPF%c=%s\n" line and one detail line per entry, newest first.
  [[nodiscard]] std::string Dump() const;

  // Closes every handle, frees every entry and empties the registry.
  void ReleaseAll();

  [[nodiscard]] std::size_t size() const;
  void SetHooks(IpfHooks hooks);

 private:
  void Report(std::uint16_t code, const std::string& text) const;

  mutable std::mutex mutex_;
  IpfHooks hooks_;
  std::vector<std::unique_ptr<IpfEntry>> entries_;  // newest first
};

// The process-wide registry filled from the settings file.
PromptFileRegistry& PromptFiles();

// The settings reader's entry point for a [Voice] key "IPF<id>".
std::uint16_t IpfDeclare(char id, std::string_view value);
// The same in the shape of a section handler (key "IPF<id>", value), for the
// prompt_file hook of the [Voice] reader.
void IpfSettingsHandler(const char* key, const char* value);
// Writes IpfDump() to the log, as the end of the settings dump.
void IpfDumpToLog();
const IpfEntry* IpfFind(char id);
std::string IpfDump();
void IpfReleaseAll();

}  // namespace qrvlx
