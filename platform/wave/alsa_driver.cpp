// The ALSA driver.
#include "platform/wave/alsa_driver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "platform/wave/alsa_library.h"
#include "platform/wave/converter.h"
#include "platform/wave/format.h"

namespace platform::wave_internal {
namespace {

// Requested device latency: short enough that a reset is heard at once.
constexpr unsigned kLatencyUs = 100'000;

// Set while a probe asks whether a pcm opens: its complaints are the expected "no"
// (a machine without a sound card) and would only alarm the user.
thread_local bool t_probing = false;

// Installed as ALSA's error handler. It joins the library's message and the error text into one
// debug line, and vsnprintf and snprintf cut any text longer than the buffers. The flag is per
// thread, so only the probing thread is silenced.
void RouteAlsaErrors(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  if (t_probing) return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  char line_text[768];
  std::snprintf(line_text, sizeof line_text, "ALSA %s:%d (%s) %s%s%s", file, line, function, text,
                err != 0 ? ": " : "", err != 0 ? Alsa()->strerror(err) : "");
  OutputDebugString(line_text);
}

// std::call_once installs the handler once per process, whether a driver or a probe gets here
// first; later calls change nothing.
void InstallErrorRoute(const AlsaLibrary& alsa) {
  static std::once_flag once;
  std::call_once(once, [&] { alsa.lib_error_set_handler(RouteAlsaErrors); });
}

void Report(const std::string& pcm, const char* what, int err) {
  OutputDebugString("wave ALSA driver: " + pcm + ": " + what + ": " + Alsa()->strerror(err));
}

// An open pcm, closed with its owner.
class Pcm {
 public:
  explicit Pcm(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~Pcm() {
    if (pcm_ != nullptr) Alsa()->pcm_close(pcm_);
  }
  // Moving leaves the source null, so only the final owner closes the handle.
  Pcm(Pcm&& other) noexcept : pcm_(std::exchange(other.pcm_, nullptr)) {}
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;
  Pcm& operator=(Pcm&&) = delete;
  snd_pcm_t* get() const { return pcm_; }

 private:
  snd_pcm_t* pcm_;
};

// Scales the samples by the volume's channel levels (0-0xFFFF each).
void ApplyVolume(std::vector<std::int16_t>& samples, int channels, DWORD volume) {
  // The low word is the left level and the high word the right; interleaved stereo puts right
  // samples at odd indexes. For example, with volume 0x8000FFFF, a right sample of 1000 becomes
  // 1000*0x8000/0xFFFF = 500. Mono scales every sample by the low word. The 64-bit product cannot
  // overflow: 32767*65535 fits easily.
  const std::int64_t left = volume & 0xFFFF;
  const std::int64_t right = channels == 2 ? (volume >> 16) : left;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::int64_t level = (channels == 2 && (i & 1) != 0) ? right : left;
    samples[i] = static_cast<std::int16_t>(samples[i] * level / 0xFFFF);
  }
}

class AlsaStream final : public WaveDeviceStream {
 public:
  AlsaStream(std::string name, Pcm pcm, const WAVEFORMATEX& format)
      : name_(std::move(name)), pcm_(std::move(pcm)), format_(format) {}

  std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t> bytes, DWORD volume, DWORD rate) override {
    // Cleared at the start of each play, so Close() drains unless a Reset() came after this play
    // began.
    reset_ = false;
    std::vector<std::uint8_t> adjusted;
    // Samples are converted only when a level is below full or the rate is not 1.0 (0x10000). A
    // mono stream ignores the high word.
    if ((volume & 0xFFFF) != 0xFFFF || (format_.nChannels == 2 && (volume >> 16) != 0xFFFF) || rate != 0x10000) {
      adjusted = Adjust(bytes, volume, rate);
      bytes = adjusted;
    }
    const std::size_t frame = format_.nBlockAlign;
    std::size_t done = 0;
    // Only whole frames are written, and a tail shorter than one frame is not sent. A short write
    // advances by the frames ALSA took, and the loop then writes the rest.
    while (done + frame <= bytes.size()) {
      const snd_pcm_sframes_t n =
          Alsa()->pcm_writei(pcm_.get(), bytes.data() + done, static_cast<snd_pcm_uframes_t>((bytes.size() - done) / frame));
      if (n < 0) {
        // With silent set to 1, pcm_recover quietly handles states such as an underrun and the
        // same frames are tried again. If it cannot recover, the error is reported and the play
        // fails.
        if (Alsa()->pcm_recover(pcm_.get(), static_cast<int>(n), 1) == 0) continue;
        Report(name_, "write", static_cast<int>(n));
        return std::unexpected(MMSYSERR_ERROR);
      }
      done += static_cast<std::size_t>(n) * frame;
    }
    return 0;
  }

  std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t> bytes) override {
    // The buffer is filled with silence first (0x80 for unsigned 8-bit, 0 for signed 16-bit), so
    // bytes that no whole frame covers hold silence rather than old data.
    std::fill(bytes.begin(), bytes.end(), format_.wBitsPerSample == 8 ? 0x80 : 0x00);
    const std::size_t frame = format_.nBlockAlign;
    std::size_t done = 0;
    while (done + frame <= bytes.size()) {
      const snd_pcm_sframes_t n =
          Alsa()->pcm_readi(pcm_.get(), bytes.data() + done, static_cast<snd_pcm_uframes_t>((bytes.size() - done) / frame));
      if (n < 0) {
        if (Alsa()->pcm_recover(pcm_.get(), static_cast<int>(n), 1) == 0) continue;
        Report(name_, "read", static_cast<int>(n));
        return std::unexpected(MMSYSERR_ERROR);
      }
      done += static_cast<std::size_t>(n) * frame;
    }
    return 0;
  }

