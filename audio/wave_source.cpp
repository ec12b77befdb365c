// Reading common WAVE files for the tools: the full format record, the checks, and the
// decoding of each sample coding into mono floats.
#include "audio/wave_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "audio/g711.h"
#include "platform/riff/riff_chunks.h"

namespace audio {

namespace {

// Opens a WAVE file through the board's reader, keeps the descriptor so Rewind can rebuild the
// reader, and streams the samples as mono floats. Open refuses a file the reader rejects, zero
// channels or a rate out of range, then reads the raw fmt chunk itself, since for an extensible
// file ChooseDecoder checks the fixed GUID tail at byte 26 and takes the real tag from bytes 24
// and 25. ChooseDecoder maps tag and bit width to one Coding or stores a reason that ReadMono
// returns as its error. ReadMono reads whole frames and Decode averages each frame's channels;
// e.g. 16-bit stereo samples 16384 and 0 give 0.25.
struct TagTitle {
  uint16_t tag;
  const char* title;
};

constexpr TagTitle kTagTitles[] = {
    {0x0001, "PCM"},
    {0x0002, "Microsoft ADPCM"},
    {0x0003, "IEEE float"},
    {0x0006, "A-law"},
    {0x0007, "mu-law"},
    {0x0011, "IMA ADPCM"},
    {0x0017, "Dialogic OKI ADPCM"},
    {0x0022, "TrueSpeech"},
    {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},
    {0x0050, "MPEG"},
    {0x0055, "MPEG Layer 3"},
    {0x0064, "G.726 ADPCM"},
    {0x0161, "Windows Media Audio"},
    {0x2000, "AC-3"},
    {0xFFFE, "extensible"},
};

// The extensible record: 22 bytes after cbSize; its subformat is a GUID whose first two
// bytes are the tag and whose other fourteen are fixed.
constexpr size_t kExtensibleRecordSize = 40;
constexpr std::array<uint8_t, 14> kSubformatGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Frames read from the file per call; bounded so a frame of many channels stays cheap.
constexpr size_t kMaxBlockBytes = 1 << 18;

std::string Hex(uint16_t tag) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", tag);
  return text;
}

// The board layer's failure as the tools show it.
std::string LayerError(const WaveError& error) {
  return "error " + std::to_string(error.code) + ": " + error.text;
}

std::array<float, 256> CompandTable(bool aLaw) {
  std::array<float, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    table[static_cast<size_t>(code)] =
        static_cast<float>(aLaw ? g711::AlawToLinear16(c) : g711::MulawToLinear16(c)) / 32768.0f;
  }
  return table;
}

const std::array<float, 256> kAlawFloat = CompandTable(true);
const std::array<float, 256> kMulawFloat = CompandTable(false);

int32_t Signed24(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 24) >> 8;
}

int32_t Signed32(const uint8_t* p) {
  return static_cast<int32_t>(platform::riff::Get32(p));
}

float Float32(const uint8_t* p) {
  float value;
  std::memcpy(&value, p, sizeof value);
  return std::isfinite(value) ? value : 0.0f;
}

// Mixes frames of `channels` samples, each read by `sample` from its bytes and
// scaled to full scale 1, into one sample per frame.
template <size_t kBytes, typename Sample>
void MixDown(const uint8_t* bytes, size_t frames, unsigned channels, float scale, float* out, Sample sample) {
  const float factor = scale / static_cast<float>(channels);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (unsigned c = 0; c < channels; ++c, bytes += kBytes) sum += static_cast<float>(sample(bytes));
    out[f] = sum * factor;
  }
}

}  // namespace

std::string WaveTagTitle(uint16_t tag) {
  for (const TagTitle& t : kTagTitles)
    if (t.tag == tag) return t.title;
  return "unknown";
}

std::string DescribeWaveTag(const WaveSourceFormat& f) {
  std::string text = Hex(f.tag) + " " + WaveTagTitle(f.tag);
  if (f.tag == kWaveTagExtensible) text += " (" + Hex(f.subformat) + " " + WaveTagTitle(f.subformat) + ")";
  return text;
}

