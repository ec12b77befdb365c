// The audio of a line device as its far end sees it: the wave-out device whose
// streams the far end hears (each kept as a WAVE file beside a capture.log line) and
// the wave-in device that takes what the far end speaks.
//
// Captures go to <root>/farend/tapi<N>/ for line device N (1-based): "0001-play.wav"
// and so on, one per output stream, holding exactly the bytes played in the stream's
// format; capture.log gets "<ms> play <file> <bytes>" when the stream closes, and a
// line for the digits and tones the program generates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tapisim {

class SwitchClock;

class LineAudio {
 public:
  LineAudio(int number, const SwitchClock& clock) : number_(number), clock_(clock) {}

  int number() const { return number_; }
  // Appends a line to capture.log, stamped with the switch's time in milliseconds.
  void Log(const std::string& text);
  // A new capture file's name and path ("0001-play.wav"); empty when the folder
  // cannot be made.
  std::string NextCapture(std::string& path);

  // What the far end says, queued until a recording takes it.
  void Speak(const std::vector<std::uint8_t>& bytes);
  // Fills `out` from what the far end said; `silence` for the rest.
  void Listen(std::uint8_t* out, std::size_t count, std::uint8_t silence);
  std::size_t Unheard();

 private:
  std::string Folder();

  const int number_;
  const SwitchClock& clock_;
  std::mutex mutex_;
  int captures_ = 0;
  std::deque<std::uint8_t> speech_;
};

// Adds the line devices' wave devices to the platform's device list; the numbers
// the first of them got (output, input). Unregister with UnregisterLineWaveDevices.
struct WaveNumbers {
  unsigned first_out = 0;
  unsigned first_in = 0;
  int registration = -1;
};
WaveNumbers RegisterLineWaveDevices(std::vector<std::shared_ptr<LineAudio>> lines);
void UnregisterLineWaveDevices(int registration);

}  // namespace tapisim
