// Expansion of typed values into prompt ids. The prompt numbers are fixed by the
// standard vocabulary files D and S (see phrases/vocabulary/words.txt).
#include "phrases/phrase_expand.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "phrases/phrase_log.h"
#include "phrases/phrase_parse.h"
#include "phrases/sprintf.h"

namespace qrvlx {
namespace {

// Prompt numbers in D.
constexpr int kMinus = 31;
constexpr int kDollar = 37, kDollars = 38, kCent = 39, kCents = 40;
constexpr int kOh = 47;
constexpr int kZero = 48;      // D.48 + n: the cardinal n, n = 0 ... 20
constexpr int kTens = 66;      // D.66 + t: t x 10, t = 2 ... 9
constexpr int kHundred = 76, kThousand = 77, kMillion = 78, kBillion = 79;
constexpr int kOrdTens = 98;   // D.98 + t: the ordinal tens, t = 4 ... 9
constexpr int kHundredth = 108, kThousandth = 109, kMillionth = 110, kBillionth = 111;
// Prompt numbers in S.
constexpr int kBeforeNoon = 13, kAfterNoon = 14;
// n is at least 1, so the ordinals start at S.15, above kAfterNoon.
constexpr int kOrdinal = 14;   // S.14 + n: the ordinal n, n = 1 ... 31
constexpr int kAnd = 82, kNoon = 83, kMidnight = 84;

// Collects "X.n;" ids, refusing one that would push the text past its limit.
class PromptText {
 public:
  // Builds "X.n" in a stack buffer. The +2 reserves room for the ';' and for the terminating zero
  // that kMaxTypedText counts. Example: at 505 characters, "D.77" (4) gives 511 <= 512, so it is
  // appended and the text reaches 510. After the first refusal overflow_ stays set and every later
  // Add is ignored, so the text ends at the last id that fit.
  void Add(char file, int number) {
    if (overflow_) return;
    char id[16] = {file, '.'};
    const char* end = std::to_chars(id + 2, id + sizeof id, number).ptr;
    const std::size_t size = std::size_t(end - id);
    if (text_.size() + size + 2 > kMaxTypedText) {
      overflow_ = true;
      return;
    }
    text_.append(id, size);
    text_ += ';';
  }
  void D(int n) { Add('D', n); }
  void S(int n) { Add('S', n); }

  // A group of three digits; values outside 0 ... 999 say nothing.
  void Group(std::int64_t g) {
    // Example 234: D.50 (two), D.76 (hundred), then 34 > 20 gives D.69 (thirty) and D.52 (four). A
    // remainder of 20 or less goes straight to D.48 + r, so 15 is the single prompt D.63.
    if (g < 0 || g >= 1000) return;
    if (g == 0) {
      D(kZero);
      return;
    }
    if (g >= 100) {
      D(kZero + int(g / 100));
      D(kHundred);
      if (g % 100 == 0) return;
    }
    int r = int(g % 100);
    if (r > 20) {
      D(kTens + r / 10);
      if (r % 10 == 0) return;
      r %= 10;
    }
    D(kZero + r);
  }

  bool overflow() const { return overflow_; }
  std::string& text() { return text_; }

