// voxconv's commands: stream VOX to WAVE and back through the system's own converter
// and WAVE layer, and classify WAVE files as a board would.
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/converter.h"
#include "audio/vox_format.h"
#include "audio/wave_file.h"
#include "audio/wave_to_vox.h"
#include "output_file.h"

namespace voxconv {

namespace {

// Large blocks keep the number of system calls low; memory stays constant.
constexpr size_t kBlock = 1 << 16;

int Fail(const std::string& message) {
  std::fprintf(stderr, "voxconv: %s\n", message.c_str());
  return 1;
}

std::string Errno(const std::filesystem::path& path, const char* what) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

audio::VoxDeviceFormat FormatOf(int type, Law law) {
  return audio::VoxFormatForFileType(type, law == Law::kAlaw);
}

// A read-only input file, closed when the scope ends.
struct Input {
  int fd = -1;
  ~Input() {
    if (fd >= 0) close(fd);
  }
};

bool WriteAll(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int Decode(int type, Law law, const std::filesystem::path& in, const std::filesystem::path& out) {
  const auto device = FormatOf(type, law);
  Input input;
  input.fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) return Fail(Errno(in, "cannot open"));
  struct stat info {};
  if (fstat(input.fd, &info) == 0 && S_ISDIR(info.st_mode)) return Fail(in.string() + " is a folder");
  const uint64_t factor = device.format.coding == audio::kCodingAdpcm ? 2 : 1;
  if (S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) * factor > 0xFFFFFFFFull - audio::kWaveHeaderSize + 8)
    return Fail(in.string() + " decodes to more than a WAVE file can hold (4 GiB)");

  OutputFile output;
  std::string error;
  if (!output.Create(out, error)) return Fail(error);
  auto writer = audio::WaveWriter::Create(output.fd(), audio::kWaveTagPcm,
                                          static_cast<uint32_t>(device.deviceRate));
  if (!writer) return Fail(Errno(out, "cannot write"));

  int readErrno = 0;
  audio::SourceReader reader = [&](std::span<uint8_t> buffer, size_t& got, bool& end) {
    got = 0;
    end = false;
    while (got < buffer.size()) {
      const ssize_t n = read(input.fd, buffer.data() + got, buffer.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        readErrno = errno;
        return 1;
      }
      if (n == 0) {
        end = true;
        break;
      }
      got += static_cast<size_t>(n);
    }
    return 0;
  };
  std::vector<uint8_t> work(kBlock), samples(2 * kBlock);
  audio::VoxConverter converter;
  if (const int rc = converter.VoxToWavInit(device.format, reader, work); rc != 0)
    return Fail("VoxToWavInit()=" + std::to_string(rc));
  bool done = false;
  while (!done) {
    size_t produced = 0;
    if (converter.fill(samples, produced, done) != 0) {
      errno = readErrno;
      return Fail(Errno(in, "cannot read"));
    }
    errno = 0;
    if (produced > 0 && writer->Append({samples.data(), produced}) != 0) {
      if (errno == 0) return Fail(out.string() + ": more data than a WAVE file can hold (4 GiB)");
      return Fail(Errno(out, "cannot write"));
    }
  }
  if (!output.Commit(error)) return Fail(error);
  return 0;
}

int Encode(int type, Law law, const std::filesystem::path& in, const std::filesystem::path& out) {
  auto reader = audio::WaveReader::Open(in);
  if (!reader) return Fail(in.string() + ": error " + std::to_string(reader.error().code) + ": " + reader.error().text);
  if (std::string why = audio::CheckPcmForVox(reader->format(), type); !why.empty())
    return Fail(in.string() + ": " + why);

  OutputFile output;
  std::string error;
  if (!output.Create(out, error)) return Fail(error);
  int writeErrno = 0;
  const auto written = audio::WaveToVox(*reader, type, law == Law::kAlaw, [&](std::span<const uint8_t> bytes) {
    const bool ok = WriteAll(output.fd(), bytes.data(), bytes.size());
    writeErrno = ok ? 0 : errno;
    return ok;
  });
  if (!written) {
    errno = writeErrno;
    return Fail(writeErrno ? Errno(out, "cannot write") : in.string() + ": " + written.error());
  }
  if (!output.Commit(error)) return Fail(error);
  return 0;
}

int Info(const std::filesystem::path& file) {
  auto board = audio::ClassifyWaveFile(file);
  if (!board) return Fail(file.string() + ": error " + std::to_string(board.error().code) + ": " + board.error().text);
  auto reader = audio::WaveReader::Open(file);
  if (!reader) return Fail(file.string() + ": error " + std::to_string(reader.error().code) + ": " + reader.error().text);
  const audio::WaveFormat& f = reader->format();
  std::printf("file: %s\n", file.c_str());
  std::printf("format: %s (%s)\n", audio::WaveTagName(f.wFormatTag).c_str(),
              audio::BoardDataFormatName(board->wDataFormat));
  std::printf("rate: %u Hz (%s)\n", f.nSamplesPerSec, audio::BoardRateClassName(board->nSamplesPerSec));
  std::printf("bits: %u\n", board->wBitsPerSample);
  std::printf("data: %u bytes\n", reader->dataSize());
  return 0;
}

}  // namespace voxconv
