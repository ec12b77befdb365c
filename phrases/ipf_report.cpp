// Default reporter of prompt-file declaration errors: the "@F Error #" log line that
// every reported error gets, then the error box of the settings reader.
#include "phrases/ipf_report.h"

#include "common/log.h"
#include "phrases/phrase_log.h"

namespace qrvlx {

void IpfErrorBox(std::uint16_t code, const std::string& text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  PhraseLogPrintf("@F Error #%u %s\n", unsigned(code), line.c_str());
  ErrorBox(code, "%s", text.c_str());
}

}  // namespace qrvlx
