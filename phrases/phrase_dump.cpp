// Text form of an element list for the log.
#include "phrases/phrase_dump.h"

#include <charconv>

#include "phrases/ipf_format.h"
#include "phrases/phrase_log.h"
#include "phrases/sprintf.h"

namespace qrvlx {
namespace {

// The appends below give what "%s", "%c" and "%d" give: a text up to its first NUL,
// a character as it is, a number in decimal.
void AppendText(std::string& out, const std::string& text) { out += text.c_str(); }

void AppendNumber(std::string& out, int number) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// "c.n": a prompt's file identifier and number.
void AppendPrompt(std::string& out, const PhraseElement& el) {
  out += el.ipf;
  out += '.';
  AppendNumber(out, el.prompt);
}

void AppendElement(std::string& out, const PhraseElement& el) {
  switch (el.kind) {
    case kElFile:
      AppendText(out, el.name);
      out += ',';
      out += VoxTypeName(el.voxType);
      return;
    case kElPrompt:
      out += "IPF";
      AppendPrompt(out, el);
      return;
    case kElTyped:
      AppendText(out, el.name);
      out += '=';
      AppendText(out, el.value);
      return;
    case 0: out += "[Eltype=NONE]"; return;
    default:
      out += "?ElType=";
      AppendNumber(out, el.kind);
      out += '?';
      return;
  }
}

}  // namespace

std::string DumpElement(const PhraseElement& el) {
  std::string out;
  AppendElement(out, el);
  return out;
}

std::string DumpPhraseText(std::string_view title, const PhraseList& list) {
  std::string out = Sprintf("Quorvl:DmpPhrase(%.*s)\n", int(title.size()), title.data());
  if (list.empty()) return out + "El=NULL\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ';';
    AppendElement(out, list[i]);
  }
  return out + "\n";
}

std::string ElementListText(const PhraseList& list) {
  std::string out;
  out.reserve(list.size() * 8);  // "D.123 " fits most items
  for (const PhraseElement& el : list) {
    if (el.kind != kElPrompt && el.kind != kElFile) continue;
    if (!out.empty()) out += ' ';
    if (el.kind == kElPrompt) {
      AppendPrompt(out, el);
    } else if (el.voxType == kVoxUseProp) {
      out += el.name;
      out += ",UseProp";
    } else {
      AppendText(out, el.name);
      out += ',';
      AppendNumber(out, el.voxType);
    }
  }
  return out;
}

void DmpPhrase(std::string_view title, const PhraseList& list) {
  PhraseLogPrintf("%s", DumpPhraseText(title, list).c_str());
}

}  // namespace qrvlx
