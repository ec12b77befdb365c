// The sound-card driver QRVLX_AUDIO chooses:
//   alsa[:pcm]      ALSA on the pcm (default "default");
//   file[:folder]   files under the folder (default <machine root>/wave);
//   null            paced, discards, captures silence;
//   none            no devices.
// Unset: ALSA when its default pcm opens, else file. Any other value is reported on
// the debug output and gives no devices: a misspelt choice must not quietly play
// somewhere else.
#include <string>
#include <string_view>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/root.h"
#include "platform/wave/alsa_driver.h"
#include "platform/wave/devices.h"
#include "platform/wave/file_driver.h"
#include "platform/wave/null_driver.h"

namespace platform::wave_internal {

std::shared_ptr<WaveDriver> ChooseSoundDriver(const char* audio) {
  if (audio == nullptr) {
    if (AlsaPcmOpens("default")) return MakeAlsaDriver("default");
    return MakeFileDriver(MachineRoot() / "wave");
  }
  const std::string_view value(audio);
  const std::size_t colon = value.find(':');
  const std::string_view kind = value.substr(0, colon);
  const std::string argument(colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1));
  if (kind == "alsa") return MakeAlsaDriver(argument.empty() ? "default" : argument);
  if (kind == "file") return MakeFileDriver(argument.empty() ? MachineRoot() / "wave" : std::filesystem::path(argument));
  if (value == "null") return MakeNullDriver();
  if (value == "none") return nullptr;
  OutputDebugString("QRVLX_AUDIO=\"" + std::string(value) +
                    "\" names no audio driver (alsa[:pcm], file[:folder], null, none): no wave devices.");
  return nullptr;
}

}  // namespace platform::wave_internal
