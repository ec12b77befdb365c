// The element list of a phrase: what the parser reads, the expansion rewrites and the
// player turns into runs of file regions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvlx {

// Element kinds; kept as plain numbers because a dump shows unknown kinds by value.
inline constexpr int kElFile = 1;
inline constexpr int kElPrompt = 2;
inline constexpr int kElTyped = 3;

struct PhraseElement {
  int kind = 0;
  std::string name;       // file name (kElFile) or keyword (kElTyped)
  int voxType = 0;        // kElFile: 0-3, or kVoxUseProp when the phrase names none
  char ipf = 0;           // kElPrompt: prompt file identifier
  std::uint16_t prompt = 0;  // kElPrompt: prompt number
  std::string value;      // kElTyped: the value text
};

using PhraseList = std::vector<PhraseElement>;

// A failure of the phrase code: the system's error number and its text.
struct PhraseError {
  std::uint16_t code = 0;
  std::string text;
  // Why, when the system's fixed text does not say it (20071 also stands for an
  // unknown keyword); tools add it to what they print.
  std::string reason = {};
};

// Error numbers of the phrase code.
inline constexpr std::uint16_t kErrCannotOpen = 20066;      // "Cannot open %s DOS error %s"
inline constexpr std::uint16_t kErrIpfNotDefined = 20067;   // "IPF%c not defined"
inline constexpr std::uint16_t kErrBadPromptNr = 20068;     // "IPF%c.%d: invalid prompt nr"
inline constexpr std::uint16_t kErrPhraseTooLong = 20071;   // "Part of the phrase is too long."
inline constexpr std::uint16_t kErrBadPhrase = 30038;
inline constexpr std::uint16_t kErrInternal = 30039;        // "Internal error (ElType=%d)"

// Limits of one phrase.
inline constexpr std::size_t kMaxPhraseElements = 128;
inline constexpr std::size_t kMaxTypedText = 512;  // prompt text of one typed value, with its zero
inline constexpr const char* kPhraseTooLong = "Phrase too long";  // text of 20071 past kMaxPhraseElements

}  // namespace qrvlx
