// The line devices' audio: capture files and log, the far end's speech, and the wave
// driver that offers each line's wave-out and wave-in device to the platform.
#include "runtimes/tapi/src/line_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/kernel/root.h"
#include "platform/wave/wav_container.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_driver.h"
#include "runtimes/tapi/src/switch_clock.h"

namespace tapisim {

// Builds <machine root>/farend/tapi<number> and creates any missing directories on every call. The
// error_code overload reports failure instead of throwing, and a folder that already exists is not
// an error. Any error yields an empty string, which Log and NextCapture treat as "skip".
std::string LineAudio::Folder() {
  const auto folder = platform::MachineRoot() / "farend" / ("tapi" + std::to_string(number_));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ec ? std::string() : folder.string();
}

// Each line is opened in append mode and closed at once, so lines from several streams interleave
// whole. If the folder or the file cannot be opened, the line is dropped silently.
void LineAudio::Log(const std::string& text) {
  const std::string folder = Folder();
  if (folder.empty()) return;
  std::lock_guard hold(mutex_);
  if (FILE* f = std::fopen((folder + "/capture.log").c_str(), "a")) {
    // The switch clock's time is divided down to whole milliseconds before the text.
    std::fprintf(f, "%lld %s\n", static_cast<long long>(clock_.Now() / kMillisecond), text.c_str());
    std::fclose(f);
  }
}

std::string LineAudio::NextCapture(std::string& path) {
  const std::string folder = Folder();
  if (folder.empty()) return std::string();
  std::lock_guard hold(mutex_);
  char name[32];
  // The counter rises under the lock, so streams opened at the same time get distinct files:
  // 0001-play.wav, then 0002-play.wav. It rises only once the folder exists.
  std::snprintf(name, sizeof name, "%04d-play.wav", ++captures_);
  path = folder + "/" + name;
  return name;
}

void LineAudio::Speak(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard hold(mutex_);
  speech_.insert(speech_.end(), bytes.begin(), bytes.end());
}

// Takes bytes from the front, in the order they were spoken. With count 160 and 100 bytes queued,
// all 100 are copied and removed, and the last 60 are set to `silence`. With an empty queue the
// whole buffer is silence.
void LineAudio::Listen(std::uint8_t* out, std::size_t count, std::uint8_t silence) {
  std::lock_guard hold(mutex_);
  const std::size_t said = std::min(count, speech_.size());
  std::copy_n(speech_.begin(), said, out);
  speech_.erase(speech_.begin(), speech_.begin() + static_cast<std::ptrdiff_t>(said));
  std::fill(out + said, out + count, silence);
}

// Bytes spoken but not yet taken by a recording.
std::size_t LineAudio::Unheard() {
  std::lock_guard hold(mutex_);
  return speech_.size();
}

namespace {

using platform::MMRESULT;
using platform::WaveDirection;
using platform::WaveSimTime;

constexpr platform::WORD kMuLaw = 7;
constexpr platform::WORD kALaw = 6;
constexpr platform::WORD kOkiAdpcm = 0x17;

// A telephone line carries mono audio at the telephone rates.
bool LineFormat(const platform::WAVEFORMATEX& f) {
  // PCM may be 8 or 16 bits, mu-law and A-law 8 bits, ADPCM 4 bits. All must be mono at 6000 to
  // 11025 samples per second inclusive. A positive nAvgBytesPerSec is required because Duration
  // divides by it. For example, 8000 Hz 16-bit mono PCM passes and 22050 Hz fails.
  const bool tag = (f.wFormatTag == platform::WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16)) ||
                   ((f.wFormatTag == kMuLaw || f.wFormatTag == kALaw) && f.wBitsPerSample == 8) ||
                   (f.wFormatTag == kOkiAdpcm && f.wBitsPerSample == 4);
  return tag && f.nChannels == 1 && f.nSamplesPerSec >= 6000 && f.nSamplesPerSec <= 11025 && f.nAvgBytesPerSec > 0;
}

// The byte a recording is padded with once speech runs out. 8-bit PCM is unsigned and centred at
// 0x80. 16-bit zero bytes make sample 0. 0xFF and 0xD5 are the mu-law and A-law codes for silence.
std::uint8_t Silence(const platform::WAVEFORMATEX& f) {
  switch (f.wFormatTag) {
    case kMuLaw: return 0xFF;
    case kALaw: return 0xD5;
    case platform::WAVE_FORMAT_PCM: return f.wBitsPerSample == 8 ? 0x80 : 0;
    default: return 0;  // ADPCM: no change
  }
}

WaveSimTime Duration(std::size_t bytes, const platform::WAVEFORMATEX& f) {
  // Scaled by 1e6 and truncated. For example, 160 bytes at 8000 bytes per second gives 20000.
  return static_cast<WaveSimTime>(static_cast<double>(bytes) * 1e6 / f.nAvgBytesPerSec);
}

// What the far end hears: the bytes go into a capture file, the stream is paced.
class PlayStream : public platform::WaveDeviceStream {
 public:
  PlayStream(std::shared_ptr<LineAudio> audio, const platform::WAVEFORMATEX& format)
      : audio_(std::move(audio)), format_(format) {
    std::string path;
    // With no folder, name_ stays empty and fd_ stays -1. The stream then still paces audio, but
    // it writes no file and no log line.
    name_ = audio_->NextCapture(path);
    if (name_.empty()) return;
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The data follows the header; its sizes are written again at the end.
    if (fd_ >= 0 && lseek(fd_, platform::wave_internal::kWavHeaderSize, SEEK_SET) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~PlayStream() override {
    if (fd_ >= 0) close(fd_);
  }
  PlayStream(const PlayStream&) = delete;
  PlayStream& operator=(const PlayStream&) = delete;

  std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t> bytes, platform::DWORD,
                                            platform::DWORD) override {
    // Bytes are counted only when the whole write succeeds. The duration is returned either way,
    // so playback stays paced even when capture fails.
    if (fd_ >= 0 && write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
      bytes_ += bytes.size();
    }
    return Duration(bytes.size(), format_);
  }
  std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t>) override {
    return std::unexpected(platform::MMSYSERR_NOTSUPPORTED);
  }
  void Reset(WaveSimTime) override {}
  void VolumeChanged(platform::DWORD, WaveSimTime) override {}
  void RateChanged(platform::DWORD, WaveSimTime) override {}
  // The header goes in first with the final byte count, then the log line. Because fd_ is reset, a
  // second Close logs nothing. A stream destroyed without Close gets neither a header nor a log
  // line.
  void Close(WaveSimTime) override {
    if (fd_ < 0) return;
    WriteHeader();
    close(fd_);
    fd_ = -1;
    audio_->Log("play " + name_ + " " + std::to_string(bytes_));
  }

