// announcement: speaks a text on the sound card and shows each word as it is heard.
//
//   announcement "TEXT" [VOICE]
//
// VOICE is an engine name of the speech library (default "English (Great Britain)");
// QRVLX_AUDIO=file writes what is played to WAVE files instead of the sound card.
#include <cstdio>
#include <string>

#include "announcement.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: announcement \"TEXT\" [VOICE]\n", stderr);
    return 2;
  }
  const std::string text = argv[1];
  const std::string voice = argc == 3 ? argv[2] : "English (Great Britain)";
  verbsapi::app::Speaker speaker;
  const announcement::Outcome outcome = announcement::Announce(speaker, text, voice);
  for (std::int32_t offset : outcome.words) {
    const std::size_t end = text.find(' ', static_cast<std::size_t>(offset));
    std::printf("heard: %s\n", text.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset)).c_str());
  }
  if (!outcome.error.empty()) {
    std::printf("%s\n", outcome.error.c_str());
    return 1;
  }
  std::printf("announced with %s\n", outcome.voice.c_str());
  return 0;
}
