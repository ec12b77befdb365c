// A text given to an engine, checked and cut into the pieces the synthesiser speaks.
//
// The text is UTF-8. With tags, <mark name="N"/> tags are taken out and become marks
// between pieces; any other '<' is an error. The rest is cut at the ends of
// sentences (and, in a run of text without any, at a blank after
// kMaxSegmentBytes) so that the synthesiser can serve several engines in turn, one
// piece at a time. Every piece remembers where it starts in the text as given, so
// word offsets reported later are byte offsets into that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "runtimes/speech/include/speech.h"

namespace speech {

inline constexpr std::size_t kMaxSegmentBytes = 240;

struct TextSegment {
  std::uint32_t offset = 0;  // byte offset of `text` in the text as given
  std::string text;          // may be empty when the piece only carries marks
  std::vector<std::uint32_t> marks_before;  // marks reached before this piece's audio
};

// Pieces in order; marks after the last text come in a final piece without text.
// Errors: TTSERR_INVALIDCHAR (bad UTF-8), TTSERR_INVALIDPARAM (a broken or unknown
// tag, a mark that is no decimal number below 2^32).
[[nodiscard]] std::expected<std::vector<TextSegment>, HRESULT> SplitText(std::string_view text, bool tagged);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
[[nodiscard]] bool IsValidUtf8(std::string_view text);

// The byte index of the character with the given 0-based index, or text.size().
[[nodiscard]] std::size_t ByteOfCharacter(std::string_view text, std::size_t character);

}  // namespace speech
