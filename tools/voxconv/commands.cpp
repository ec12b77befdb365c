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
#include "tools/common/output_file.h"

namespace voxconv {

namespace {

using tools::OutputFile;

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

// Writing over the input would destroy it before it is read.
bool OutputIsInput(const std::filesystem::path& in, const std::filesystem::path& out) {
  return tools::SameFile(in, out);
}

// A WAVE layer error as the tool shows it. The layer's texts are the system's; where
// one hides why a file could not be opened, the reason is added.
std::string WaveFailure(const std::filesystem::path& path, const audio::WaveError& error) {
  std::string text = path.string() + ": error " + std::to_string(error.code) + ": " + error.text;
  if (error.text.starts_with("mmOpen failed")) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) text += " (" + std::string(std::strerror(errno)) + ")";
    else close(fd);
  }
  return text;
}

// A WAVE file whose data chunk claims more than the file holds: said, and what is
// there is used.
void WarnIfTruncated(const std::filesystem::path& path, const audio::WaveReader& reader) {
  if (!reader.truncated()) return;
  std::fprintf(stderr, "voxconv: warning: %s is truncated: its data chunk says %u bytes, the file holds %u\n",
               path.c_str(), reader.dataSize(), reader.dataPresent());
}

}  // namespace

int Decode(int type, Law law, const std::filesystem::path& in, const std::filesystem::path& out) {
  if (OutputIsInput(in, out)) return Fail(out.string() + " is the input file; give another output");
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
  if (OutputIsInput(in, out)) return Fail(out.string() + " is the input file; give another output");
  auto reader = audio::WaveReader::Open(in);
  if (!reader) return Fail(WaveFailure(in, reader.error()));
  WarnIfTruncated(in, *reader);
  if (std::string why = audio::CheckPcmForVox(reader->format(), type); !why.empty())
    return Fail(in.string() + ": " + why);

  OutputFile output;
  std::string error;
  if (!output.Create(out, error)) return Fail(error);
  std::string writeError;
  const auto written = audio::WaveToVox(*reader, type, law == Law::kAlaw, [&](std::span<const uint8_t> bytes) {
    return output.Write(bytes, writeError);
  });
  if (!written) return Fail(writeError.empty() ? in.string() + ": " + written.error() : writeError);
  if (!output.Commit(error)) return Fail(error);
  return 0;
}

int Info(const std::filesystem::path& file) {
  // Opened for play first: its errors name the reason ("chunk not found") where the
  // board classification gives only a number.
  auto reader = audio::WaveReader::Open(file);
  if (!reader) return Fail(WaveFailure(file, reader.error()));
  auto board = audio::ClassifyWaveFile(file);
  if (!board) return Fail(WaveFailure(file, board.error()));
  WarnIfTruncated(file, *reader);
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
