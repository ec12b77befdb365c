// voxconv's commands: stream VOX to WAVE and back through the system's own converter,
// the tools' WAVE reader and resampler, and show a WAVE file's format as it is and as a
// board classifies it.
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/converter.h"
#include "audio/resampler.h"
#include "audio/vox_format.h"
#include "audio/wave_file.h"
#include "audio/wave_source.h"
#include "tools/common/output_file.h"

namespace voxconv {

namespace {

using tools::OutputFile;

// Large blocks keep the number of system calls low; memory stays constant.
constexpr size_t kBlock = 1 << 16;

// Prints the message with the "voxconv: " prefix on standard error and returns exit status 1, so
// each command can end with `return Fail(...)`.
int Fail(const std::string& message) {
  std::fprintf(stderr, "voxconv: %s\n", message.c_str());
  return 1;
}

// Reads errno when it is called, so callers must call it before anything else can change errno.
// Decode copies the saved read error back into errno before calling it for a read failure.
std::string Errno(const std::filesystem::path& path, const char* what) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The law is passed on as a flag that is true only for A-law; Law::kMulaw gives false.
audio::VoxDeviceFormat FormatOf(int type, Law law) {
  return audio::VoxFormatForFileType(type, law == Law::kAlaw);
}

// A read-only input file, closed when the scope ends.
struct Input {
  // -1 means there is nothing to close. The destructor closes any descriptor of 0 or more, so
  // every early return in Decode after the open releases the input.
  int fd = -1;
  ~Input() {
    if (fd >= 0) close(fd);
  }
};

// Writing over the input would destroy it before it is read.
bool OutputIsInput(const std::filesystem::path& in, const std::filesystem::path& out) {
  // Decode and Encode both check this before creating the output, so a refused output never
  // touches the input file.
  return tools::SameFile(in, out);
}

// A WAVE file whose data chunk claims more than the file holds: said, and what is
// there is used.
void WarnIfTruncated(const std::filesystem::path& path, const audio::WaveSource& source) {
  // The warning names both sizes: dataSize is what the header claims and dataPresent is what the
  // file holds.
  if (!source.truncated()) return;
  std::fprintf(stderr, "voxconv: warning: %s is truncated: its data chunk says %u bytes, the file holds %u\n",
               path.c_str(), source.format().dataSize, source.format().dataPresent);
}

// The format decode writes.
audio::WaveFormat OutputFormat(int bits, uint32_t rate) {
  // 16-bit output is built by hand as mono PCM with two bytes per sample, so the byte rate is rate
  // × 2; at 8000 Hz that is 16000 bytes per second.
  if (bits == 8) return audio::RecordFormat(audio::kWaveTagPcm, rate);
  return {audio::kWaveTagPcm, 1, rate, rate * 2, 2, 16, 0};
}

// The decoded 8-bit samples at the type's rate, turned into the output's samples.
class SampleWriter {
 public:
  // Keeps a reference to the writer, which must outlive this object, and takes ownership of the
  // resampler.
  SampleWriter(audio::WaveWriter& writer, int bits, audio::Resampler resampler)
      : writer_(writer), bits_(bits), resampler_(std::move(resampler)) {}

  // False when the file could not take the samples.
  bool Write(std::span<const uint8_t> samples, bool passThrough) {
    // In pass-through the decoded 8-bit samples are appended unchanged, with no float step and no
    // resampling. Decode asks for this only for 8-bit output at the device rate.
    if (passThrough) return writer_.Append(samples) == 0;
    // Otherwise each 8-bit sample becomes a float and goes through the resampler. The resampler
    // hands each block it produces to Store. The result reports ok_, which turns false after any
    // failed append, including one from an earlier call.
    floats_.resize(samples.size());
    std::transform(samples.begin(), samples.end(), floats_.begin(), audio::Pcm8ToFloat);
    resampler_.Process(floats_, [&](std::span<const float> block) { Store(block); });
    return ok_;
  }
  // Sends the output the resampler still holds through Store. Decode calls it once, after the last
  // Write.
  bool Finish() {
    resampler_.Finish([&](std::span<const float> block) { Store(block); });
    return ok_;
  }

 private:
  // bytes_ is reused for every block. A 16-bit sample is written low byte first, which is the byte
  // order WAVE data uses.
  void Store(std::span<const float> block) {
    bytes_.clear();
    for (const float s : block) {
      if (bits_ == 8) {
        bytes_.push_back(audio::FloatToPcm8(s));
      } else {
        // The cast keeps the bit pattern of a negative sample: -1 becomes 0xFFFF and is written as
        // FF FF.
        const auto v = static_cast<uint16_t>(audio::FloatToPcm16(s));
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    // After the first failed append no more appends are tried, and ok_ stays false.
    if (ok_ && writer_.Append(bytes_) != 0) ok_ = false;
  }

  audio::WaveWriter& writer_;
  int bits_;
  audio::Resampler resampler_;
  std::vector<float> floats_;
  std::vector<uint8_t> bytes_;
  bool ok_ = true;
};

}  // namespace

// Checks the files, creates the output, then streams input blocks through the converter and
// SampleWriter until the converter reports done. It commits the output only after the resampler
// has been flushed.
int Decode(int type, Law law, const DecodeOptions& options, const std::filesystem::path& in,
           const std::filesystem::path& out) {
  if (OutputIsInput(in, out)) return Fail(out.string() + " is the input file; give another output");
  const auto device = FormatOf(type, law);
  const uint32_t deviceRate = static_cast<uint32_t>(device.deviceRate);
  // A rate of 0 in the options means the device rate.
  const uint32_t rate = options.rate ? options.rate : deviceRate;
  const bool passThrough = options.bits == 8 && rate == deviceRate;
  Input input;
  input.fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) return Fail(Errno(in, "cannot open"));
  struct stat info {};
  // If fstat fails, the folder check is skipped and the open descriptor is used as it is.
  if (fstat(input.fd, &info) == 0 && S_ISDIR(info.st_mode)) return Fail(in.string() + " is a folder");
  // Output bytes per input byte: samples per byte, times the rate change, times the
  // sample size.
  const double factor = (device.format.coding == audio::kCodingAdpcm ? 2.0 : 1.0) * rate / deviceRate *
                        (options.bits / 8);
  // The size check runs only for regular files, whose size is known in advance. Example: ADPCM at
  // a device rate of 8000 Hz, written as 16 bits at 16000 Hz, gives 2 × 2 × 2 = 8 output bytes per
  // input byte, so the limit is reached by an input of about 512 MiB.
  if (S_ISREG(info.st_mode) &&
      static_cast<double>(info.st_size) * factor > double(0xFFFFFFFFull - audio::kWaveHeaderSize + 8))
    return Fail(in.string() + " decodes to more than a WAVE file can hold (4 GiB)");

