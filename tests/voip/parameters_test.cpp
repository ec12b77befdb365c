// Reading and writing the parameters of an IPLink device object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/last_error.h"
#include "voip/parameters.h"

namespace {

// Every refused access in RefusedAccesses must return this code instead of 0.
constexpr std::uint32_t kInvalid = platform::ERROR_INVALID_PARAMETER;

// The '?' fill shows whether Get wrote a terminator: c_str() cuts the result at the first NUL, and
// without one the '?' bytes would show in the text.
std::string GetText(const voip::Parameters& p, int id, std::size_t size = 256) {
  std::string buffer(size, '?');
  EXPECT_EQ(p.Get(id, buffer.data(), size), 0u);
  return buffer.c_str();
}

std::int32_t GetNumber(const voip::Parameters& p, int id) {
  // The -99 start value shows up in a failed comparison when Get writes nothing into v.
  std::int32_t v = -99;
  EXPECT_EQ(p.Get(id, &v, sizeof v), 0u);
  return v;
}

TEST(VoipParameters, DefaultsAndEachNumberItsOwn) {
  voip::Parameters p;
  // Each pair is an id and the number a fresh Parameters object must report for it.
  const std::pair<int, std::int32_t> defaults[] = {{1296, 0}, {1536, 0}, {1537, 30}, {1538, 1}, {1539, 0}, {1540, 0}};
  for (auto [id, value] : defaults) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GetNumber(p, id), value);
  }
  const std::int32_t rate = 5;
  // Setting 1539 changes only 1539: the neighbouring ids 1538 and 1540 keep their defaults.
  ASSERT_EQ(p.Set(1539, &rate, sizeof rate), 0u);
  EXPECT_EQ(GetNumber(p, 1539), 5);
  EXPECT_EQ(GetNumber(p, 1540), 0);
  EXPECT_EQ(GetNumber(p, 1538), 1);
}

TEST(VoipParameters, TextsAreCutAndCopiedUpToTheGivenSize) {
  voip::Parameters p;
  const std::string hundred(100, 'a');
  ASSERT_EQ(p.Set(1289, hundred.c_str(), hundred.size() + 1), 0u);
  // 100 characters are stored but 79 come back, so the stored text is cut to 79 characters.
  EXPECT_EQ(GetText(p, 1289), std::string(79, 'a'));
  // A read size of 5 gives 4 characters and the terminator.
  EXPECT_EQ(GetText(p, 1289, 5), "aaaa");
  // A text without terminator ends at the given size.
  ASSERT_EQ(p.Set(1280, "12345", 3), 0u);
  EXPECT_EQ(GetText(p, 1280), "123");
  // An id that was never set reads as an empty text.
  EXPECT_EQ(GetText(p, 1032), "");
}

TEST(VoipParameters, RefusedAccesses) {
  voip::Parameters p;
  char buffer[8] = {};
  const std::int32_t one = 1;
  struct Case {
    const char* name;
    std::uint32_t result;
  } cases[] = {
      {"get id 2000", p.Get(2000, buffer, sizeof buffer)},
      {"set id 2000", p.Set(2000, "x", 2)},
      {"get size 0", p.Get(1290, buffer, 0)},
      {"set size 0", p.Set(1280, "x", 0)},
      {"set a received text", p.Set(1024, "x", 2)},
      {"number in 2 bytes", p.Set(1537, &one, 2)},
      {"number read into 2 bytes", p.Get(1537, buffer, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, kInvalid);
  }
  // The refused Set of 1024 left that received text empty.
  EXPECT_EQ(GetText(p, 1024), "");
}

}  // namespace
