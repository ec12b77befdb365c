// Time-slot routing of the simulated boards: who hears whom.
#include "runtimes/dialogic/src/bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "runtimes/dialogic/src/wavefile.h"

namespace dlgsim {

namespace {

Runtime& R() { return Runtime::Get(); }

// Every voice channel with an operation that moves data.
std::vector<Voice*> TransferringVoices() {
  std::vector<Voice*> out;
  for (auto& b : R().boards)
    for (auto& c : b->chans)
      if (c->voice && c->voice->op && (c->voice->op->play || c->voice->op->record)) out.push_back(c->voice.get());
  return out;
}

}  // namespace

// Scans every line; a negative slot (-1, listening to nothing) matches nobody and gives an empty
// list.
std::vector<Line*> LinesHearing(int slot) {
  std::vector<Line*> out;
  if (slot < 0) return out;
  for (Line* l : R().lines)
    if (l->listen_slot == slot) out.push_back(l);
  return out;
}

std::vector<Voice*> VoicesHearing(int slot) {
  std::vector<Voice*> out;
  if (slot < 0) return out;
  for (auto& b : R().boards)
    for (auto& c : b->chans)
      if (c->voice && c->voice->listen_slot == slot) out.push_back(c->voice.get());
  return out;
}

// Gives the first line transmitting on the slot, or null for a negative slot or one no line uses.
Line* LineOnSlot(int slot) {
  if (slot < 0) return nullptr;
  for (Line* l : R().lines)
    if (l->tx_slot == slot) return l;
  return nullptr;
}

Voice* VoiceOnSlot(int slot) {
  if (slot < 0) return nullptr;
  for (auto& b : R().boards)
    for (auto& c : b->chans)
      if (c->voice && c->voice->tx_slot == slot) return c->voice.get();
  return nullptr;
}

// Only checks the range 0 to SlotCount() - 1.
bool SlotExists(int slot) { return slot >= 0 && slot < R().SlotCount(); }

void SetListen(Line* line, int slot) {
  // What was played up to now reached the old listeners.
  const std::vector<Voice*> moving = TransferringVoices();
  for (Voice* v : moving) TransferNow(v);
  line->listen_slot = slot;
  for (Voice* v : moving)
    if (v->op && v->op->play) SyncPlayCaptures(v);
}

void SetListen(Voice* voice, int slot) {
  // A recording has what it heard up to now; the new route counts from here.
  if (voice->op && (voice->op->play || voice->op->record)) TransferNow(voice);
  voice->listen_slot = slot;
}

void SpeechHeard(Line* line) {
  // Nothing is written when capture is off or the caller has no speech.
  if (!R().capture || line->speech.empty()) return;
  for (Line* other : LinesHearing(line->tx_slot)) {
    if (other == line) continue;
    const std::string dir = CaptureDir(other);
    if (dir.empty()) continue;
    char name[40];
    std::snprintf(name, sizeof name, "%04d-heard.wav", ++other->captures);
    const int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    // Only 4 and 16 bits are kept; anything else counts as 8. For example, a rate of 8000 bytes/s
    // gives 8000 samples/s at 8 bits and 16000 at 4 bits.
    const int bits = line->speech_bits == 4 || line->speech_bits == 16 ? line->speech_bits : 8;
    const int samples_per_second = line->speech_rate * 8 / bits;
    const auto header = WaveHeader(line->speech_tag, samples_per_second, bits,
                                   static_cast<std::uint32_t>(line->speech.size()));
    // The log line needs both the header and the speech written in full; a short write leaves the
    // file without a log entry.
    const bool written = write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
                         write(fd, line->speech.data(), line->speech.size()) ==
                             static_cast<ssize_t>(line->speech.size());
    close(fd);
    if (written)
      CaptureLog(other, "heard line" + std::to_string(line->number) + " " + name + " " +
                            std::to_string(line->speech.size()));
  }
}

std::string RouteStatus(const Line* line) {
  std::string talker = "none";
  // A line transmitting on the slot is named before a voice channel on it.
  if (const Line* l = LineOnSlot(line->listen_slot)) talker = l->chan->name;
  else if (const Voice* v = VoiceOnSlot(line->listen_slot)) talker = v->chan->name;
  return "heard=" + (line->listen_slot < 0 ? std::string("none") : std::to_string(line->listen_slot)) +
         " from=" + talker;
}

}  // namespace dlgsim