  OutputFile output;
  std::string error;
  // The output is created only after every input check has passed.
  if (!output.Create(out, error)) return Fail(error);
  auto writer = audio::WaveWriter::Create(output.fd(), OutputFormat(options.bits, rate));
  if (!writer) return Fail(Errno(out, "cannot write"));
  // The resampler is created even in pass-through mode, where SampleWriter does not use it.
  auto resampler = audio::Resampler::Create(deviceRate, rate);
  if (!resampler) return Fail(resampler.error());
  SampleWriter samplesOut(*writer, options.bits, std::move(*resampler));

  // The read's errno is saved here because errno can change before the failure is reported.
  int readErrno = 0;
  // Fills the whole buffer unless the input ends or fails. Reads interrupted by a signal are
  // retried. The reader returns 1 on a read error and sets end when read returns 0.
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
  // Decode clears errno before each write. If errno is still 0 after a failed append, no system
  // call failed, and this is reported as the WAVE size limit.
  auto writeFailure = [&] {
    if (errno == 0) return Fail(out.string() + ": more data than a WAVE file can hold (4 GiB)");
    return Fail(Errno(out, "cannot write"));
  };
  bool done = false;
  while (!done) {
    size_t produced = 0;
    // A non-zero result from fill comes from the reader, so readErrno is put back into errno for
    // the message.
    if (converter.fill(samples, produced, done) != 0) {
      errno = readErrno;
      return Fail(Errno(in, "cannot read"));
    }
    errno = 0;
    // Blocks that produce no samples are skipped. done can be set in the same round as the last
    // samples, which are still written.
    if (produced > 0 && !samplesOut.Write({samples.data(), produced}, passThrough)) return writeFailure();
  }
  errno = 0;
  if (!samplesOut.Finish()) return writeFailure();
  if (!output.Commit(error)) return Fail(error);
  return 0;
}

// Rejects a source that opens but cannot be encoded before creating the output. The VOX bytes are
// streamed straight into the output file.
int Encode(int type, Law law, const audio::VoxEncodeOptions& options, const std::filesystem::path& in,
           const std::filesystem::path& out) {
  if (OutputIsInput(in, out)) return Fail(out.string() + " is the input file; give another output");
  auto source = audio::WaveSource::Open(in);
  if (!source) return Fail(in.string() + ": " + source.error());
  if (!source->undecodable().empty()) return Fail(in.string() + ": " + source->undecodable());
  WarnIfTruncated(in, *source);

  OutputFile output;
  std::string error;
  if (!output.Create(out, error)) return Fail(error);
  std::string writeError;
  const auto written =
      audio::WaveToVox(*source, type, law == Law::kAlaw, options, [&](std::span<const uint8_t> bytes) {
        return output.Write(bytes, writeError);
      });
  // A non-empty writeError means writing the output failed. Otherwise the conversion's own error
  // is shown with the input's name.
  if (!written) return Fail(writeError.empty() ? in.string() + ": " + written.error() : writeError);
  if (!output.Commit(error)) return Fail(error);
  return 0;
}

// Returns 0 even when the board classification fails; that outcome is printed as a "board: error"
// line.
int Info(const std::filesystem::path& file) {
  auto source = audio::WaveSource::Open(file);
  if (!source) return Fail(file.string() + ": " + source.error());
  WarnIfTruncated(file, *source);
  const audio::WaveSourceFormat& f = source->format();
  std::printf("file: %s\n", file.c_str());
  std::printf("format: %s\n", audio::DescribeWaveTag(f).c_str());
  std::printf("channels: %u\n", f.channels);
  std::printf("bits: %u\n", f.bits);
  std::printf("rate: %u Hz\n", f.rate);
  std::printf("duration: %.3f s\n", audio::WaveSourceSeconds(f));
  if (source->truncated()) {
    std::printf("data: %u bytes (truncated: the file holds %u)\n", f.dataSize, f.dataPresent);
  } else {
    std::printf("data: %u bytes\n", f.dataSize);
  }
  if (!source->undecodable().empty()) std::printf("encode: %s\n", source->undecodable().c_str());
  // The file is opened again by path here, separately from the WaveSource above.
  auto board = audio::ClassifyWaveFile(file);
  if (board) {
    std::printf("board: %s, %s, %u bits\n", audio::BoardDataFormatName(board->wDataFormat),
                audio::BoardRateClassName(board->nSamplesPerSec), board->wBitsPerSample);
  } else {
    std::printf("board: error %d: %s\n", board.error().code, board.error().text.c_str());
  }
  return 0;
}

}  // namespace voxconv