 private:
  void WriteHeader() {
    const auto header = platform::wave_internal::WavHeader(format_, static_cast<std::uint32_t>(bytes_));
    // pwrite writes at offset 0 without moving the file offset.
    if (pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
      // The capture keeps the sizes it had; its log line tells the count.
    }
  }

  std::shared_ptr<LineAudio> audio_;
  platform::WAVEFORMATEX format_;
  std::string name_;
  int fd_ = -1;
  std::size_t bytes_ = 0;
};

// What the far end says: the bytes it spoke, then silence, paced.
class RecordStream : public platform::WaveDeviceStream {
 public:
  RecordStream(std::shared_ptr<LineAudio> audio, const platform::WAVEFORMATEX& format)
      : audio_(std::move(audio)), format_(format) {}
  std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t>, platform::DWORD,
                                            platform::DWORD) override {
    return std::unexpected(platform::MMSYSERR_NOTSUPPORTED);
  }
  std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t> bytes) override {
    // The whole buffer is filled and its full duration returned, so recording is paced the same
    // whether the far end spoke or not.
    audio_->Listen(bytes.data(), bytes.size(), Silence(format_));
    return Duration(bytes.size(), format_);
  }
  void Reset(WaveSimTime) override {}
  void VolumeChanged(platform::DWORD, WaveSimTime) override {}
  void RateChanged(platform::DWORD, WaveSimTime) override {}
  // Speech not taken stays queued for the next recording on the line.
  void Close(WaveSimTime) override {}

 private:
  std::shared_ptr<LineAudio> audio_;
  platform::WAVEFORMATEX format_;
};

// Index i means lines_[i] in both directions, so each line appears once among outputs and once
// among inputs.
class LineWaveDriver : public platform::WaveDriver {
 public:
  explicit LineWaveDriver(std::vector<std::shared_ptr<LineAudio>> lines) : lines_(std::move(lines)) {}

  std::vector<platform::WaveDeviceInfo> Devices(WaveDirection direction) const override {
    std::vector<platform::WaveDeviceInfo> devices;
    for (const auto& line : lines_) {
      platform::WaveDeviceInfo info;
      info.name = "TAPI line " + std::to_string(line->number()) + (direction == WaveDirection::kOut ? " out" : " in");
      devices.push_back(info);
    }
    return devices;
  }
  // The direction is ignored; both directions accept the same formats.
  bool Accepts(WaveDirection, std::size_t index, const platform::WAVEFORMATEX& format) const override {
    return index < lines_.size() && LineFormat(format);
  }
  std::expected<std::unique_ptr<platform::WaveDeviceStream>, MMRESULT> Open(WaveDirection direction,
                                                                           std::size_t index,
                                                                           const platform::WAVEFORMATEX& format,
                                                                           WaveSimTime) override {
    // An unknown index is reported before a bad format.
    if (index >= lines_.size()) return std::unexpected(platform::MMSYSERR_BADDEVICEID);
    if (!LineFormat(format)) return std::unexpected(platform::WAVERR_BADFORMAT);
    // Each open makes a new stream, so successive playbacks on one line go to separate capture
    // files.
    if (direction == WaveDirection::kOut) return std::make_unique<PlayStream>(lines_[index], format);
    return std::make_unique<RecordStream>(lines_[index], format);
  }

 private:
  std::vector<std::shared_ptr<LineAudio>> lines_;
};

}  // namespace

WaveNumbers RegisterLineWaveDevices(std::vector<std::shared_ptr<LineAudio>> lines) {
  WaveNumbers numbers;
  // The counts are read before the driver is added. With three wave-out devices already present,
  // first_out is 3.
  numbers.first_out = platform::waveOutGetNumDevs();
  numbers.first_in = platform::waveInGetNumDevs();
  numbers.registration = platform::RegisterWaveDriver(std::make_shared<LineWaveDriver>(std::move(lines)));
  return numbers;
}

void UnregisterLineWaveDevices(int registration) {
  // The -1 that WaveNumbers starts with, which means nothing was registered, is ignored.
  if (registration >= 0) platform::UnregisterWaveDriver(registration);
}

}  // namespace tapisim
