// Reader of the phrase syntax, character by character.
//
// The point separates a prompt file identifier from a prompt number only in the
// second position of an item, so "ab.vox" is a file while "a.vox" is a prompt with a
// bad number; that is how stored phrases have always been read, and it stays.
#include "phrases/phrase_parse.h"

#include <algorithm>

#include "phrases/ipf_format.h"

namespace qrvlx {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::unexpected<PhraseError> Syntax() { return std::unexpected(PhraseError{kErrBadPhrase, kBadPhraseSyntax}); }

}  // namespace

std::expected<PhraseList, PhraseError> ParsePhrase(std::string_view text, PhraseList* readSoFar) {
  PhraseList list;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // The end of the text reads as a final ";".
  auto at = [&](std::size_t k) { return k < n ? text[k] : ';'; };
  auto fail = [&](std::unexpected<PhraseError> e) {
    if (readSoFar) *readSoFar = std::move(list);
    return e;
  };

  while (i < n) {
    const char c = text[i];
    if (c == ';' || IsBlank(c)) {
      ++i;
      continue;
    }
    PhraseElement el;
    if (at(i + 1) == '.') {
      // Prompt: identifier, point, one or more digits ending at ";" or a blank.
      el.kind = kElPrompt;
      el.ipf = c;
      std::size_t k = i + 2;
      if (!IsDigit(at(k))) return fail(Syntax());
      std::uint32_t number = 0;
      while (IsDigit(at(k))) {
        // Saturate: a number this large names no prompt and is refused when played.
        number = std::min<std::uint32_t>(number * 10 + std::uint32_t(at(k) - '0'), 65535);
        ++k;
      }
      while (IsBlank(at(k))) ++k;
      if (at(k) != ';') return fail(Syntax());
      el.prompt = std::uint16_t(number);
      i = k + 1;
      list.push_back(std::move(el));
      continue;
    }
    std::size_t k = i;
    while (at(k) != ',' && at(k) != ';' && at(k) != '=') ++k;
    el.name = std::string(text.substr(i, k - i));
    const char stop = at(k);
    if (stop == ';') {
      el.kind = kElFile;
      el.voxType = kVoxUseProp;
      i = k + 1;
    } else if (stop == ',') {
      const char t = at(k + 1);
      if (t == ';') return fail(Syntax());
      if (t < '0' || t > '3')
        return fail(std::unexpected(PhraseError{kErrBadPhrase, kBadPhraseWave}));
      if (at(k + 2) != ';') return fail(Syntax());
      el.kind = kElFile;
      el.voxType = t - '0';
      i = k + 3;
    } else {  // '='
      std::size_t v = k + 1;
      while (at(v) != ';') ++v;
      if (v == k + 1) return fail(Syntax());
      el.kind = kElTyped;
      el.value = std::string(text.substr(k + 1, v - k - 1));
      i = v + 1;
    }
    list.push_back(std::move(el));
  }
  return list;
}

}  // namespace qrvlx
