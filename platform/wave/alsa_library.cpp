// Loading libasound by its SONAME and taking the driver's functions from it.
#include "platform/wave/alsa_library.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "platform/kernel/debug_output.h"

namespace platform::wave_internal {
namespace {

constexpr const char* kSoname = "libasound.so.2";

// Casts the dlsym result to the member's own pointer type. When the symbol is missing it names the
// library and the symbol on the debug output and returns false, leaving out null.
template <class Fn>
bool Take(void* handle, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(::dlsym(handle, name));
  if (out != nullptr) return true;
  OutputDebugString(std::string("wave ALSA driver: ") + kSoname + " lacks " + name);
  return false;
}

// RTLD_NOW resolves every symbol at load time, so an unresolvable dependency fails here and not at
// a later call. RTLD_LOCAL keeps libasound's symbols out of the process's global namespace.
std::optional<AlsaLibrary> Load() {
  // Kept loaded for the life of the process, as a linked library would be.
  void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    OutputDebugString(std::string("wave ALSA driver: cannot load ") + kSoname + ": " + (error ? error : "?"));
    return std::nullopt;
  }
  AlsaLibrary alsa{};
  // The && chain stops at the first missing function, so only that function's name is reported.
  const bool complete = Take(handle, "snd_pcm_open", alsa.pcm_open) && Take(handle, "snd_pcm_close", alsa.pcm_close) &&
                        Take(handle, "snd_pcm_set_params", alsa.pcm_set_params) &&
                        Take(handle, "snd_pcm_writei", alsa.pcm_writei) && Take(handle, "snd_pcm_readi", alsa.pcm_readi) &&
                        Take(handle, "snd_pcm_recover", alsa.pcm_recover) &&
                        Take(handle, "snd_pcm_stream", alsa.pcm_stream) && Take(handle, "snd_pcm_drain", alsa.pcm_drain) &&
                        Take(handle, "snd_strerror", alsa.strerror) &&
                        Take(handle, "snd_lib_error_set_handler", alsa.lib_error_set_handler);
  // An incomplete library is closed and nothing is returned, so Alsa() yields nullptr.
  if (!complete) {
    ::dlclose(handle);
    return std::nullopt;
  }
  return alsa;
}

}  // namespace

const AlsaLibrary* Alsa() {
  // Load runs once, even when the first callers race, and its failure is kept, so the debug
  // message is written only once.
  static const std::optional<AlsaLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace platform::wave_internal
