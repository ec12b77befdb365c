// ITTSEnumA and ITTSFindA; see enumerator.h.
#include "platform/com/ref_counted.h"
#include "runtimes/speech/src/enumerator.h"

#include <atomic>
#include <cstring>

#include "runtimes/speech/src/engine.h"
#include "runtimes/speech/src/modes.h"
#include "runtimes/speech/src/module_count.h"

namespace speech {
namespace {

using platform::E_INVALIDARG;
using platform::E_NOINTERFACE;
using platform::E_POINTER;
using platform::S_FALSE;
using platform::S_OK;

// A wanted text that is empty asks for nothing, so it never matches; otherwise the two texts must
// be equal byte for byte, case included.
bool SameText(const char* wanted, const char* have) { return wanted[0] != '\0' && std::strcmp(wanted, have) == 0; }

// How well a mode matches the wanted one: the ranks of the fields that the wanted
// record gives and the mode has alike.
ULONG Score(const TTSMODEINFOA& wanted, const TTSMODEULONGS& ranks, const TTSMODEINFOA& have) {
  ULONG score = 0;
  if (wanted.gEngineID != GUID{} && wanted.gEngineID == have.gEngineID) score += ranks.gEngineID;
  if (SameText(wanted.szMfgName, have.szMfgName)) score += ranks.szMfgName;
  if (SameText(wanted.szProductName, have.szProductName)) score += ranks.szProductName;
  if (wanted.gModeID != GUID{} && wanted.gModeID == have.gModeID) score += ranks.gModeID;
  if (SameText(wanted.szModeName, have.szModeName)) score += ranks.szModeName;
  if (wanted.language.LanguageID != 0 && wanted.language.LanguageID == have.language.LanguageID)
    score += ranks.LanguageID;
  if (SameText(wanted.language.szDialect, have.language.szDialect)) score += ranks.szDialect;
  if (SameText(wanted.szSpeaker, have.szSpeaker)) score += ranks.szSpeaker;
  if (SameText(wanted.szStyle, have.szStyle)) score += ranks.szStyle;
  if (wanted.wGender != GENDER_NEUTRAL && wanted.wGender == have.wGender) score += ranks.wGender;
  if (wanted.wAge != 0 && wanted.wAge == have.wAge) score += ranks.wAge;
  // The three bit masks score when the mode has every bit the wanted record asks for, so a wanted
  // mask of 0 scores for every mode and lifts all scores alike.
  if ((wanted.dwFeatures & have.dwFeatures) == wanted.dwFeatures) score += ranks.dwFeatures;
  if ((wanted.dwInterfaces & have.dwInterfaces) == wanted.dwInterfaces) score += ranks.dwInterfaces;
  if ((wanted.dwEngineFeatures & have.dwEngineFeatures) == wanted.dwEngineFeatures) score += ranks.dwEngineFeatures;
  return score;
}

// One object serves both interfaces; position_ is the index of the next mode Next hands out, and
// Next and Skip never move it past the size of Modes().
class Enumerator final : public platform::RefCounted<ITTSEnumA, ITTSFindA> {
 public:
  explicit Enumerator(std::size_t position = 0) : position_(position) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == IID_ITTSEnumA) {
      *object = static_cast<ITTSEnumA*>(this);
    } else if (iid == IID_ITTSFindA) {
      *object = static_cast<ITTSFindA*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // Copies up to count mode records from the current position: asking for 3 with 2 left gives 2,
  // sets *fetched to 2 and answers S_FALSE, while a count of 0 answers S_OK without touching
  // modes.
  HRESULT Next(ULONG count, PTTSMODEINFOA modes, ULONG* fetched) override {
    if (!modes && count > 0) return E_INVALIDARG;
    const auto& all = Modes();
    ULONG given = 0;
    while (given < count && position_ < all.size()) modes[given++] = all[position_++].info;
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  // Moves by at most what is left: with 2 modes left, Skip(5) moves 2 and answers S_FALSE.
  HRESULT Skip(ULONG count) override {
    const auto& all = Modes();
    std::size_t left = all.size() - position_;
    position_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The copy starts at this enumerator's position and then moves on its own; the caller gets the
  // new object's first reference, with no QueryInterface call.
  HRESULT Clone(ITTSEnumA** copy) override {
    if (!copy) return E_INVALIDARG;
    *copy = new Enumerator(position_);
    return S_OK;
  }
  // *central is cleared first so a failure leaves no stale pointer, and a GUID that is not one of
  // Modes() gives TTSERR_INVALIDMODE before any engine is made.
  HRESULT Select(GUID mode_id, ITTSCentralA** central, IUnknown* audio) override {
    if (!central) return E_INVALIDARG;
    *central = nullptr;
    const Mode* mode = FindMode(mode_id);
    if (!mode) return TTSERR_INVALIDMODE;
    return CreateEngine(*mode, audio, central);
  }

  // Picks the highest-scoring mode; the comparison is strict, so among equal scores the earliest
  // mode in Modes() wins, and some mode is returned whenever any exist, even if no field matched.
  HRESULT Find(PTTSMODEINFOA wanted, PTTSMODEULONGS ranks, PTTSMODEINFOA found) override {
    if (!wanted || !found) return E_INVALIDARG;
    const auto& all = Modes();
    if (all.empty()) return TTSERR_INVALIDMODE;
    // Without ranks every field weighs 1: a wanted record that gives only a language id, with
    // gender neutral, age 0 and the masks 0, scores 4 on a mode of that language and 3 on every
    // other.
    TTSMODEULONGS equal{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const TTSMODEULONGS& weights = ranks ? *ranks : equal;
    const Mode* best = &all.front();
    ULONG best_score = Score(*wanted, weights, best->info);
    for (const Mode& mode : all) {
      ULONG score = Score(*wanted, weights, mode.info);
      if (score > best_score) {
        best = &mode;
        best_score = score;
      }
    }
    *found = best->info;
    return S_OK;
  }

 private:
  ~Enumerator() override = default;
  std::size_t position_;
  LiveObject live_;
};

}  // namespace

// QueryInterface adds the caller's reference and Release drops the creating one, so on success the
// caller holds the only reference and on failure the object is destroyed with *object left null.
HRESULT CreateEnumerator(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* enumerator = new Enumerator();
  HRESULT hr = static_cast<ITTSEnumA*>(enumerator)->QueryInterface(iid, object);
  static_cast<ITTSEnumA*>(enumerator)->Release();
  return hr;
}

}  // namespace speech
