// The enumerator against libespeak-ng's own list of voices, and selection.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "platform/com/guid.h"
#include "tests/runtimes/speech/speech_fixture.h"

namespace speech_test {
namespace {

// The voice names espeak-ng lists (its table writes blanks in names as '_').
std::vector<std::string> EspeakVoiceNames() {
  // pclose is the deleter, so the pipe is closed on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("espeak-ng --voices", "r"), pclose);
  std::vector<std::string> names;
  if (!pipe) return names;
  char line[512];
  // The first line espeak-ng prints is the column header.
  bool header = true;
  while (std::fgets(line, sizeof line, pipe.get())) {
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    std::string priority, language, age_gender, name;
    // The name is the fourth column; any later columns on the line are ignored.
    fields >> priority >> language >> age_gender >> name;
    names.push_back(name);
  }
  return names;
}

TEST_F(SpeechTest, EnumerationListsEveryVoiceWithStableModeIds) {
  std::vector<TTSMODEINFOA> modes = AllModes();
  std::vector<std::string> expected = EspeakVoiceNames();
  ASSERT_FALSE(expected.empty());
  // There must be exactly one mode for each voice espeak-ng lists.
  ASSERT_EQ(modes.size(), expected.size());

  // Multisets, because one voice name can appear more than once in the list.
  std::multiset<std::string> listed(expected.begin(), expected.end());
  std::multiset<std::string> ours;
  std::set<std::string> ids;
  for (const auto& mode : modes) {
    std::string name = mode.szModeName;
    // Blanks are turned into '_' to match the way espeak-ng writes names.
    for (char& c : name) c = c == ' ' ? '_' : c;
    ours.insert(name);
    ids.insert(platform::GuidToString(mode.gModeID));
    EXPECT_EQ(mode.gEngineID, kEspeakEngineId);
    EXPECT_NE(mode.dwInterfaces & TTSI_ITTSATTRIBUTES, 0u);
  }
  EXPECT_EQ(ours, listed);
  // The set drops duplicates, so any repeated id makes it smaller than the mode list.
  EXPECT_EQ(ids.size(), modes.size()) << "mode ids must be unique";

  // A clone at the same position and a second enumerator give the same ids in order.
  enumerator_->Reset();
  ASSERT_EQ(enumerator_->Skip(3), platform::S_OK);
  ComPtr<ITTSEnumA> clone;
  ASSERT_EQ(enumerator_->Clone(clone.Put()), platform::S_OK);
  TTSMODEINFOA fourth;
  ASSERT_EQ(clone->Next(1, &fourth, nullptr), platform::S_OK);
  EXPECT_EQ(fourth.gModeID, modes[3].gModeID);
  ComPtr<ITTSEnumA> again;
  ASSERT_EQ(platform::CoCreateInstance(CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL, IID_ITTSEnumA,
                                       again.PutVoid()),
            platform::S_OK);
  // One more entry than there are modes is asked for, so Next returns S_FALSE and reports in
  // fetched how many it filled.
  std::vector<TTSMODEINFOA> second(modes.size() + 1);
  ULONG fetched = 0;
  EXPECT_EQ(again->Next(static_cast<ULONG>(second.size()), second.data(), &fetched), platform::S_FALSE);
  ASSERT_EQ(fetched, modes.size());
  for (std::size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(second[i].gModeID, modes[i].gModeID);
}

TEST_F(SpeechTest, FindPicksTheModeThatMatchesAndSelectRefusesUnknownModes) {
  ComPtr<ITTSFindA> find;
  ASSERT_EQ(platform::CoCreateInstance(CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL, IID_ITTSFindA,
                                       find.PutVoid()),
            platform::S_OK);
  TTSMODEINFOA english = EnglishMode();
  TTSMODEINFOA wanted{};
  // Only the name is filled in; every other field of the wanted mode stays zero.
  std::snprintf(wanted.szModeName, sizeof wanted.szModeName, "%s", english.szModeName);
  TTSMODEINFOA found{};
  ASSERT_EQ(find->Find(&wanted, nullptr, &found), platform::S_OK);
  EXPECT_EQ(found.gModeID, english.gModeID);

  auto* dest = new RecordingDestination();
  ComPtr<ITTSCentralA> engine;
  // An arbitrary id that matches no mode.
  GUID unknown{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(find->Select(unknown, engine.Put(), static_cast<IAudio*>(dest)), TTSERR_INVALIDMODE);
  // A refused Select leaves the engine pointer null.
  EXPECT_FALSE(engine);
  // A null destination is refused as an invalid argument even for a known mode.
  EXPECT_EQ(find->Select(english.gModeID, engine.Put(), nullptr), platform::E_INVALIDARG);
  ASSERT_EQ(find->Select(english.gModeID, engine.Put(), static_cast<IAudio*>(dest)), platform::S_OK);
  TTSMODEINFOA selected{};
  ASSERT_EQ(engine->ModeGet(&selected), platform::S_OK);
  EXPECT_EQ(selected.gModeID, english.gModeID);
  dest->Release();
}

// The engine offers 11025, 8000 and 6000 Hz in that order and takes the first the
// destination accepts; a destination that takes none cannot be selected.
TEST_F(SpeechTest, FormatIsNegotiatedWithTheDestination) {
  struct Case {
    DWORD accepted;
    HRESULT result;
    std::vector<DWORD> offered;
  };
  // For each case, offered lists the rates the engine tried, in order, up to the first one
  // accepted, or all three when none is.
  const Case cases[] = {
      {11025, platform::S_OK, {11025}},
      {8000, platform::S_OK, {11025, 8000}},
      {6000, platform::S_OK, {11025, 8000, 6000}},
      {22050, TTSERR_WAVEFORMATNOTSUPPORTED, {11025, 8000, 6000}},
  };
  TTSMODEINFOA english = EnglishMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accepted);
    // The destination accepts only the given rate and records each rate offered to it.
    auto* dest = new RecordingDestination(c.accepted);
    ComPtr<ITTSCentralA> engine;
    EXPECT_EQ(enumerator_->Select(english.gModeID, engine.Put(), static_cast<IAudio*>(dest)), c.result);
    EXPECT_EQ(dest->offered_rates, c.offered);
    // Each case releases its own destination.
    dest->Release();
  }
}

}  // namespace
}  // namespace speech_test
