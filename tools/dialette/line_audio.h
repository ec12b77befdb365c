// The application's side of the audio, seen through its file back end.
//
// An application whose sound card is the file driver writes each stream it plays
// to <folder>/out/NNNN.wav and logs "open" and "close" of it in <folder>/wave.log,
// and reads what the caller says from the WAVE files queued in <folder>/in/. The
// watch follows the log (from where it stood when the simulator started): the model
// learns what plays and for how long, and each finished stream is handed on to be
// heard. Speaking queues a WAVE image in in/: written under a temporary name
// outside in/ and renamed into place, so the application never takes half a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/wave/wave.h"
#include "tools/dialette/model.h"
#include "tools/dialette/wave_data.h"

namespace dialette {

class LineAudio {
 public:
  using Finished = std::function<void(WaveData stream)>;
  LineAudio(std::filesystem::path folder, Model& model, Finished finished);

  // Reads what the log gained since the last call.
  void Poll();
  // Queues a WAVE image for the application's input; an error message on failure.
  [[nodiscard]] std::expected<void, std::string> Queue(const std::vector<std::uint8_t>& image);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  void HandleLine(const std::string& line);

  std::filesystem::path folder_;
  Model& model_;
  Finished finished_;
  std::uintmax_t log_offset_ = 0;
  std::string partial_;  // a log line not yet ended
  std::optional<platform::WAVEFORMATEX> playing_format_;
  unsigned spoken_ = 0;
};

}  // namespace dialette