double WaveSourceSeconds(const WaveSourceFormat& f) {
  const bool fixedSamples = f.bits > 0 && f.blockAlign > 0 && f.bits % 8 == 0 &&
                            f.blockAlign == f.channels * (f.bits / 8);
  const double bytesPerSecond = fixedSamples ? double(f.rate) * f.blockAlign : double(f.avgBytesPerSecond);
  return bytesPerSecond > 0 ? f.dataPresent / bytesPerSecond : 0.0;
}

std::expected<WaveSource, std::string> WaveSource::Open(const std::filesystem::path& path) {
  WaveSource source;
  source.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source.fd_ < 0) {
    const int error = errno;
    return std::unexpected(LayerError({kErrWaveFile, "mmOpen failed wErrorRet=" +
                                                         std::to_string(FileErrorFromErrno(error))}) +
                           " (" + std::strerror(error) + ")");
  }
  auto reader = WaveReader::Open(source.fd_);
  if (!reader) return std::unexpected(LayerError(reader.error()));

  // The whole format record, up to the extensible part, read where the board layer
  // found it: the first "fmt " chunk of the RIFF form.
  const int fd = source.fd_;
  auto readAt = [fd](int64_t offset, uint8_t* buffer, size_t count) -> int64_t {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd, buffer + done, count - done, offset + static_cast<int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  };
  using platform::riff::FindChunk;
  auto riff = FindChunk(readAt, 0, INT64_MAX / 2, platform::riff::kRiff, platform::riff::kWave);
  auto fmt = riff ? FindChunk(readAt, riff->dataStart, riff->dataStart + riff->size, platform::riff::kFmt)
                  : riff;
  std::array<uint8_t, kExtensibleRecordSize> record{};
  size_t recordSize = 0;
  if (fmt) {
    const int64_t got = readAt(fmt->dataStart, record.data(), std::min<size_t>(fmt->size, record.size()));
    recordSize = got < 0 ? 0 : static_cast<size_t>(got);
  }

  const WaveFormat& f = reader->format();
  WaveSourceFormat& s = source.format_;
  s = {f.wFormatTag, f.wFormatTag, f.nChannels, f.nSamplesPerSec, f.nAvgBytesPerSec, f.nBlockAlign,
       f.wBitsPerSample, reader->dataSize(), reader->dataPresent()};
  if (s.channels == 0) return std::unexpected(std::string("the format says 0 channels"));
  if (s.rate < kMinSourceRate || s.rate > kMaxSourceRate)
    return std::unexpected("the sample rate " + std::to_string(s.rate) + " Hz is outside " +
                           std::to_string(kMinSourceRate) + " to " + std::to_string(kMaxSourceRate) + " Hz");
  source.reader_.emplace(std::move(*reader));
  source.ChooseDecoder({record.data(), recordSize});
  return source;
}

void WaveSource::ChooseDecoder(std::span<const uint8_t> record) {
  WaveSourceFormat& f = format_;
  if (f.tag == kWaveTagExtensible) {
    if (record.size() < kExtensibleRecordSize ||
        !std::equal(kSubformatGuidTail.begin(), kSubformatGuidTail.end(), record.begin() + 26)) {
      undecodable_ = "its extensible format record is incomplete or has an unknown subformat";
      return;
    }
    f.subformat = static_cast<uint16_t>(record[24] | record[25] << 8);
  }
  const uint16_t tag = f.subformat;
  if (tag == kWaveTagPcm && f.bits == 8) coding_ = Coding::kUnsigned8;
  else if (tag == kWaveTagPcm && f.bits == 16) coding_ = Coding::kSigned16;
  else if (tag == kWaveTagPcm && f.bits == 24) coding_ = Coding::kSigned24;
  else if (tag == kWaveTagPcm && f.bits == 32) coding_ = Coding::kSigned32;
  else if (tag == kWaveTagFloat && f.bits == 32) coding_ = Coding::kFloat32;
  else if (tag == kWaveTagAlaw && f.bits == 8) coding_ = Coding::kAlaw;
  else if (tag == kWaveTagMulaw && f.bits == 8) coding_ = Coding::kMulaw;

  const std::string hint = "; convert it with sox first, e.g. sox IN.wav -e signed-integer -b 16 OUT.wav";
  if (tag != kWaveTagPcm && tag != kWaveTagFloat && tag != kWaveTagAlaw && tag != kWaveTagMulaw) {
    undecodable_ = WaveTagTitle(tag) + " (" + Hex(tag) + ") cannot be read" + hint;
  } else if (coding_ == Coding::kNone) {
    undecodable_ = WaveTagTitle(tag) + " of " + std::to_string(f.bits) + " bits cannot be read" + hint;
  } else if (f.blockAlign != f.channels * (f.bits / 8)) {
    undecodable_ = "the block alignment " + std::to_string(f.blockAlign) + " does not fit " +
                   std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
  }
  if (!undecodable_.empty()) coding_ = Coding::kNone;
}

