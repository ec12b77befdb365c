// The file driver (QRVLX_AUDIO=file[:folder], folder default <machine root>/wave):
// one output device that writes each stream to out/NNNN.wav, the bytes as written,
// its header valid after every buffer; one input device that reads the WAVE files
// queued in in/ in name order, each used once (moved to in/used/ when taken), then
// silence; a file in in/ that is not a WAVE file is skipped. wave.log gets a line
// per open, close, reset, volume and playback rate, and per input file taken or
// skipped, each starting with the simulated time in milliseconds. Both devices are
// paced by the simulated clock.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

std::shared_ptr<WaveDriver> MakeFileDriver(const std::filesystem::path& folder);

}  // namespace platform::wave_internal
