// Typed values of a phrase (num, ord, mny, date, time, str) and their expansion into
// prompts of the prompt files D and S.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "phrases/phrase_element.h"

namespace qrvlx {

// The prompt text of one typed value ("D.60;D.77;"), or error 20071 when the keyword
// is not one of the six or the text would pass its limit. Keywords are compared
// without regard to case.
[[nodiscard]] std::expected<std::string, PhraseError> TypedPromptText(std::string_view keyword,
                                                                      std::string_view value);

// Replaces every typed element by the elements of its prompt text, in place. An
// unknown keyword also writes "ERROR Phrase: Unknown val %s=%s\n" to the log. A list
// that grows past kMaxPhraseElements fails with 20071 kPhraseTooLong as soon as it
// does; after a failure the list holds nothing to play.
[[nodiscard]] std::expected<void, PhraseError> ExpandPhrase(PhraseList& list);

}  // namespace qrvlx
