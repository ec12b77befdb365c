// WAVE files: open for play, the data reader, create for record, the appender, and the
// classification a telephony board needs.
//
// Chunks are found by search, not at fixed offsets: "fmt " and "data" may sit anywhere
// in the RIFF form with other chunks around them (odd chunk sizes are padded to even).
// The format record read is 18 bytes; a shorter fmt chunk leaves the rest zero, a
// longer one is read up to 18 bytes. Failures come back as error 20092 with the
// system's texts ("mmDescend(fmt)=265" ...).
//
// A recording's header is rewritten after every appended block, so a recording cut
// short by a stop, a crash or a failed write is still a valid WAVE file whose sizes
// match the data written so far.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "audio/wave_errors.h"
#include "audio/wave_format.h"
#include "audio/wave_io.h"

namespace audio {

inline constexpr size_t kWaveHeaderSize = 44;

// A WAVE file opened for play, positioned at its first data byte.
class WaveReader {
 public:
  // Open for play on a file the caller opened and keeps owning.
  [[nodiscard]] static std::expected<WaveReader, WaveError> Open(
      int fd, const WaveFileOps& ops = PosixWaveFileOps());
  // Opens the named file itself (owned; closed with the reader). A file that cannot
  // be opened gives "mmOpen failed wErrorRet=%u".
  [[nodiscard]] static std::expected<WaveReader, WaveError> Open(
      const std::filesystem::path& path, const WaveFileOps& ops = PosixWaveFileOps());

  WaveReader(WaveReader&& other) noexcept;
  WaveReader& operator=(WaveReader&& other) noexcept;
  WaveReader(const WaveReader&) = delete;
  WaveReader& operator=(const WaveReader&) = delete;
  ~WaveReader();

  // The 18-byte format record exactly as in the file (zero-filled when shorter).
  [[nodiscard]] const std::array<uint8_t, kWaveFormatSize>& formatBytes() const { return formatBytes_; }
  [[nodiscard]] const WaveFormat& format() const { return format_; }
  // Size of the data chunk as its header says.
  [[nodiscard]] uint32_t dataSize() const { return dataSize_; }
  // The bytes of the data chunk that the file holds: less than dataSize() when the
  // file was cut short (found out by seeking; a file that cannot seek counts as whole).
  [[nodiscard]] uint32_t dataPresent() const { return dataPresent_; }
  [[nodiscard]] bool truncated() const { return dataPresent_ < dataSize_; }
  [[nodiscard]] uint32_t delivered() const { return delivered_; }

  // The data reader, shaped as a SourceReader: reads min(buffer.size(), data size -
  // bytes delivered) bytes; got is 0 at the end of the data chunk (or of a truncated
  // file) and end is set then. A read error returns kFileErrCannotRead.
  [[nodiscard]] int Read(std::span<uint8_t> buffer, size_t& got, bool& end);

  // Closes an owned file; returns 0 or the file layer code.
  [[nodiscard]] unsigned Close();

 private:
  WaveReader() = default;

  const WaveFileOps* ops_ = nullptr;
  int fd_ = -1;
  bool owned_ = false;
  WaveFormat format_;
  std::array<uint8_t, kWaveFormatSize> formatBytes_{};
  uint32_t dataSize_ = 0;
  uint32_t dataPresent_ = 0;
  uint32_t delivered_ = 0;
};

// A WAVE file being recorded.
class WaveWriter {
 public:
  // Create for record on a new, empty file the caller created and keeps owning:
  // writes the 44-byte header (RIFF size 36, data size 0) with RecordFormat(tag,
  // rate). A short write gives "mmWrite=%ld (WAVE header)" with the bytes written
  // (-1 when none).
  [[nodiscard]] static std::expected<WaveWriter, WaveError> Create(
      int fd, uint16_t tag, uint32_t rate, const WaveFileOps& ops = PosixWaveFileOps());
  // The same with any format record (of which the first 16 bytes are written), for
  // the tools' files of other sample sizes.
  [[nodiscard]] static std::expected<WaveWriter, WaveError> Create(
      int fd, const WaveFormat& format, const WaveFileOps& ops = PosixWaveFileOps());
  // Creates (truncates) the named file itself; "mmOpen failed wErrorRet=%u" when it
  // cannot.
  [[nodiscard]] static std::expected<WaveWriter, WaveError> Create(
      const std::filesystem::path& path, uint16_t tag, uint32_t rate,
      const WaveFileOps& ops = PosixWaveFileOps());

  WaveWriter(WaveWriter&& other) noexcept;
  WaveWriter& operator=(WaveWriter&& other) noexcept;
  WaveWriter(const WaveWriter&) = delete;
  WaveWriter& operator=(const WaveWriter&) = delete;
  ~WaveWriter();

  [[nodiscard]] const WaveFormat& format() const { return format_; }
  [[nodiscard]] uint64_t dataSize() const { return dataSize_; }

  // The appender: writes bytes at the end of the file, then (if anything was written)
  // rewrites the header with RIFF size L - 8 and data size L - 44 for the new length
  // L. Returns 0, or 1 after a short write (what was written is kept and described by
  // the header) or when the data would pass the 4 GiB a WAVE header can describe.
  [[nodiscard]] int Append(std::span<const uint8_t> bytes);

  // Closes an owned file; returns 0 or the file layer code.
  [[nodiscard]] unsigned Close();

 private:
  WaveWriter() = default;
  // Writes the 44-byte header at offset 0; returns the bytes written or -1.
  [[nodiscard]] long WriteHeader(uint64_t fileLength);

  const WaveFileOps* ops_ = nullptr;
  int fd_ = -1;
  bool owned_ = false;
  WaveFormat format_;
  uint64_t dataSize_ = 0;
};

// Classify for boards: opens the named file, reads the RIFF form, "fmt " and the first
// 14 bytes of the format record, closes the file and classifies tag and rate
// (ClassifyForBoard). Errors: 20092 "mmOpen failed", "mmSeek(RIFF/WAVE) error",
// "mmDescend(RIFF/WAVE)=%u", "mmDescend(fmt)=%u", "mmRead(fmt,%ld)=%ld"; 20024 for a
// rate or tag outside the tables.
[[nodiscard]] std::expected<BoardWaveFormat, WaveError> ClassifyWaveFile(
    const std::filesystem::path& path, const WaveFileOps& ops = PosixWaveFileOps());

}  // namespace audio
