// Captures of a play: each line hearing the playing voice channel gets a WAVE file in
// the format played holding exactly the bytes that reached it, and a line in its
// capture log when the play ends or the line stops hearing it. A recording voice
// channel hearing the play gets the same bytes, each at its time.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/wavefile.h"

namespace dlgsim {

namespace {

const char* FormatName(const Format& f) {
  switch (f.wave_tag) {
    case 0x17: return f.rate == 8000 ? "adpcm8k" : "adpcm6k";
    case 6: return f.rate == 8000 ? "alaw8k" : "alaw6k";
    case 7: return f.rate == 8000 ? "mulaw8k" : "mulaw6k";
    default: return "pcm";
  }
}

PlayCapture Open(Line* line, const Format& fmt) {
  PlayCapture c;
  c.line = line;
  const std::string dir = CaptureDir(line);
  if (dir.empty()) return c;
  char name[32];
  std::snprintf(name, sizeof name, "%04d-play.wav", ++line->captures);
  c.name = name;
  c.fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (c.fd >= 0) {
    auto header = WaveHeader(fmt.wave_tag, fmt.rate, fmt.bits, 0);
    if (write(c.fd, header.data(), header.size()) < 0) {
      close(c.fd);
      c.fd = -1;
    }
  }
  return c;
}

// Writes the final header and logs what the line heard.
void End(PlayCapture& c, const Format& fmt) {
  if (c.fd < 0) return;
  auto header = WaveHeader(fmt.wave_tag, fmt.rate, fmt.bits, static_cast<std::uint32_t>(c.bytes));
  if (pwrite(c.fd, header.data(), header.size(), 0) < 0) {
    // The capture stays with a zero data size; the log line still tells the count.
  }
  close(c.fd);
  c.fd = -1;
  CaptureLog(c.line, "play " + c.name + " " + FormatName(fmt) + " " + std::to_string(c.bytes));
}

}  // namespace

PlayCapture::~PlayCapture() {
  if (fd >= 0) close(fd);
}

void OpenPlayCaptures(Voice* v) {
  if (!Runtime::Get().capture) return;
  Op& op = *v->op;
  for (Line* line : LinesHearing(v->tx_slot)) op.captures.push_back(Open(line, op.fmt));
}

void SyncPlayCaptures(Voice* v) {
  if (!Runtime::Get().capture) return;
  Op& op = *v->op;
  const std::vector<Line*> hearing = LinesHearing(v->tx_slot);
  for (PlayCapture& c : op.captures)
    if (std::find(hearing.begin(), hearing.end(), c.line) == hearing.end()) End(c, op.fmt);
  std::erase_if(op.captures, [](const PlayCapture& c) { return c.fd < 0; });
  for (Line* line : hearing) {
    const bool has = std::any_of(op.captures.begin(), op.captures.end(),
                                 [line](const PlayCapture& c) { return c.line == line; });
    if (!has) op.captures.push_back(Open(line, op.fmt));
  }
}

void ClosePlayCaptures(Voice* v) {
  Op& op = *v->op;
  for (PlayCapture& c : op.captures) End(c, op.fmt);
  op.captures.clear();
}

void WritePlayCaptures(Op& op, const std::uint8_t* data, long n) {
  if (n <= 0) return;
  for (PlayCapture& c : op.captures) {
    if (c.fd < 0) continue;
    if (write(c.fd, data, static_cast<std::size_t>(n)) < 0) {
      close(c.fd);
      c.fd = -1;
      continue;
    }
    // The moment the caller first hears the play: for a play fed by the program's
    // read function, when its first data arrived.
    if (c.bytes == 0) {
      c.line->first_audio_ms = Runtime::Get().Now() / 1000;
      CaptureLog(c.line, "audio " + c.name);
    }
    c.bytes += n;
  }
}

void PassPlayToVoices(Voice* player, SimTime begin, const std::uint8_t* data, long n) {
  if (n <= 0) return;
  for (Voice* v : VoicesHearing(player->tx_slot)) {
    if (v == player || !v->op || !v->op->record || !v->op->mix_slots.empty()) continue;
    v->op->heard_plays.push_back({begin, player->op->rate, std::vector<std::uint8_t>(data, data + n)});
  }
}

void FillFromPlays(Op& op, long from, long n, std::uint8_t* out) {
  const double us_per_byte = 1e6 / op.rate;
  const double end_t = static_cast<double>(op.start) + static_cast<double>(from + n) * us_per_byte;
  for (const HeardSlice& s : op.heard_plays) {
    const double s_end = static_cast<double>(s.begin) + static_cast<double>(s.bytes.size()) * 1e6 / s.rate;
    // The recording positions the slice overlaps, with a byte of margin either side.
    const long first = std::max(from, static_cast<long>(std::floor((static_cast<double>(s.begin - op.start)) / us_per_byte)) - 1);
    const long last = std::min(from + n, static_cast<long>(std::ceil((s_end - static_cast<double>(op.start)) / us_per_byte)) + 1);
    for (long i = first; i < last; ++i) {
      const double t = static_cast<double>(op.start) + static_cast<double>(i) * us_per_byte;
      const double k = (t - static_cast<double>(s.begin)) * s.rate / 1e6;
      if (k < -1e-6) continue;
      const auto index = static_cast<std::size_t>(k + 1e-6);
      if (index < s.bytes.size()) out[i - from] = s.bytes[index];
    }
  }
  // Slices wholly before the next position are done with.
  while (!op.heard_plays.empty()) {
    const HeardSlice& s = op.heard_plays.front();
    if (static_cast<double>(s.begin) + static_cast<double>(s.bytes.size()) * 1e6 / s.rate > end_t) break;
    op.heard_plays.pop_front();
  }
}

}  // namespace dlgsim
