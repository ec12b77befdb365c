// Tone and DTMF synthesis with spandsp's generators.
#include "runtimes/dialogic/src/tone_audio.h"

#include <algorithm>
#include <cstring>

namespace dlgsim {
namespace {

constexpr std::int64_t kDigitUs = 100'000;   // one dialled digit: tone and gap
constexpr std::int64_t kPauseUs = 2'000'000;  // a ',' in a dial string
constexpr int kDtmfOnMs = 50, kDtmfOffMs = 50;

bool IsDialDigit(char c) { return std::strchr("0123456789*#ABCDabcd", c) != nullptr && c != '\0'; }

}  // namespace

ToneStream::ToneStream(const ToneShape& shape) {
  // A continuous tone is one endless "on" period; a cadence repeats on and off.
  const bool cadence = shape.off_ms > 0;
  const int on = cadence ? std::max(shape.on_ms, 1) : 1'000'000;
  descriptor_.reset(tone_gen_descriptor_init(nullptr, static_cast<int>(shape.f1), shape.level1,
                                             static_cast<int>(shape.f2), shape.f2 != 0 ? shape.level2 : 0, on,
                                             cadence ? shape.off_ms : 0, 0, 0, 1));
  gen_.reset(tone_gen_init(nullptr, descriptor_.get()));
}

void ToneStream::Read(std::vector<std::int16_t>& out, long n) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(std::max(n, 0L)));
  long done = 0;
  while (done < n) {
    const int chunk = static_cast<int>(std::min<long>(n - done, 8000));
    const int got = tone_gen(gen_.get(), out.data() + at + done, chunk);
    // The generator stops at the end of a finite tone: the rest is silence.
    if (got < chunk) std::fill(out.begin() + static_cast<long>(at) + done + got, out.end(), std::int16_t{0});
    if (got <= 0) break;
    done += chunk;
  }
}

void ToneStream::Skip(long n) {
  scratch_.clear();
  while (n > 0) {
    const long chunk = std::min<long>(n, 8000);
    scratch_.clear();
    Read(scratch_, chunk);
    n -= chunk;
  }
}

std::vector<std::int16_t> SynthesizeTone(const ToneShape& shape, long n) {
  std::vector<std::int16_t> out;
  ToneStream(shape).Read(out, n);
  return out;
}

std::int64_t DialTime(const std::string& dial) {
  std::int64_t t = 0;
  for (char c : dial) {
    if (c == ',') t += kPauseUs;
    else if (IsDialDigit(c)) t += kDigitUs;
  }
  return t;
}

std::vector<std::int16_t> SynthesizeDialString(const std::string& dial) {
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(DialTime(dial) / kSampleUs));
  DtmfTx tx(dtmf_tx_init(nullptr));
  for (char c : dial) {
    if (c == ',') {
      out.insert(out.end(), static_cast<std::size_t>(kPauseUs / kSampleUs), std::int16_t{0});
      continue;
    }
    if (!IsDialDigit(c)) continue;
    const std::size_t at = out.size();
    const auto n = static_cast<std::size_t>(kDigitUs / kSampleUs);
    out.resize(at + n, 0);
    // A fresh generator per digit: each digit fills exactly its own 100 ms.
    dtmf_tx_init(tx.get());
    dtmf_tx_set_timing(tx.get(), kDtmfOnMs, kDtmfOffMs);
    dtmf_tx_put(tx.get(), &c, 1);
    dtmf_tx(tx.get(), out.data() + at, static_cast<int>(n));
  }
  return out;
}

}  // namespace dlgsim
