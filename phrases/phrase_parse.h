// The phrase syntax: items separated by ";", each a file ("name" or "name,T"), a
// prompt ("A.12") or a typed value ("num=42").
#pragma once

#include <expected>
#include <string_view>

#include "phrases/phrase_element.h"

namespace qrvlx {

inline constexpr const char* kBadPhraseSyntax = "Bad phrase: Please check the syntax of your phrase.";
inline constexpr const char* kBadPhraseWave = "Bad phrase: Wave files are not supported in phrases.";

// Parses a phrase. On a syntax error the elements read before it are handed back
// through readSoFar (when given) so the caller can log them.
[[nodiscard]] std::expected<PhraseList, PhraseError> ParsePhrase(std::string_view text,
                                                                 PhraseList* readSoFar = nullptr);

}  // namespace qrvlx
