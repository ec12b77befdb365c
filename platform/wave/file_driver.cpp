// The file driver.
#include "platform/wave/file_driver.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/file.h"
#include "platform/wave/converter.h"
#include "platform/wave/format.h"
#include "platform/wave/paced_formats.h"
#include "platform/wave/sim_clock.h"
#include "platform/wave/wav_container.h"

namespace platform::wave_internal {
namespace {

namespace fs = std::filesystem;

// Text for the log and skip lines, for example "tag=1 channels=2 rate=44100 bits=16".
std::string FormatText(const WAVEFORMATEX& f) {
  return "tag=" + std::to_string(f.wFormatTag) + " channels=" + std::to_string(f.nChannels) +
         " rate=" + std::to_string(f.nSamplesPerSec) + " bits=" + std::to_string(f.wBitsPerSample);
}

std::string Hex(DWORD value) {
  char text[16];
  // Used for the volume and rate log lines: 65535 is written as 0xFFFF.
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Compares only tag, channels, rate and bits. When these match, the file's bytes are passed
// through with no converter.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
         a.wBitsPerSample == b.wBitsPerSample;
}

// What the driver's streams share: the folder, its log, the stream numbers and the
// input queue.
class FileFolder {
 public:
  explicit FileFolder(fs::path folder) : folder_(std::move(folder)) {}

  const fs::path& folder() const { return folder_; }

  // Each line opens, appends to and closes wave.log under the mutex, so lines from concurrent
  // streams do not interleave. The folder is created first, with errors ignored, because a log
  // line can come before any file exists. The time is written as now divided by 1000.
  void Log(WaveSimTime now, const std::string& text) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::ofstream log(folder_ / "wave.log", std::ios::app);
    log << now / 1000 << ' ' << text << '\n';
  }

  // The next output stream's number: one past the highest out/NNNN.wav already there.
  unsigned NextNumber() {
    std::lock_guard lock(mutex_);
    // Zero means out/ has not been scanned yet. The scan happens once, at the first output open,
    // and later numbers count up from memory. With out/0003.wav and out/0010.wav present, the
    // first number is 11.
    if (next_number_ == 0) {
      next_number_ = 1;
      std::error_code ec;
      // The error code turns a missing out/ folder into an empty listing, so numbering starts at
      // 1.
      for (const auto& entry : fs::directory_iterator(folder_ / "out", ec)) {
        const std::string stem = entry.path().stem().string();
        // Only names of exactly four digits with a .wav extension count; other files in out/ do
        // not move the numbering.
        if (entry.path().extension() == ".wav" && stem.size() == 4 &&
            std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          next_number_ = std::max(next_number_, static_cast<unsigned>(std::stoul(stem)) + 1);
        }
      }
    }
    return next_number_++;
  }

  // Input streams are numbered on their own, for the log.
  unsigned NextInputNumber() {
    std::lock_guard lock(mutex_);
    // The first input stream is number 1.
    return ++input_number_;
  }

  // Takes the first file of in/ by name, moving it to in/used/.
  std::optional<fs::path> TakeInput() {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    std::vector<fs::path> queued;
    // A missing in/ folder gives an empty queue. Entries that are not regular files are skipped.
    for (const auto& entry : fs::directory_iterator(folder_ / "in", ec)) {
      if (entry.is_regular_file(ec)) queued.push_back(entry.path());
    }
    if (queued.empty()) return std::nullopt;
    // Every path shares the in/ prefix, so the sort orders by file name: 01.wav comes before
    // 02.wav.
    std::sort(queued.begin(), queued.end());
    fs::create_directories(folder_ / "in" / "used", ec);
    const fs::path taken = folder_ / "in" / "used" / queued.front().filename();
    // If the rename fails, the file stays in in/ and nullopt is returned, which ends the caller's
    // loop as if the queue were empty.
    fs::rename(queued.front(), taken, ec);
    if (ec) return std::nullopt;
    return taken;
  }