 private:
  std::string text_;
  bool overflow_ = false;
};

// atol as the values have always been read: leading blanks, a sign, digits up to the
// first non-digit. Saturates at the 32-bit range instead of overflowing.
std::int64_t ReadLong(std::string_view v) {
  // Examples: "  -12x" gives -12 and "99999999999" saturates to 2147483647. The magnitude cap of
  // 2147483648 lets "-2147483648" come back exact. Empty or non-numeric text gives 0.
  std::size_t i = 0;
  while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  std::int64_t r = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    r = r * 10 + (v[i] - '0');
    if (r > 2147483648LL) r = 2147483648LL;
  }
  if (!negative && r > 2147483647LL) r = 2147483647LL;
  return negative ? -r : r;
}

std::int64_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

struct Scale {
  std::int64_t size;
  int word;
  int ordinalWord;
};
constexpr Scale kScales[] = {{1000000000, kBillion, kBillionth},
                             {1000000, kMillion, kMillionth},
                             {1000, kThousand, kThousandth}};

// Scales run largest first. Each scale the value reaches speaks its group count and its word, and
// an exact multiple returns right after, so 2000 is D.50 D.77 with no trailing zero. Example 1234:
// D.49 D.77, then Group(234). Zero says D.48 alone; a negative value gets D.31 first and is then
// spoken by its magnitude.
void Num(PromptText& out, std::int64_t v) {
  if (v == 0) {
    out.D(kZero);
    return;
  }
  if (v < 0) {
    out.D(kMinus);
    v = -v;
  }
  std::int64_t r = v;
  for (const Scale& s : kScales) {
    if (r >= s.size) {
      out.Group(r / s.size);
      out.D(s.word);
      r %= s.size;
      if (r == 0) return;
    }
  }
  out.Group(r);
}

// Works like Num, but the sign is dropped and the last word becomes ordinal. An exact scale
// multiple ends with its ordinal word (3000 gives D.51 D.109) and an exact hundred ends with
// D.108. The remainder 1 ... 99 picks the form: below 32 it is one prompt S.14 + n (21 gives
// S.35); a round ten from 40 up is D.98 + t (40 gives D.102); otherwise tens plus an ordinal unit
// (45 gives D.70 S.19).
void Ord(PromptText& out, std::int64_t v) {
  std::int64_t r = v < 0 ? -v : v;
  if (r == 0) {
    out.D(kZero);
    return;
  }
  for (const Scale& s : kScales) {
    if (r >= s.size) {
      out.Group(r / s.size);
      r %= s.size;
      if (r == 0) {
        out.D(s.ordinalWord);
        return;
      }
      out.D(s.word);
    }
  }
  if (r >= 100) {
    out.Group(r / 100);
    r %= 100;
    if (r == 0) {
      out.D(kHundredth);
      return;
    }
    out.D(kHundred);
  }
  const int rest = int(r);
  if (rest < 32) {
    out.S(kOrdinal + rest);
  } else if (rest % 10 == 0) {
    out.D(kOrdTens + rest / 10);
  } else {
    out.D(kTens + rest / 10);
    out.S(kOrdinal + rest % 10);
  }
}

// Dollars are the integer before any point, spoken by Num, with the singular used only for exactly
// 1. Cents come from at most two characters after the point, and a single digit counts as tens.
// Example "12.5": D.60 D.38, then S.82, D.71 (fifty) and D.40. With no point, or a point at the
// very end, only the dollars are spoken.
void Money(PromptText& out, std::string_view v) {
  const std::int64_t dollars = ReadLong(v);
  Num(out, dollars);
  out.D(dollars == 1 ? kDollar : kDollars);
  const std::size_t point = v.find('.');
  if (point == std::string_view::npos || point + 1 >= v.size()) return;
  std::string two(v.substr(point + 1, 2));
  if (two.size() == 1) two += '0';
  std::int64_t cents = ReadLong(two) % 100;
  if (cents < 0) cents = -cents;  // "x.-5": the sign says nothing about cents
  out.S(kAnd);
  out.Group(cents);
  out.D(cents == 1 ? kCent : kCents);
}

// The value reads as [YY]YYMMDD. Month and day are clamped (day 0 becomes 1, month 13 becomes 12)
// and spoken as S.month and S.14 + day. A two-digit year 1 ... 79 means 20xx, 80 ... 99 means
// 19xx, and year 0 speaks no year. Example 990704: S.7, S.18, then 1999 as Group(19) D.67 and
// Group(99) D.75 D.57.
void Date(PromptText& out, std::int64_t v) {
  if (v < 0) v = -v;
  std::int64_t year = v / 10000;
  if (year >= 1 && year <= 79) year += 2000;
  else if (year >= 80 && year <= 99) year += 1900;
  const std::int64_t month = Clamp((v % 10000) / 100, 1, 12);
  const std::int64_t day = Clamp(v % 100, 1, 31);
  out.S(int(month));
  out.S(kOrdinal + int(day));
  if (year == 0) return;
  // Years 2000 ... 2009 are read as two thousand plus the unit, so 2005 gives D.50 D.77 D.53.
  // Other years split into century and two digits: y 1 ... 9 is read as oh plus the digit (1905
  // gives D.67 D.47 D.53), and y 0 is read as hundred.
  if (year == 2000) {
    out.D(kZero + 2);
    out.D(kThousand);
    return;
  }
  if (year > 2000 && year < 2010) {
    out.D(kZero + 2);
    out.D(kThousand);
    out.D(kZero + int(year - 2000));
    return;
  }
  const std::int64_t c = (year / 100) % 100;
  const std::int64_t y = year % 100;
  out.Group(c);
  if (y == 0) {
    out.D(kHundred);
  } else if (y < 10) {
    out.D(kOh);
    out.D(kZero + int(y));
  } else {
    out.Group(y);
  }
}

void Time(PromptText& out, std::string_view text) {
  std::int64_t v = ReadLong(text);
  if (v < 0) v = -v;
  const bool withSeconds = text.size() == 6;
  std::int64_t seconds = 0;
  if (withSeconds) {
    seconds = Clamp(v % 100, 0, 59);
    v /= 100;
  }
  const std::int64_t hour = (v / 100) % 24;
  const std::int64_t minute = Clamp(v % 100, 0, 59);
  const std::int64_t h12 = hour % 12 == 0 ? 12 : hour % 12;
  bool noonOrMidnight = false;
  // For whole hours, 00 and 12 say twelve with midnight or noon and no half-day prompt. Other
  // whole hours add two zeros, so "0900" gives D.57 D.48 D.48 S.13.
  if (minute == 0) {
    if (hour == 0 || hour == 12) {
      out.D(kZero + 12);
      out.S(hour == 0 ? kMidnight : kNoon);
      noonOrMidnight = true;
    } else {
      out.Group(h12);
      out.D(kZero);
      out.D(kZero);
    }
  } else if (minute < 10) {
    out.Group(h12);
    out.D(kOh);
    out.D(kZero + int(minute));
  } else {
    out.Group(h12);
    out.Group(minute);
  }
  if (!noonOrMidnight) out.S(hour < 12 ? kBeforeNoon : kAfterNoon);
  if (withSeconds) {
    out.S(kAnd);
    out.Group(seconds);
  }
}

// Characters that str= spells, with their prompt numbers in D.
int SpelledChar(char c) {
  // Letters map to D.1 ... D.26 without regard to case, and digits map to D.48 ... D.57. Any other
  // unlisted character returns 0, which the str= loop skips.
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= '0' && c <= '9') return kZero + (c - '0');
  switch (c) {
    case '+': return 27;
    case '<': return 28;
    case '=': return 29;
    case '%': return 30;
    case '>': return 32;
    case '&': return 33;
    case '.': return 34;
    case '#': return 35;
    case '*': return 36;
    case '$': return kDollar;
    case '/': return 44;
    case '\\': return 45;
    case '-': return 46;
    default: return 0;
  }
}

