// Reading common WAVE files for the tools: PCM of 8, 16, 24 or 32 bits, 32-bit float,
// A-law and mu-law, plain or WAVE_FORMAT_EXTENSIBLE, any number of channels, rates of
// 4000 to 192000 Hz, streamed as mono float samples.
//
// The chunks are found and the data read by the board's WAVE layer (WaveReader), so a
// file is walked the same way everywhere; this layer adds the whole format record (the
// extensible part too), the checks a conversion needs and the sample decoding. The
// board's own view of a file (ClassifyWaveFile) is not touched.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/wave_file.h"

namespace audio {

inline constexpr uint16_t kWaveTagFloat = 3;
inline constexpr uint16_t kWaveTagExtensible = 0xFFFE;
inline constexpr uint32_t kMinSourceRate = 4000;
inline constexpr uint32_t kMaxSourceRate = 192000;

// A WAVE file's own format, as its header says.
struct WaveSourceFormat {
  uint16_t tag = 0;        // wFormatTag
  uint16_t subformat = 0;  // the extensible record's subformat tag; tag otherwise
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;       // bits per sample of the container
  uint32_t dataSize = 0;   // as the data chunk says
  uint32_t dataPresent = 0;  // what the file holds of it
};

// A readable name of a format tag ("PCM", "IEEE float", "MPEG Layer 3", ... "unknown").
[[nodiscard]] std::string WaveTagTitle(uint16_t tag);

// "0x0001 PCM", or "0xFFFE extensible (0x0003 IEEE float)".
[[nodiscard]] std::string DescribeWaveTag(const WaveSourceFormat& format);

// Seconds of sound in the data the file holds (from the byte rate where samples have
// no fixed size).
[[nodiscard]] double WaveSourceSeconds(const WaveSourceFormat& format);

class WaveSource {
 public:
  // Opens a WAVE file and reads its format. Fails with a message for a file that is
  // not WAVE (the board layer's error text), no channels, or a rate outside 4000 to
  // 192000 Hz. A format the tools cannot decode opens (its header can be shown);
  // undecodable() then says why.
  [[nodiscard]] static std::expected<WaveSource, std::string> Open(const std::filesystem::path& path);

  WaveSource(WaveSource&& other) noexcept;
  WaveSource& operator=(WaveSource&& other) noexcept;
  WaveSource(const WaveSource&) = delete;
  WaveSource& operator=(const WaveSource&) = delete;
  ~WaveSource();

  [[nodiscard]] const WaveSourceFormat& format() const { return format_; }
  [[nodiscard]] bool truncated() const { return format_.dataPresent < format_.dataSize; }
  // Why the samples cannot be decoded (with the hint to convert the file with sox), or
  // an empty text when they can.
  [[nodiscard]] const std::string& undecodable() const { return undecodable_; }

  // Reads the next frames, each channel mixed into one sample in [-1, 1] (floats
  // beyond full scale stay as they are). Returns the samples stored, 0 at the end of
  // the data; a partial frame at the end is dropped.
  [[nodiscard]] std::expected<size_t, std::string> ReadMono(std::span<float> out);

  // Back to the first sample, for a second pass.
  [[nodiscard]] std::expected<void, std::string> Rewind();

 private:
  enum class Coding { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32, kAlaw, kMulaw, kNone };

  WaveSource() = default;
  void Close();
  void ChooseDecoder(std::span<const uint8_t> formatRecord);
  void Decode(const uint8_t* bytes, size_t frames, float* out) const;

  int fd_ = -1;
  std::optional<WaveReader> reader_;
  WaveSourceFormat format_;
  Coding coding_ = Coding::kNone;
  std::string undecodable_;
  std::vector<uint8_t> bytes_;
};

}  // namespace audio