 private:
  fs::path folder_;
  std::mutex mutex_;
  unsigned next_number_ = 0;
  unsigned input_number_ = 0;
};

class FileOutStream final : public WaveDeviceStream {
 public:
  FileOutStream(std::shared_ptr<FileFolder> folder, std::string name, File file, const WAVEFORMATEX& format)
      : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)), format_(format) {}

  // The volume argument is ignored, so samples are written unchanged. An empty buffer writes
  // nothing but still returns the hold time HeldFor gives for its size at the given rate.
  std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t> bytes, DWORD, DWORD rate) override {
    if (!bytes.empty()) {
      if (MMRESULT rc = Append(bytes); rc != MMSYSERR_NOERROR) return std::unexpected(rc);
    }
    return HeldFor(format_, bytes.size(), rate);
  }
  std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t>) override {
    return std::unexpected(MMSYSERR_NOTSUPPORTED);
  }
  void Reset(WaveSimTime now) override { folder_->Log(now, "reset " + name_); }
  void VolumeChanged(DWORD volume, WaveSimTime now) override { folder_->Log(now, "volume " + name_ + ' ' + Hex(volume)); }
  void RateChanged(DWORD rate, WaveSimTime now) override { folder_->Log(now, "rate " + name_ + ' ' + Hex(rate)); }
  void Close(WaveSimTime now) override {
    // A failed close is reported, and the stream's byte count is still logged.
    if (DWORD rc = file_.close(); rc != 0) Failed("close", rc);
    folder_->Log(now, "close " + name_ + " bytes=" + std::to_string(written_));
  }

 private:
  // Appends the bytes, then rewrites the two sizes so the file is whole after
  // every buffer (the data first: a reader never sees a size the file lacks).
  // Two positioned writes and nothing else: the device's thread waits on them.
  MMRESULT Append(std::span<const std::uint8_t> bytes) {
    // Data is written at the header size plus the bytes already written, so nothing depends on the
    // file position. A short write with no error number is reported as disk full; a negative n
    // carries the negated error.
    const long n = file_.WriteAt(static_cast<std::int64_t>(kWavHeaderSize + written_), bytes.data(), bytes.size());
    if (n != static_cast<long>(bytes.size())) return Failed("write", n < 0 ? static_cast<DWORD>(-n) : ERROR_DISK_FULL);
    // written_ is 32-bit, the width of the WAV header's size fields.
    written_ += static_cast<std::uint32_t>(bytes.size());
    const auto header = WavHeader(format_, written_);
    // Both sizes in one write: the RIFF size at 4 up to the data size at 40.
    constexpr std::size_t kSizesAt = 4;
    constexpr long kSizesSpan = kWavHeaderSize - kSizesAt;
    // The span runs from offset 4 to the header's end, so the format bytes lying between the two
    // sizes are rewritten with their same values.
    if (file_.WriteAt(kSizesAt, header.data() + kSizesAt, kSizesSpan) != kSizesSpan) {
      return Failed("write", ERROR_WRITE_FAULT);
    }
    return MMSYSERR_NOERROR;
  }

  // Takes the clock's current time, because the callers have none at hand. An error of 0 adds no
  // message text. The result is always MMSYSERR_ERROR, so callers return it directly.
  MMRESULT Failed(const char* what, DWORD error) {
    std::string text;
    if (error != 0) FormatMessage(error, text);
    const std::string line = "error " + name_ + ' ' + what + ' ' + text;
    folder_->Log(SimClock::Get().Now(), line);
    OutputDebugString("wave file driver: " + line);
    return MMSYSERR_ERROR;
  }

  std::shared_ptr<FileFolder> folder_;
  std::string name_;
  File file_;
  WAVEFORMATEX format_;
  // Bytes of sample data written so far, not counting the header.
  std::uint32_t written_ = 0;
};

class FileInStream final : public WaveDeviceStream {
 public:
  FileInStream(std::shared_ptr<FileFolder> folder, std::string name, const WAVEFORMATEX& format)
      : folder_(std::move(folder)), name_(std::move(name)), format_(format) {}

  std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t>, DWORD, DWORD) override {
    return std::unexpected(MMSYSERR_NOTSUPPORTED);
  }
  std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t> bytes) override {
    std::size_t filled = 0;
    // Copies from pending_, refilling from the queued files as needed. When the queue is used up,
    // the loop ends early.
    while (filled < bytes.size()) {
      if (pending_.empty() && !Refill()) break;
      const std::size_t n = std::min(pending_.size(), bytes.size() - filled);
      std::copy_n(pending_.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(filled));
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
      filled += n;
    }
    // The rest of the buffer becomes silence: 0x80 for 8-bit unsigned PCM, 0 for everything else.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(filled), bytes.end(),
              format_.wBitsPerSample == 8 ? 0x80 : 0x00);
    // The whole buffer counts, silence included, and the hold time covers the full buffer, so
    // capture keeps the same pace after the input runs out.
    captured_ += bytes.size();
    return HeldFor(format_, bytes.size(), 0x10000);
  }
  void Reset(WaveSimTime now) override { folder_->Log(now, "reset " + name_); }
  void VolumeChanged(DWORD, WaveSimTime) override {}
  void RateChanged(DWORD, WaveSimTime) override {}
  void Close(WaveSimTime now) override { folder_->Log(now, "close " + name_ + " bytes=" + std::to_string(captured_)); }

 private:
  // Puts the next bytes of the queued input in pending_; false when the queue is
  // used up.
  bool Refill() {
    while (true) {
      // Reads at most 4096 bytes at a time. remaining_ keeps reads inside the data chunk, so
      // chunks after it are never taken as samples.
      if (source_.is_open() && remaining_ > 0) {
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, 4096)));
        source_.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        raw.resize(static_cast<std::size_t>(source_.gcount()));
        // A read that returns nothing, as when the file is shorter than its data size, ends this
        // file instead of looping forever.
        remaining_ = raw.empty() ? 0 : remaining_ - raw.size();
        if (converter_ != nullptr) {
          converter_->Convert(raw, pending_);
        } else {
          pending_.insert(pending_.end(), raw.begin(), raw.end());
        }
        // A converter can return no bytes for a chunk (half a sample, or a resampler waiting for
        // its next frame), so reading goes on rather than reporting the end.
        if (!pending_.empty()) return true;
        continue;
      }
      // Reached when no file is open or the current one is used up; the next queued file is tried.
      source_.close();
      if (!OpenNext()) return false;
    }
  }

  bool OpenNext() {
    // Each taken file has already moved to in/used, so a skipped file is not tried again.
    while (auto path = folder_->TakeInput()) {
      const std::string shown = "in/" + path->filename().string();
      auto layout = ReadWavLayout(*path);
      if (!layout) {
        folder_->Log(SimClock::Get().Now(), "skip " + shown + " (not a WAVE file)");
        continue;
      }
      const WAVEFORMATEX& f = layout->format;
      // Conversion needs the stream's channel count and a source the converter can decode:
      // well-formed PCM or a codec format.
      const bool convertible = f.nChannels == format_.nChannels && (IsWellFormedPcm(f) || IsCodecFormat(f));
      if (!SameFormat(f, format_) && !convertible) {
        folder_->Log(SimClock::Get().Now(), "skip " + shown + " (cannot convert " + FormatText(f) + ")");
        continue;
      }
      source_.open(*path, std::ios::binary);
      source_.seekg(static_cast<std::streamoff>(layout->offset));
      remaining_ = layout->size;
      // Each file gets its own converter, so no decoder, resampler or half-sample state carries
      // over from the previous file.
      converter_ = SameFormat(f, format_) ? nullptr : std::make_unique<FormatConverter>(f, format_);
      folder_->Log(SimClock::Get().Now(), "input " + shown + ' ' + FormatText(f));
      return true;
    }
    return false;
  }

  std::shared_ptr<FileFolder> folder_;
  std::string name_;
  WAVEFORMATEX format_;
  std::ifstream source_;
  std::uint64_t remaining_ = 0;
  std::unique_ptr<FormatConverter> converter_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t captured_ = 0;
};