// Only keyword is lowered, so want must be given in lower case.
bool KeywordIs(std::string_view keyword, std::string_view want) {
  if (keyword.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(keyword[i])) != want[i]) return false;
  return true;
}

// An unknown keyword and an overlong prompt text both report 20071 with the same text; only the
// reason tells them apart.
std::unexpected<PhraseError> TooLong(std::string reason) {
  return std::unexpected(PhraseError{kErrPhraseTooLong, "Part of the phrase is too long.", std::move(reason)});
}

}  // namespace

// Each id ends in ';', so the result is itself a phrase that ParsePhrase reads back into prompt
// elements. A value that yields nothing, such as an empty str=, gives an empty text rather than an
// error.
std::expected<std::string, PhraseError> TypedPromptText(std::string_view keyword, std::string_view value) {
  PromptText out;
  if (KeywordIs(keyword, "num")) {
    Num(out, ReadLong(value));
  } else if (KeywordIs(keyword, "ord")) {
    Ord(out, ReadLong(value));
  } else if (KeywordIs(keyword, "mny")) {
    Money(out, value);
  } else if (KeywordIs(keyword, "date")) {
    Date(out, ReadLong(value));
  } else if (KeywordIs(keyword, "time")) {
    Time(out, value);
  } else if (KeywordIs(keyword, "str")) {
    for (char c : value)
      if (int n = SpelledChar(c)) out.D(n);
  } else {
    return TooLong("unknown keyword " + std::string(keyword) + ": num, ord, mny, date, time or str");
  }
  // The overflow is reported once for the whole value, after every prompt was tried.
  if (out.overflow()) {
    return TooLong(Sprintf("the prompts of %.*s= pass %d characters", int(keyword.size()), keyword.data(),
                           int(kMaxTypedText)));
  }
  return std::move(out.text());
}

std::expected<void, PhraseError> ExpandPhrase(PhraseList& list) {
  // Built into a new list, one append per element, and the limit checked as the list
  // grows: a phrase of thousands of typed values is refused after the 129th element
  // instead of being expanded whole first.
  PhraseList expanded;
  auto tooMany = [&] { return expanded.size() > kMaxPhraseElements; };
  auto fail = [&](PhraseError error) {
    list.clear();
    return std::unexpected(std::move(error));
  };
  // Elements are moved out of list into expanded. list is replaced only at the end, or cleared by
  // fail.
  for (PhraseElement& el : list) {
    if (el.kind != kElTyped) {
      expanded.push_back(std::move(el));
      if (tooMany()) return fail({kErrPhraseTooLong, kPhraseTooLong});
      continue;
    }
    auto text = TypedPromptText(el.name, el.value);
    // When the keyword is known, the only failure of TypedPromptText is an overflowing text, so
    // the log line is written for unknown keywords alone.
    if (!text) {
      static constexpr std::string_view kKeywords[] = {"num", "ord", "mny", "date", "time", "str"};
      bool known = false;
      for (auto k : kKeywords) known = known || KeywordIs(el.name, k);
      if (!known) PhraseLogPrintf("ERROR Phrase: Unknown val %s=%s\n", el.name.c_str(), el.value.c_str());
      return fail(text.error());
    }
    auto parsed = ParsePhrase(*text);
    if (!parsed) return fail(parsed.error());  // cannot happen: the text is ours
    if (parsed->empty()) {
      expanded.push_back(std::move(el));  // nothing to say: the typed element stays and the player skips it
    } else {
      expanded.insert(expanded.end(), std::make_move_iterator(parsed->begin()),
                      std::make_move_iterator(parsed->end()));
    }
    // The limit counts elements after expansion. One typed num=1234 adds six prompts, so a phrase
    // can fail here even when fewer than 128 items were written.
    if (tooMany()) return fail({kErrPhraseTooLong, kPhraseTooLong});
  }
  list = std::move(expanded);
  return {};
}

}  // namespace qrvlx
