// The audio ring: wrap-around, reads of the oldest bytes, a block larger than the
// free space.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/ui/prompter.h"
#include "ttsdest/cache.h"

namespace {

using ttsdest::CCache;

// Trace: 95 bytes 0..94 are written and 85 are read, leaving 10. Adding 20 gives fill 30 and free
// 70. A read of 100 yields only 30 (85..94, then 200..219) and leaves the read position wrapped to
// 15. A further read on the empty ring returns 0.
TEST(Cache, DataWrapsAroundTheEndOfTheRing) {
  ttsdest::CLogFile log(ttsdest::CLogFile::Unopened{});
  CCache cache;
  ASSERT_TRUE(cache.Create(100));
  std::vector<std::uint8_t> first(95), sink(100);
  std::iota(first.begin(), first.end(), 0);
  std::uint32_t stored = 0;
  ASSERT_EQ(cache.DataAdd(first.data(), 95, &stored, log), platform::S_OK);
  ASSERT_EQ(cache.Read(sink.data(), 85), 85u);
  // Ten bytes are held at offset 85; twenty more go to 95..99 and 0..14.
  ASSERT_EQ(cache.ReadPosition(), 85u);
  ASSERT_EQ(cache.Fill(), 10u);
  std::vector<std::uint8_t> more(20);
  std::iota(more.begin(), more.end(), 200);
  ASSERT_EQ(cache.DataAdd(more.data(), 20, &stored, log), platform::S_OK);
  EXPECT_EQ(stored, 20u);
  EXPECT_EQ(cache.Fill(), 30u);
  EXPECT_EQ(cache.FreeSpace(), 70u);
  std::vector<std::uint8_t> out(30);
  ASSERT_EQ(cache.Read(out.data(), 100), 30u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], 85 + i);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(out[static_cast<std::size_t>(10 + i)], 200 + i);
  EXPECT_EQ(cache.ReadPosition(), 15u);
  EXPECT_EQ(cache.Read(out.data(), 10), 0u);
}

// A 100-byte block into a 64-byte ring still returns S_OK but reports only 64 stored. Once the
// ring is full, even a 1-byte add returns E_FAIL. Empty resets both fill and read position to 0.
TEST(Cache, ABlockLargerThanTheFreeSpaceIsCut) {
  auto prompter = std::make_shared<platform::ui::ScriptedPrompter>();
  platform::ui::ScopedPrompter scoped(prompter);
  ttsdest::CLogFile log(ttsdest::CLogFile::Unopened{});
  CCache cache;
  ASSERT_TRUE(cache.Create(64));
  std::vector<std::uint8_t> block(100, 1);
  std::uint32_t stored = 0;
  EXPECT_EQ(cache.DataAdd(block.data(), 100, &stored, log), platform::S_OK);
  EXPECT_EQ(stored, 64u);
  EXPECT_EQ(cache.FreeSpace(), 0u);
  EXPECT_EQ(cache.DataAdd(nullptr, 1, &stored, log), platform::E_FAIL);
  cache.Empty();
  EXPECT_EQ(cache.Fill(), 0u);
  EXPECT_EQ(cache.ReadPosition(), 0u);
}

}  // namespace
