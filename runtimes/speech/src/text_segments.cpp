// Checking a text and cutting it into synthesis pieces; see text_segments.h.
#include "runtimes/speech/src/text_segments.h"

#include <charconv>
#include <optional>

namespace speech {
namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot lead.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  // Leads above 0xF4 would encode values past U+10FFFF, so they count as invalid.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Continuation bytes have 10 as their top two bits, 0x80 to 0xBF.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a piece may end: after . ! ? ; or : followed by a blank, and after a line
// end. Commas stay inside a piece: the synthesiser's pause and intonation at a comma
// differ from those at the end of a text.
bool EndsClause(std::string_view text, std::size_t i) {
  char c = text[i];
  // A line end closes a piece even without punctuation before it.
  if (c == '\n') return true;
  bool punctuation = c == '.' || c == '!' || c == '?' || c == ';' || c == ':';
  // Punctuation on the last byte is no cut here; AddText's final Emit closes that piece. "Hi.
  // there" cuts after the '.' at index 2, while "3.5" is not cut.
  return punctuation && i + 1 < text.size() && IsBlank(text[i + 1]);
}

// Parses `<mark name="N"/>` at the start of `rest`; returns the tag's length and N.
struct MarkTag {
  std::size_t length;
  std::uint32_t id;
};
std::optional<MarkTag> ParseMark(std::string_view rest) {
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < rest.size() && IsBlank(rest[i])) ++i;
  };
  auto take = [&](std::string_view word) {
    if (rest.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
  };
  if (!take("<mark")) return std::nullopt;
  // A blank must follow "<mark", so "<markname=..." is rejected.
  if (i >= rest.size() || !IsBlank(rest[i])) return std::nullopt;
  skip_blanks();
  if (!take("name")) return std::nullopt;
  skip_blanks();
  if (!take("=")) return std::nullopt;
  skip_blanks();
  if (i >= rest.size() || (rest[i] != '"' && rest[i] != '\'')) return std::nullopt;
  char quote = rest[i++];
  // The closing quote must match the opening one, so a value opened with ' ends only at the next
  // '.
  std::size_t close = rest.find(quote, i);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view number = rest.substr(i, close - i);
  std::uint32_t id = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id);
  // from_chars skips no spaces and takes no sign, so " 7" and "+7" fail; "12a" fails on the end
  // check, "" on empty, and 4294967296 reports out of range.
  if (number.empty() || error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  i = close + 1;
  skip_blanks();
  if (!take("/>")) return std::nullopt;
  // i is now the tag's whole length: `<mark name="3"/>` gives 16.
  return MarkTag{i, id};
}

class Splitter {
 public:
  explicit Splitter(std::string_view text) : text_(text) {}

  // Cuts the range [begin, end) into pieces; marks added before this call attach to its first
  // non-blank piece.
  void AddText(std::size_t begin, std::size_t end) {
    std::size_t start = begin;
    std::size_t last_blank = std::string_view::npos;
    for (std::size_t i = begin; i < end; ++i) {
      if (IsBlank(text_[i])) last_blank = i;
      if (EndsClause(text_, i)) {
        Emit(start, i + 1);
        start = i + 1;
        last_blank = std::string_view::npos;
      } else if (i + 1 - start >= kMaxSegmentBytes && last_blank != std::string_view::npos && last_blank > start) {
        Emit(start, last_blank + 1);
        start = last_blank + 1;
        last_blank = std::string_view::npos;
      }
    }
    // The rest of the range; Emit drops it when it is only blanks.
    Emit(start, end);
  }

  void AddMark(std::uint32_t id) { pending_marks_.push_back(id); }

  std::vector<TextSegment> Finish() {
    if (!pending_marks_.empty()) {
      // Marks after the last text get a text-less piece whose offset is the text's length.
      segments_.push_back({static_cast<std::uint32_t>(text_.size()), {}, std::move(pending_marks_)});
    }
    // segments_ is moved out, so each Splitter is finished once.
    return std::move(segments_);
  }

 private:
  // A piece of blanks only carries no speech; its marks wait for the next piece.
  void Emit(std::size_t begin, std::size_t end) {
    std::string_view piece = text_.substr(begin, end - begin);
    bool blank = true;
    for (char c : piece) blank = blank && IsBlank(c);
    if (blank) return;
    segments_.push_back({static_cast<std::uint32_t>(begin), std::string(piece), std::move(pending_marks_)});
    // The moved-from vector is left in an unspecified state, so it is cleared before new marks are
    // gathered.
    pending_marks_.clear();
  }

  std::string_view text_;
  std::vector<TextSegment> segments_;
  std::vector<std::uint32_t> pending_marks_;
};

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = SequenceLength(lead);
    // A sequence cut short by the text's end is rejected here, before any byte past the end is
    // read.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
    }
    if (length >= 3) {
      auto second = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xE0 && second < 0xA0) return false;  // overlong
      if (lead == 0xED && second >= 0xA0) return false;  // surrogate
      if (lead == 0xF0 && second < 0x90) return false;  // overlong
      if (lead == 0xF4 && second >= 0x90) return false;  // above U+10FFFF
    }
    i += length;
  }
  return true;
}

std::size_t ByteOfCharacter(std::string_view text, std::size_t character) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Characters are counted by their lead bytes: in "héllo" character 2 is at byte 3, since é
    // takes bytes 1 and 2.
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (seen == character) return i;
    ++seen;
  }
  // A character index past the last character gives text.size().
  return text.size();
}

std::expected<std::vector<TextSegment>, HRESULT> SplitText(std::string_view text, bool tagged) {
  // Checked first, so the scans below and ByteOfCharacter can rely on well-formed sequences.
  if (!IsValidUtf8(text)) return std::unexpected(TTSERR_INVALIDCHAR);
  Splitter splitter(text);
  if (!tagged) {
    splitter.AddText(0, text.size());
    return splitter.Finish();
  }
  std::size_t start = 0;
  // A tag at the very end sets start to text.size(); the next find fails, AddText gets an empty
  // range and the loop ends at the break.
  while (start <= text.size()) {
    std::size_t tag = text.find('<', start);
    if (tag == std::string_view::npos) {
      splitter.AddText(start, text.size());
      break;
    }
    // Text before a tag is cut on its own, so a tag also ends a piece: "a<mark name="1"/>b" gives
    // pieces "a" and "b", with mark 1 before "b".
    splitter.AddText(start, tag);
    auto mark = ParseMark(text.substr(tag));
    // Any '<' that does not start a valid mark fails the whole text.
    if (!mark) return std::unexpected(TTSERR_INVALIDPARAM);
    splitter.AddMark(mark->id);
    start = tag + mark->length;
  }
  return splitter.Finish();
}

}  // namespace speech
