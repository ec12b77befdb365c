// The phrase language: the input is a phrase. Parsed, expanded (typed values into
// prompt ids) and listed as the renderer shows it; a syntax error also logs the
// elements read before it.
#include <cstdint>

#include "phrases/phrase_dump.h"
#include "phrases/phrase_log.h"
#include "phrases/phrase_player.h"
#include "tests/fuzz/harness/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (qrvlx::SetPhraseLogSink([](const std::string&) {}), true);
  (void)quiet;
  auto list = qrvlx::PreparePhrase(fuzz::Text(data, size));
  if (list) (void)qrvlx::ElementListText(*list);
  return 0;
}