WaveSource::WaveSource(WaveSource&& other) noexcept { *this = std::move(other); }

WaveSource& WaveSource::operator=(WaveSource&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    reader_ = std::move(other.reader_);
    other.reader_.reset();
    format_ = other.format_;
    coding_ = other.coding_;
    undecodable_ = std::move(other.undecodable_);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

WaveSource::~WaveSource() { Close(); }

void WaveSource::Close() {
  reader_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<size_t, std::string> WaveSource::ReadMono(std::span<float> out) {
  if (coding_ == Coding::kNone || !reader_) return std::unexpected(undecodable_);
  const size_t frameBytes = format_.blockAlign;
  const size_t frames = std::min(out.size(), std::max<size_t>(1, kMaxBlockBytes / frameBytes));
  bytes_.resize(frames * frameBytes);
  size_t got = 0;
  while (got < bytes_.size()) {
    size_t n = 0;
    bool end = false;
    if (reader_->Read({bytes_.data() + got, bytes_.size() - got}, n, end) != 0)
      return std::unexpected(std::string("cannot read the WAVE data: ") + std::strerror(errno));
    got += n;
    if (end || n == 0) break;
  }
  const size_t whole = got / frameBytes;
  Decode(bytes_.data(), whole, out.data());
  return whole;
}

void WaveSource::Decode(const uint8_t* bytes, size_t frames, float* out) const {
  const unsigned channels = format_.channels;
  switch (coding_) {
    case Coding::kUnsigned8:
      MixDown<1>(bytes, frames, channels, 1.0f / 128, out, [](const uint8_t* p) { return int{p[0]} - 128; });
      break;
    case Coding::kSigned16:
      MixDown<2>(bytes, frames, channels, 1.0f / 32768, out,
                 [](const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); });
      break;
    case Coding::kSigned24:
      MixDown<3>(bytes, frames, channels, 1.0f / 8388608, out, Signed24);
      break;
    case Coding::kSigned32:
      MixDown<4>(bytes, frames, channels, 1.0f / 2147483648.0f, out, Signed32);
      break;
    case Coding::kFloat32:
      MixDown<4>(bytes, frames, channels, 1.0f, out, Float32);
      break;
    case Coding::kAlaw:
      MixDown<1>(bytes, frames, channels, 1.0f, out, [](const uint8_t* p) { return kAlawFloat[p[0]]; });
      break;
    case Coding::kMulaw:
      MixDown<1>(bytes, frames, channels, 1.0f, out, [](const uint8_t* p) { return kMulawFloat[p[0]]; });
      break;
    case Coding::kNone:
      break;
  }
}

std::expected<void, std::string> WaveSource::Rewind() {
  reader_.reset();
  if (::lseek(fd_, 0, SEEK_SET) != 0) return std::unexpected(std::string("cannot seek: ") + std::strerror(errno));
  auto reader = WaveReader::Open(fd_);
  if (!reader) return std::unexpected(LayerError(reader.error()));
  reader_.emplace(std::move(*reader));
  return {};
}

}  // namespace audio
