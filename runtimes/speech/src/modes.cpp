// The engine modes built from libespeak-ng's voices; see modes.h.
#include "runtimes/speech/src/modes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace speech {
namespace {

// Windows language ids of the commonest languages; others give 0 (neutral) and are
// told apart by the dialect text.
struct LanguageId {
  std::string_view code;
  LANGID id;
};
// Matched exactly against the voice's language code, so a code such as fr-be gets 0 even though fr
// is listed.
constexpr std::array<LanguageId, 16> kLanguageIds{{
    {"en-us", 0x0409}, {"en-gb", 0x0809}, {"en", 0x0409},    {"de", 0x0407}, {"fr", 0x040C}, {"fr-fr", 0x040C},
    {"es", 0x0C0A},    {"it", 0x0410},    {"nl", 0x0413},    {"pt", 0x0816}, {"pt-br", 0x0416}, {"ru", 0x0419},
    {"pl", 0x0415},    {"sv", 0x041D},    {"cmn", 0x0804}, {"ja", 0x0411},
}};

LANGID LanguageIdOf(std::string_view code) {
  for (const auto& entry : kLanguageIds) {
    if (entry.code == code) return entry.id;
  }
  return 0;
}

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  // Truncates to fit and always terminates: 40 characters into a 32-byte field keep 31 and a NUL.
  std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// FNV-1a, 64 bits, from a given basis: two runs with different bases give the 128
// bits of the GUID.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t basis) {
  // 0x100000001B3 is the 64-bit FNV prime; each byte is XORed in before the multiply.
  std::uint64_t hash = basis;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

Mode MakeMode(const VoiceInfo& voice) {
  Mode mode{};
  mode.voice = voice;
  TTSMODEINFOA& info = mode.info;
  info.gEngineID = kEspeakEngineId;
  CopyText(info.szMfgName, "eSpeak NG");
  CopyText(info.szProductName, "eSpeak NG Text-to-Speech");
  info.gModeID = ModeIdOf(voice.identifier);
  CopyText(info.szModeName, voice.name);
  info.language.LanguageID = LanguageIdOf(voice.language);
  CopyText(info.language.szDialect, voice.language);
  CopyText(info.szSpeaker, voice.name);
  CopyText(info.szStyle, "Normal");
  // Voice gender 1 is male, 2 is female, anything else is neutral.
  info.wGender = voice.gender == 1 ? GENDER_MALE : voice.gender == 2 ? GENDER_FEMALE : GENDER_NEUTRAL;
  info.wAge = static_cast<WORD>(voice.age);
  info.dwFeatures = TTSFEATURE_ANYWORD | TTSFEATURE_VOLUME | TTSFEATURE_SPEED | TTSFEATURE_PITCH |
                    TTSFEATURE_TAGGED | TTSFEATURE_WORDPOSITION;
  info.dwInterfaces = TTSI_ITTSCENTRAL | TTSI_ITTSATTRIBUTES | TTSI_ITTSDIALOGS;
  info.dwEngineFeatures = 0;
  return mode;
}

}  // namespace

GUID ModeIdOf(std::string_view identifier) {
  // Both halves hash the same identifier with fixed bases, so one identifier always gives one
  // GUID.
  std::uint64_t high = Fnv1a(identifier, 0xCBF29CE484222325ull);
  std::uint64_t low = Fnv1a(identifier, 0x84222325CBF29CE4ull);
  GUID id;
  // Data1 and Data2 take the top 48 bits of high, Data3 keeps its low 12 bits, and Data4 takes
  // low's bytes from the most significant down.
  id.Data1 = static_cast<std::uint32_t>(high >> 32);
  id.Data2 = static_cast<std::uint16_t>(high >> 16);
  // A name-based GUID: version 5 in Data3, the RFC 4122 variant in Data4[0].
  id.Data3 = static_cast<std::uint16_t>((high & 0x0FFF) | 0x5000);
  for (int i = 0; i < 8; ++i) id.Data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  id.Data4[0] = static_cast<std::uint8_t>((id.Data4[0] & 0x3F) | 0x80);
  return id;
}

const std::vector<Mode>& Modes() {
  // Built on the first call from the synthesizer's voice list, in its order, and never changed
  // afterward, so pointers into it such as those FindMode returns stay valid; C++ runs this static
  // initialization once even with several threads.
  static const std::vector<Mode> modes = [] {
    std::vector<Mode> built;
    for (const VoiceInfo& voice : Synthesizer::Instance().Voices()) built.push_back(MakeMode(voice));
    return built;
  }();
  return modes;
}

// Linear search: the first mode with that GUID wins, and an unknown GUID gives nullptr.
const Mode* FindMode(const GUID& mode_id) {
  for (const Mode& mode : Modes()) {
    if (mode.info.gModeID == mode_id) return &mode;
  }
  return nullptr;
}

}  // namespace speech
