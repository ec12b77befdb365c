// How many texts the speech library loaded in this process has synthesised (0 when it
// is not loaded): a repeat served from its cache does not count.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include <speech.h>

inline std::uint64_t SpeechSynthesizedTexts() {
  void* library = dlopen(SPEECH_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return 0;
  auto count = reinterpret_cast<SpeechCounterFn>(dlsym(library, "SpeechSynthesizedTextCount"));
  const std::uint64_t value = count ? count() : 0;
  dlclose(library);
  return value;
}