  // A reset only marks the stream; Close() then closes without draining.
  void Reset(WaveSimTime) override { reset_ = true; }
  // Each Play() applies the volume and rate it is given, so changes need no action here.
  void VolumeChanged(DWORD, WaveSimTime) override {}
  void RateChanged(DWORD, WaveSimTime) override {}
  void Close(WaveSimTime) override {
    // What a finished play left in the device is heard out; a reset play is cut.
    if (!reset_ && Alsa()->pcm_stream(pcm_.get()) == SND_PCM_STREAM_PLAYBACK) Alsa()->pcm_drain(pcm_.get());
  }

 private:
  // Converts to 16-bit at the same rate and channel count, scales the samples, stretches them when
  // the rate differs, then converts back to the device format. The bytes are read and written
  // little-endian.
  std::vector<std::uint8_t> Adjust(std::span<const std::uint8_t> bytes, DWORD volume, DWORD rate) {
    const WAVEFORMATEX pcm16 = PcmFormat(format_.nSamplesPerSec, format_.nChannels, 16);
    std::vector<std::uint8_t> wide;
    FormatConverter(format_, pcm16).Convert(bytes, wide);
    std::vector<std::int16_t> samples(wide.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int16_t>(wide[2 * i] | (wide[2 * i + 1] << 8));
    }
    ApplyVolume(samples, format_.nChannels, volume);
    // A rate of 0 counts as unchanged. The Resampler is kept across plays while the rate stays the
    // same, and is built anew when the rate changes.
    if (rate != 0x10000 && rate != 0) {
      // Played faster or slower: the samples are stretched to the new duration.
      if (!speed_ || speed_rate_ != rate) {
        speed_ = std::make_unique<Resampler>(rate, 0x10000, format_.nChannels);
        speed_rate_ = rate;
      }
      std::vector<std::int16_t> stretched;
      speed_->Process(samples, stretched);
      samples.swap(stretched);
    }
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> narrow;
    for (std::int16_t s : samples) {
      narrow.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
      narrow.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    FormatConverter(pcm16, format_).Convert(narrow, out);
    return out;
  }

  std::string name_;
  Pcm pcm_;
  WAVEFORMATEX format_;
  std::atomic<bool> reset_{false};
  std::unique_ptr<Resampler> speed_;
  DWORD speed_rate_ = 0;
};

class AlsaDriver final : public WaveDriver {
 public:
  // alsa is null when the library did not load: Devices() still lists the device, but Open()
  // returns MMSYSERR_NODRIVER.
  AlsaDriver(std::string pcm, const AlsaLibrary* alsa) : pcm_(std::move(pcm)), alsa_(alsa) {
    if (alsa_ != nullptr) InstallErrorRoute(*alsa_);
  }

  // One two-channel device per direction, named after the pcm. Only output claims volume,
  // left-right volume and playback rate, which Play() carries out through Adjust().
  std::vector<WaveDeviceInfo> Devices(WaveDirection direction) const override {
    const std::string name = "ALSA " + pcm_;
    if (direction == WaveDirection::kOut) {
      return {{name, 2, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_PLAYBACKRATE}};
    }
    return {{name, 2, 0}};
  }
  // ALSA's plug layers convert what a card lacks; a pcm that refuses shows at open.
  bool Accepts(WaveDirection, std::size_t, const WAVEFORMATEX& format) const override {
    return IsWellFormedPcm(format);
  }
  std::expected<std::unique_ptr<WaveDeviceStream>, MMRESULT> Open(WaveDirection direction, std::size_t,
                                                                  const WAVEFORMATEX& format, WaveSimTime) override {
    if (alsa_ == nullptr) return std::unexpected(MMSYSERR_NODRIVER);
    snd_pcm_t* raw = nullptr;
    const auto stream = direction == WaveDirection::kOut ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    if (int err = alsa_->pcm_open(&raw, pcm_.c_str(), stream, 0); err < 0) {
      Report(pcm_, "open", err);
      // A busy device (-EBUSY) maps to MMSYSERR_ALLOCATED, so callers can tell it apart from a
      // missing one.
      return std::unexpected(err == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER);
    }
    Pcm pcm(raw);
    // Any width other than 8 bits is opened as signed 16-bit little-endian.
    const auto sample = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // The argument 1 lets ALSA resample to what the card supports. On failure, the Pcm object
    // closes the handle as it goes out of scope.
    if (int err = alsa_->pcm_set_params(raw, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                                        format.nSamplesPerSec, 1, kLatencyUs);
        err < 0) {
      Report(pcm_, "set parameters", err);
      return std::unexpected(WAVERR_BADFORMAT);
    }
    // The stream takes ownership of the handle and closes it when it is destroyed.
    return std::make_unique<AlsaStream>(pcm_, std::move(pcm), format);
  }

 private:
  std::string pcm_;
  const AlsaLibrary* alsa_;
};

}  // namespace

std::shared_ptr<WaveDriver> MakeAlsaDriver(std::string pcm) {
  return std::make_shared<AlsaDriver>(std::move(pcm), Alsa());
}

bool AlsaPcmOpens(const std::string& pcm) {
  const AlsaLibrary* alsa = Alsa();
  if (alsa == nullptr) return false;
  InstallErrorRoute(*alsa);
  snd_pcm_t* raw = nullptr;
  t_probing = true;
  // A non-blocking open returns at once for a busy device instead of waiting. The flag is set only
  // around the open, so its complaints are swallowed, and a pcm that opens is closed straight
  // away.
  const bool opens = alsa->pcm_open(&raw, pcm.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0;
  t_probing = false;
  if (opens) alsa->pcm_close(raw);
  return opens;
}

}  // namespace platform::wave_internal
