// Text form of an element list for the log.
#include "phrases/phrase_dump.h"

#include "phrases/ipf_format.h"
#include "phrases/phrase_log.h"
#include "phrases/sprintf.h"

namespace qrvlx {

std::string DumpElement(const PhraseElement& el) {
  switch (el.kind) {
    case kElFile: return Sprintf("%s,%s", el.name.c_str(), VoxTypeName(el.voxType));
    case kElPrompt: return Sprintf("IPF%c.%d", el.ipf, el.prompt);
    case kElTyped: return Sprintf("%s=%s", el.name.c_str(), el.value.c_str());
    case 0: return "[Eltype=NONE]";
    default: return Sprintf("?ElType=%d?", el.kind);
  }
}

std::string DumpPhraseText(std::string_view title, const PhraseList& list) {
  std::string out = Sprintf("Quorvl:DmpPhrase(%.*s)\n", int(title.size()), title.data());
  if (list.empty()) return out + "El=NULL\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ';';
    out += DumpElement(list[i]);
  }
  return out + "\n";
}

std::string ElementListText(const PhraseList& list) {
  std::string out;
  for (const PhraseElement& el : list) {
    std::string item;
    if (el.kind == kElPrompt) item = Sprintf("%c.%d", el.ipf, el.prompt);
    else if (el.kind == kElFile && el.voxType == kVoxUseProp) item = el.name + ",UseProp";
    else if (el.kind == kElFile) item = Sprintf("%s,%d", el.name.c_str(), el.voxType);
    else continue;
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

void DmpPhrase(std::string_view title, const PhraseList& list) {
  PhraseLogPrintf("%s", DumpPhraseText(title, list).c_str());
}

}  // namespace qrvlx
