// The log dump of a phrase's element list.
#pragma once

#include <string>
#include <string_view>

#include "phrases/phrase_element.h"

namespace qrvlx {

// "Quorvl:DmpPhrase(<title>)\n", then the elements separated by ";" and a line end.
[[nodiscard]] std::string DumpPhraseText(std::string_view title, const PhraseList& list);

// Writes DumpPhraseText to the log.
void DmpPhrase(std::string_view title, const PhraseList& list);

// One element as the dump shows it ("welcome.vox,32 Kbps", "IPFD.60", "num=5").
[[nodiscard]] std::string DumpElement(const PhraseElement& el);

// The element list on one line, elements separated by one blank: prompts as "D.60",
// files as "name,T" with T the VOX type digit or "UseProp". Typed values that said
// nothing are left out, as the player skips them.
[[nodiscard]] std::string ElementListText(const PhraseList& list);

}  // namespace qrvlx
