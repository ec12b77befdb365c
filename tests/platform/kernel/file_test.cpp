// The file layer: creation modes, negative error results, positioning, truncation,
// positioned writes and no-replace moves on real files.
#include "platform/kernel/file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/kernel/system_calls.h"
#include "tests/support/test_main.h"

using namespace platform;

namespace {
// Put and Get write and read whole files in binary mode, without going through the layer under
// test.
void Put(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
std::string Get(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(FileLayer, CreationModes) {
  testing_support::TempDir dir;
  auto existing = dir.path() / "existing";
  auto missing = dir.path() / "missing";
  struct Case {
    std::filesystem::path path;
    DWORD creation;
    DWORD error;         // 0: opens
    std::string after;   // content afterwards ("-": no file)
  } cases[] = {
      {existing, CREATE_NEW, ERROR_FILE_EXISTS, "old"},
      {missing, CREATE_NEW, 0, ""},
      {existing, CREATE_ALWAYS, 0, ""},
      {existing, OPEN_EXISTING, 0, "old"},
      {missing, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, "-"},
      {dir.path() / "no" / "file", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND, "-"},
      {existing, OPEN_ALWAYS, 0, "old"},
      {missing, OPEN_ALWAYS, 0, ""},
      {existing, TRUNCATE_EXISTING, 0, ""},
      {missing, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, "-"},
  };
  // Each row starts from the same state: existing holds "old" and missing is absent, so rows do
  // not affect each other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " creation " + std::to_string(c.creation));
    Put(existing, "old");
    std::filesystem::remove(missing);
    // A failure returns the Windows error code and also sets GetLastError to it.
    auto file = File::Open(c.path, GENERIC_READ, FILE_SHARE_READ, c.creation);
    if (c.error == 0) {
      ASSERT_TRUE(file);
      EXPECT_EQ(file->close(), ERROR_SUCCESS);
    } else {
      ASSERT_FALSE(file);
      EXPECT_EQ(file.error(), c.error);
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.after == "-") {
      EXPECT_FALSE(std::filesystem::exists(c.path));
    } else {
      EXPECT_EQ(Get(c.path), c.after);
    }
  }
}

TEST(FileLayer, ReadWriteSeekTruncateFlush) {
  testing_support::TempDir dir;
  auto path = dir.path() / "data";
  auto file = File::Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Write("hello world", 11), 11);
  // FILE_END with -5 on the 11-byte file lands at 6, the start of "world".
  EXPECT_EQ(file->Seek(-5, FILE_END), 6);
  char buf[16] = {};
  EXPECT_EQ(file->Read(buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "world");
  // At end of file, Read returns 0.
  EXPECT_EQ(file->Read(buf, sizeof buf), 0);
  EXPECT_EQ(file->Seek(5, FILE_BEGIN), 5);
  // Truncate cuts the file at the current position, 5, leaving "hello".
  EXPECT_EQ(file->Truncate(), 0);
  EXPECT_EQ(file->Size(), 5);
  // From position 5, -6 would land at -1, so Seek returns the negated ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(file->Seek(-6, FILE_CURRENT), -static_cast<std::int64_t>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(file->Flush(), 0);
  EXPECT_EQ(file->close(), ERROR_SUCCESS);
  EXPECT_EQ(Get(path), "hello");
  // A closed handle answers with a negative error.
  EXPECT_EQ(file->Read(buf, 1), -static_cast<long>(ERROR_INVALID_HANDLE));
  // Writing through a read-only handle fails.
  auto reader = File::Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_TRUE(reader);
  // Any negative result counts as failure; the exact code is not checked.
  EXPECT_LT(reader->Write("x", 1), 0);
}

namespace {
// A device that takes at most three bytes a call.
ssize_t ThreeBytesAtATime(int fd, const void* buffer, size_t count, off_t offset) {
  // Forwards to the real pwrite but caps every call at three bytes, forcing short writes.
  return RealSystemCalls().pwrite(fd, buffer, count < 3 ? count : 3, offset);
}
}  // namespace

TEST(FileLayer, WriteAtLeavesThePositionAndFinishesShortWrites) {
  testing_support::TempDir dir;
  auto path = dir.path() / "data";
  auto file = File::Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Write("0123456789", 10), 10);
  ASSERT_EQ(file->Seek(2, FILE_BEGIN), 2);
  {
    // A copy of the real system-call table with only pwrite replaced, installed by hook for this
    // block.
    static SystemCalls short_writes = RealSystemCalls();
    short_writes.pwrite = &ThreeBytesAtATime;
    ScopedSystemCalls hook(short_writes);
    // Eight bytes at offset 4 take pwrite calls of 3, 3 and 2 bytes, and WriteAt still returns 8.
    EXPECT_EQ(file->WriteAt(4, "abcdefgh", 8), 8);
  }
  // Past the end the gap reads as zeros.
  EXPECT_EQ(file->WriteAt(14, "Z", 1), 1);
  EXPECT_EQ(file->WriteAt(-1, "x", 1), -static_cast<long>(ERROR_NEGATIVE_SEEK));
  // The position is where the seek left it.
  char buf[4] = {};
  EXPECT_EQ(file->Read(buf, 3), 3);
  // Read starts at 2, where the Seek left it, and offset 4 now holds 'a' from WriteAt.
  EXPECT_STREQ(buf, "23a");
  EXPECT_EQ(file->close(), ERROR_SUCCESS);
  // The explicit length 15 keeps the two embedded zero bytes in the expected string.
  EXPECT_EQ(Get(path), std::string("0123abcdefgh\0\0Z", 15));
  EXPECT_EQ(file->WriteAt(0, "x", 1), -static_cast<long>(ERROR_INVALID_HANDLE));
}

TEST(FileLayer, MoveReplacesOnlyWhenAsked) {
  testing_support::TempDir dir;
  auto a = dir.path() / "a";
  auto b = dir.path() / "b";
  Put(a, "A");
  Put(b, "B");
  // Without the replace flag, an existing target is refused and keeps its content.
  EXPECT_EQ(MoveFile(a, b), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Get(b), "B");
  EXPECT_EQ(MoveFile(a, b, true), ERROR_SUCCESS);
  EXPECT_EQ(Get(b), "A");
  EXPECT_FALSE(std::filesystem::exists(a));
  // The source is gone after the move, so a second move reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(MoveFile(a, b), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeleteFile(b), ERROR_SUCCESS);
  EXPECT_EQ(DeleteFile(b), ERROR_FILE_NOT_FOUND);
}
