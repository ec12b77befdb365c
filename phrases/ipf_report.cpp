// Default reporter of prompt-file declaration errors.
#include "phrases/ipf_report.h"

#include "phrases/phrase_log.h"

namespace qrvlx {

void IpfErrorBox(std::uint16_t code, const std::string& text) {
  PhraseLogPrintf("Error %u: %s\n", unsigned(code), text.c_str());
}

}  // namespace qrvlx
