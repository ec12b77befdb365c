// The board side of the network interface for tests, and audio helpers.
#include "tests/runtimes/dialogic/sip/board_harness.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace sip_test {

namespace {
// The real-time bound for Wait and WaitHeard.
constexpr auto kPatience = std::chrono::seconds(20);
}

// Sets the value IncomingCall returns; it starts as channel 0, and nullopt makes offered calls
// refused.
void BoardHarness::RingChannel(std::optional<int> channel) {
  std::lock_guard lock(mutex_);
  ring_channel_ = channel;
}

void BoardHarness::SetSignal(std::vector<std::int16_t> signal) {
  std::lock_guard lock(mutex_);
  signal_ = std::move(signal);
}

// Every sink callback goes through here. notify_all wakes both Wait and WaitHeard, and each
// re-checks its own condition.
void BoardHarness::Add(BoardEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

// Takes the first queued event of that kind and leaves the others queued in order. The result of
// wait_for is ignored, so on timeout found stays default, with an empty kind and call 0.
BoardEvent BoardHarness::Wait(const std::string& kind) {
  std::unique_lock lock(mutex_);
  BoardEvent found;
  changed_.wait_for(lock, kPatience, [&] {
    for (auto at = events_.begin(); at != events_.end(); ++at) {
      if (at->kind == kind) {
        found = *at;
        events_.erase(at);
        return true;
      }
    }
    return false;
  });
  return found;
}

// std::erase_if keeps the non-matching events and hands back the matching ones in arrival order.
std::vector<BoardEvent> BoardHarness::TakeAll(const std::string& kind) {
  std::lock_guard lock(mutex_);
  std::vector<BoardEvent> taken;
  std::erase_if(events_, [&](const BoardEvent& event) {
    if (event.kind != kind) return false;
    taken.push_back(event);
    return true;
  });
  return taken;
}

// Uses find rather than operator[], so asking about an unknown call returns an empty copy without
// adding an entry.
std::vector<std::int16_t> BoardHarness::Heard(std::uint32_t call) const {
  std::lock_guard lock(mutex_);
  auto at = heard_.find(call);
  return at == heard_.end() ? std::vector<std::int16_t>{} : at->second;
}

// The channel is read under the lock, and the lock is released before Add, which takes the same
// non-recursive mutex. The incoming event is queued even when the channel is nullopt.
std::optional<int> BoardHarness::IncomingCall(std::uint32_t call_id, const dlgsim::IpCallIdentity& who) {
  std::optional<int> channel;
  {
    std::lock_guard lock(mutex_);
    channel = ring_channel_;
  }
  Add({"incoming", call_id, who, 0, {}});
  return channel;
}

void BoardHarness::Alerting(std::uint32_t call_id) { Add({"alerting", call_id, {}, 0, {}}); }

// value carries the coder and text carries the peer; Cleared below puts its reason in value.
void BoardHarness::Connected(std::uint32_t call_id, int coder, const std::string& peer) {
  Add({"connected", call_id, {}, coder, peer});
}

void BoardHarness::Cleared(std::uint32_t call_id, int reason) { Add({"cleared", call_id, {}, reason, {}}); }

void BoardHarness::DigitReceived(std::uint32_t call_id, char digit) {
  Add({"digit", call_id, {}, 0, std::string(1, digit)});
}

void BoardHarness::CommandReceived(std::uint32_t call_id, const std::string& text) {
  Add({"command", call_id, {}, 0, text});
}

// operator[] creates an empty entry for a call not yet heard. PushFrame's notify wakes this wait.
bool BoardHarness::WaitHeard(std::uint32_t call, std::size_t samples) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kPatience, [&] { return heard_[call].size() >= samples; });
}

// With no signal set, nothing is sent and false is returned. The per-call cursor in sent_ starts
// at 0 and only grows, with the modulo applied on each read. Example: a 5-sample signal, cursor 3
// and a 4-sample frame send indices 3, 4, 0 and 1, leaving the cursor at 7.
bool BoardHarness::PullFrame(std::uint32_t call_id, std::span<std::int16_t, dlgsim::kIpFrameSamples> frame) {
  std::lock_guard lock(mutex_);
  if (signal_.empty()) return false;
  std::size_t& at = sent_[call_id];
  for (auto& sample : frame) sample = signal_[at++ % signal_.size()];
  return true;
}

void BoardHarness::PushFrame(std::uint32_t call_id, std::span<const std::int16_t, dlgsim::kIpFrameSamples> frame) {
  std::lock_guard lock(mutex_);
  auto& heard = heard_[call_id];
  heard.insert(heard.end(), frame.begin(), frame.end());
  changed_.notify_all();
}

// Slides reference over recorded and scores each lag by cross / sqrt(reference energy * window
// energy). Silent windows are skipped, and since best starts at 0 only positive correlations are
// kept. An empty reference or a shorter recording returns zeros. Example: a copy at half amplitude
// scores 1.0 with a level of about -6.02 dB.
Match BestMatch(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& recorded) {
  Match best;
  if (reference.empty() || recorded.size() < reference.size()) return best;
  double reference_energy = 0;
  for (auto s : reference) reference_energy += double(s) * s;
  for (std::size_t lag = 0; lag + reference.size() <= recorded.size(); ++lag) {
    double cross = 0, energy = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
      cross += double(reference[i]) * recorded[lag + i];
      energy += double(recorded[lag + i]) * recorded[lag + i];
    }
    if (energy <= 0) continue;
    double correlation = cross / std::sqrt(reference_energy * energy);
    if (correlation > best.correlation) {
      best.correlation = correlation;
      best.level_db = 10 * std::log10(energy / reference_energy);
    }
  }
  return best;
}

// Writes a 44-byte header (PCM format 1, one channel, byte rate rate*2, block align 2, 16 bits)
// followed by the samples. Example: 8000 samples give 16000 data bytes and a RIFF size of 16036.
void WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate) {
  auto put32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate * 2));
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// Skips the 12-byte RIFF header and walks (id, size) chunks, padding odd sizes to even, until
// "data" is found. A missing file or a missing data chunk gives an empty result. A trailing odd
// byte is dropped.
std::vector<std::int16_t> ReadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> all((std::istreambuf_iterator<char>(in)), {});
  // Walk the chunks to "data".
  std::size_t at = 12;
  while (at + 8 <= all.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, &all[at + 4], 4);
    if (std::memcmp(&all[at], "data", 4) == 0) {
      // A file still being written may give its data chunk a size of 0.
      std::size_t left = all.size() - at - 8;
      std::size_t bytes = size == 0 ? left : std::min<std::size_t>(size, left);
      std::vector<std::int16_t> samples(bytes / 2);
      std::memcpy(samples.data(), &all[at + 8], samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// Every 400 samples a seeded pseudo-random step picks a new frequency from 300 to 3299 Hz. The
// phase carries on across each change, so the wave never jumps. The amplitude is 8000, and the
// same seed always gives the same signal.
std::vector<std::int16_t> TestSignal(std::size_t samples, unsigned seed) {
  std::vector<std::int16_t> signal(samples);
  double phase = 0;
  unsigned state = seed;
  double frequency = 500;
  for (std::size_t i = 0; i < samples; ++i) {
    if (i % 400 == 0) {
      state = state * 1103515245u + 12345u;
      frequency = 300 + (state >> 16) % 3000;
    }
    phase += 2 * M_PI * frequency / 8000;
    signal[i] = static_cast<std::int16_t>(8000 * std::sin(phase));
  }
  return signal;
}

}  // namespace sip_test