class FileDriver final : public WaveDriver {
 public:
  // The driver and every stream it opens share one FileFolder, so numbering and log writes all go
  // through one mutex.
  explicit FileDriver(fs::path folder) : folder_(std::make_shared<FileFolder>(std::move(folder))) {}

  std::vector<WaveDeviceInfo> Devices(WaveDirection direction) const override {
    if (direction == WaveDirection::kOut) {
      // One device per direction. The output advertises volume, per-channel volume and
      // playback-rate control, which its stream only logs.
      return {{"File Wave Out", 2, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_PLAYBACKRATE}};
    }
    return {{"File Wave In", 2, 0}};
  }
  bool Accepts(WaveDirection, std::size_t, const WAVEFORMATEX& format) const override {
    // Decided by the paced-device rule alone, whatever the direction or device index.
    return PacedDeviceAccepts(format);
  }
  std::expected<std::unique_ptr<WaveDeviceStream>, MMRESULT> Open(WaveDirection direction, std::size_t,
                                                                  const WAVEFORMATEX& format,
                                                                  WaveSimTime now) override {
    char number[8];
    if (direction == WaveDirection::kIn) {
      // Numbers are taken modulo 10000 to fit four digits: input 10001 is named in:0001.
      std::snprintf(number, sizeof number, "%04u", folder_->NextInputNumber() % 10000);
      std::string name = std::string("in:") + number;
      folder_->Log(now, "open " + name + ' ' + FormatText(format));
      return std::make_unique<FileInStream>(folder_, name, format);
    }
    std::snprintf(number, sizeof number, "%04u", folder_->NextNumber() % 10000);
    std::string name = std::string("out/") + number + ".wav";
    std::error_code ec;
    fs::create_directories(folder_->folder() / "out", ec);
    // CREATE_ALWAYS truncates a file already holding that number. FILE_SHARE_READ lets others read
    // the file while it grows.
    auto file = File::Open(folder_->folder() / name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (!file) {
      std::string text;
      FormatMessage(file.error(), text);
      folder_->Log(now, "error " + name + " create " + text);
      OutputDebugString("wave file driver: cannot create " + (folder_->folder() / name).string() + ": " + text);
      return std::unexpected(MMSYSERR_ERROR);
    }
    // The header records a data size of 0, so an output closed before its first buffer is still a
    // complete, empty WAV file.
    const auto header = WavHeader(format, 0);
    if (file->Write(header.data(), header.size()) != static_cast<long>(header.size())) {
      folder_->Log(now, "error " + name + " write header");
      return std::unexpected(MMSYSERR_ERROR);
    }
    folder_->Log(now, "open " + name + ' ' + FormatText(format));
    return std::make_unique<FileOutStream>(folder_, name, std::move(*file), format);
  }

 private:
  std::shared_ptr<FileFolder> folder_;
};

}  // namespace

std::shared_ptr<WaveDriver> MakeFileDriver(const fs::path& folder) { return std::make_shared<FileDriver>(folder); }

}  // namespace platform::wave_internal
