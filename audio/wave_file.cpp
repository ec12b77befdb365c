// WAVE files: the RIFF chunk walker, open for play, the data reader, create for record,
// the appender and board classification.
#include "audio/wave_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/riff/riff_chunks.h"

namespace audio {

namespace {

using platform::riff::FourCC;
using platform::riff::Get32;
using platform::riff::kData;
using platform::riff::kFmt;
using platform::riff::kRiff;
using platform::riff::kWave;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

WaveError FileError(std::string text) { return {kErrWaveFile, std::move(text)}; }

// Reads up to count bytes at offset; returns the count read (short at the end of the
// file) or the file layer code of the failure as a negative number.
int64_t ReadAt(const WaveFileOps& ops, int fd, int64_t offset, uint8_t* buffer, size_t count) {
  if (ops.seek(fd, offset, SEEK_SET) != offset) return -static_cast<int64_t>(kFileErrCannotSeek);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ops.read(fd, buffer + done, count - done);
    if (n < 0) return -static_cast<int64_t>(kFileErrCannotRead);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Writes all bytes at the current position; returns the count written.
size_t WriteAll(const WaveFileOps& ops, int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ops.write(fd, bytes + done, count - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

using platform::riff::Chunk;

// Searches the chunks in [from, end) for id (and a RIFF chunk's form type). Returns
// the chunk, or the file layer code: 265 when the search runs out of chunks (or of
// file), 261 or 263 when reading fails.
std::expected<Chunk, unsigned> FindChunk(const WaveFileOps& ops, int fd, int64_t from, int64_t end,
                                         uint32_t id, uint32_t formType = 0) {
  auto read_at = [&](int64_t offset, uint8_t* buffer, size_t count) { return ReadAt(ops, fd, offset, buffer, count); };
  auto chunk = platform::riff::FindChunk(read_at, from, end, id, formType);
  if (!chunk) {
    if (chunk.error() == platform::riff::kChunkNotFound) return std::unexpected(kFileErrChunkNotFound);
    return std::unexpected(static_cast<unsigned>(-chunk.error()));
  }
  return *chunk;
}

// Closes the file when the object owns it; forgets it either way. 0 or the file
// layer code of a failed close.
unsigned CloseOwned(const WaveFileOps* ops, int& fd, bool& owned) {
  const bool failed = owned && fd >= 0 && ops->close(fd) != 0;
  fd = -1;
  owned = false;
  return failed ? kFileErrCannotClose : 0;
}

constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max() / 2;

int OpenFile(const WaveFileOps& ops, const std::filesystem::path& path, int flags, unsigned& error) {
  const int fd = ops.open(path.c_str(), flags, 0666);
  if (fd < 0) error = FileErrorFromErrno(errno);
  return fd;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Open for play and the data reader.

std::expected<WaveReader, WaveError> WaveReader::Open(int fd, const WaveFileOps& ops) {
  auto riff = FindChunk(ops, fd, 0, kNoLimit, kRiff, kWave);
  if (!riff) return std::unexpected(FileError(Format("mmDescend(RIFF/WAVE)=%s", FileErrorText(riff.error()))));
  const int64_t formEnd = riff->dataStart + riff->size;

  auto fmt = FindChunk(ops, fd, riff->dataStart, formEnd, kFmt);
  if (!fmt) return std::unexpected(FileError(Format("mmDescend(fmt)=%u", fmt.error())));
  const auto wanted = static_cast<long>(std::min<uint32_t>(fmt->size, kWaveFormatSize));
  WaveReader reader;
  const int64_t got = ReadAt(ops, fd, fmt->dataStart, reader.formatBytes_.data(), static_cast<size_t>(wanted));
  if (got != wanted)
    return std::unexpected(FileError(Format("mmRead(fmt,%ld)=%ld", wanted, got < 0 ? -1L : static_cast<long>(got))));
  reader.format_ = WaveFormatFromBytes(reader.formatBytes_);

  // Leaving the fmt chunk is a seek past it (with its pad byte).
  if (ops.seek(fd, fmt->End(), SEEK_SET) != fmt->End())
    return std::unexpected(FileError(Format("mmAscend(fmt)=%u", kFileErrCannotSeek)));

  auto data = FindChunk(ops, fd, fmt->End(), formEnd, kData);
  if (!data) return std::unexpected(FileError(Format("mmDescend(data)=%u", data.error())));

  // A data chunk may claim more than the file holds (a copy cut short); what is
  // there still plays, and the caller can say that the file is truncated.
  const off_t fileEnd = ops.seek(fd, 0, SEEK_END);
  if (ops.seek(fd, data->dataStart, SEEK_SET) != data->dataStart)
    return std::unexpected(FileError(Format("mmDescend(data)=%u", kFileErrCannotSeek)));
  reader.ops_ = &ops;
  reader.fd_ = fd;
  reader.dataSize_ = data->size;
  reader.dataPresent_ = fileEnd < 0 ? data->size
                                    : static_cast<uint32_t>(std::clamp<int64_t>(fileEnd - data->dataStart, 0,
                                                                                 data->size));
  return reader;
}

std::expected<WaveReader, WaveError> WaveReader::Open(const std::filesystem::path& path,
                                                      const WaveFileOps& ops) {
  unsigned error = 0;
  const int fd = OpenFile(ops, path, O_RDONLY, error);
  if (fd < 0) return std::unexpected(FileError(Format("mmOpen failed wErrorRet=%u", error)));
  auto reader = Open(fd, ops);
  if (!reader) {
    ops.close(fd);
    return reader;
  }
  reader->owned_ = true;
  return reader;
}

WaveReader::WaveReader(WaveReader&& other) noexcept { *this = std::move(other); }

WaveReader& WaveReader::operator=(WaveReader&& other) noexcept {
  if (this != &other) {
    (void)Close();
    ops_ = other.ops_;
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    format_ = other.format_;
    formatBytes_ = other.formatBytes_;
    dataSize_ = other.dataSize_;
    dataPresent_ = other.dataPresent_;
    delivered_ = other.delivered_;
  }
  return *this;
}

WaveReader::~WaveReader() { (void)Close(); }

unsigned WaveReader::Close() {
  return CloseOwned(ops_, fd_, owned_);
}

int WaveReader::Read(std::span<uint8_t> buffer, size_t& got, bool& end) {
  got = 0;
  end = false;
  const size_t wanted = std::min<size_t>(buffer.size(), dataSize_ - delivered_);
  while (got < wanted) {
    const ssize_t n = ops_->read(fd_, buffer.data() + got, wanted - got);
    if (n < 0) {
      end = true;
      return static_cast<int>(kFileErrCannotRead);
    }
    if (n == 0) break;  // the file is shorter than its data chunk says
    got += static_cast<size_t>(n);
  }
  delivered_ += static_cast<uint32_t>(got);
  end = got < wanted || delivered_ == dataSize_;
  return 0;
}

// ---------------------------------------------------------------------------------------
// Create for record and the appender.

std::expected<WaveWriter, WaveError> WaveWriter::Create(int fd, uint16_t tag, uint32_t rate,
                                                        const WaveFileOps& ops) {
  return Create(fd, RecordFormat(tag, rate), ops);
}

std::expected<WaveWriter, WaveError> WaveWriter::Create(int fd, const WaveFormat& format,
                                                        const WaveFileOps& ops) {
  WaveWriter writer;
  writer.ops_ = &ops;
  writer.fd_ = fd;
  writer.format_ = format;
  const long written = writer.WriteHeader(kWaveHeaderSize);
  if (written != static_cast<long>(kWaveHeaderSize)) {
    writer.fd_ = -1;
    return std::unexpected(FileError(Format("mmWrite=%ld (WAVE header)", written)));
  }
  return writer;
}

std::expected<WaveWriter, WaveError> WaveWriter::Create(const std::filesystem::path& path,
                                                        uint16_t tag, uint32_t rate,
                                                        const WaveFileOps& ops) {
  unsigned error = 0;
  const int fd = OpenFile(ops, path, O_RDWR | O_CREAT | O_TRUNC, error);
  if (fd < 0) return std::unexpected(FileError(Format("mmOpen failed wErrorRet=%u", error)));
  auto writer = Create(fd, tag, rate, ops);
  if (!writer) {
    ops.close(fd);
    return writer;
  }
  writer->owned_ = true;
  return writer;
}

WaveWriter::WaveWriter(WaveWriter&& other) noexcept { *this = std::move(other); }

WaveWriter& WaveWriter::operator=(WaveWriter&& other) noexcept {
  if (this != &other) {
    (void)Close();
    ops_ = other.ops_;
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    format_ = other.format_;
    dataSize_ = other.dataSize_;
  }
  return *this;
}

WaveWriter::~WaveWriter() { (void)Close(); }

unsigned WaveWriter::Close() {
  return CloseOwned(ops_, fd_, owned_);
}

long WaveWriter::WriteHeader(uint64_t fileLength) {
  uint8_t header[kWaveHeaderSize];
  const auto fmt = WaveFormatBytes(format_);
  Put32(header, FourCC("RIFF"));
  Put32(header + 4, static_cast<uint32_t>(fileLength - 8));
  Put32(header + 8, kWave);
  Put32(header + 12, kFmt);
  Put32(header + 16, 16);
  std::copy_n(fmt.begin(), 16, header + 20);
  Put32(header + 36, kData);
  Put32(header + 40, static_cast<uint32_t>(fileLength - kWaveHeaderSize));
  if (ops_->seek(fd_, 0, SEEK_SET) != 0) return -1;
  const size_t written = WriteAll(*ops_, fd_, header, sizeof header);
  return written == 0 ? -1 : static_cast<long>(written);
}

int WaveWriter::Append(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return 1;
  if (bytes.empty()) return 0;
  const off_t start = ops_->seek(fd_, 0, SEEK_END);
  if (start < static_cast<off_t>(kWaveHeaderSize)) return 1;
  // The RIFF size (length - 8) is a 32-bit field: refuse what it could not describe.
  const uint64_t room = uint64_t{std::numeric_limits<uint32_t>::max()} + 8 - static_cast<uint64_t>(start);
  const size_t allowed = static_cast<size_t>(std::min<uint64_t>(bytes.size(), room));
  const size_t written = WriteAll(*ops_, fd_, bytes.data(), allowed);
  if (written > 0) {
    const uint64_t length = static_cast<uint64_t>(start) + written;
    dataSize_ = length - kWaveHeaderSize;
    if (WriteHeader(length) != static_cast<long>(kWaveHeaderSize)) return 1;
  }
  return written == bytes.size() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// Classify for boards.

std::expected<BoardWaveFormat, WaveError> ClassifyWaveFile(const std::filesystem::path& path,
                                                           const WaveFileOps& ops) {
  unsigned error = 0;
  const int fd = OpenFile(ops, path, O_RDONLY, error);
  if (fd < 0) return std::unexpected(FileError("mmOpen failed"));

  // Everything is read first and the file closed before the classification.
  std::expected<WaveFormat, WaveError> format = [&]() -> std::expected<WaveFormat, WaveError> {
    if (ops.seek(fd, 0, SEEK_SET) != 0) return std::unexpected(FileError("mmSeek(RIFF/WAVE) error"));
    auto riff = FindChunk(ops, fd, 0, kNoLimit, kRiff, kWave);
    if (!riff) return std::unexpected(FileError(Format("mmDescend(RIFF/WAVE)=%u", riff.error())));
    auto fmt = FindChunk(ops, fd, riff->dataStart, riff->dataStart + riff->size, kFmt);
    if (!fmt) return std::unexpected(FileError(Format("mmDescend(fmt)=%u", fmt.error())));
    // Tag, channels, rate, average rate and block alignment: the first 14 bytes.
    constexpr long kWanted = 14;
    uint8_t bytes[kWanted] = {};
    int64_t got = ReadAt(ops, fd, fmt->dataStart, bytes, static_cast<size_t>(std::min<long>(kWanted, fmt->size)));
    if (got != kWanted)
      return std::unexpected(FileError(Format("mmRead(fmt,%ld)=%ld", kWanted, got < 0 ? -1L : static_cast<long>(got))));
    return WaveFormatFromBytes(bytes);
  }();
  ops.close(fd);
  if (!format) return std::unexpected(format.error());
  return ClassifyForBoard(format->wFormatTag, format->nSamplesPerSec);
}

}  // namespace audio
