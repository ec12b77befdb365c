// Last-error values and message texts.
#include "platform/kernel/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "tests/support/test_main.h"

using namespace platform;

// A fresh thread reads ERROR_SUCCESS, not the code set just above, so the last error is kept per
// thread.
TEST(LastError, PerThreadMappedAndDescribed) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread([] { EXPECT_EQ(GetLastError(), ERROR_SUCCESS); }).join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  struct Case {
    int err;
    DWORD code;
  } cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
               {EEXIST, ERROR_ALREADY_EXISTS}, {ENOSPC, ERROR_DISK_FULL},
               {EBADF, ERROR_INVALID_HANDLE},  {12345, ERROR_GEN_FAILURE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // The mapped code is both returned and stored as the last error; 12345 is outside the table
    // and falls back to ERROR_GEN_FAILURE.
    EXPECT_EQ(SetLastErrorFromErrno(c.err), c.code);
    EXPECT_EQ(GetLastError(), c.code);
  }

  std::string text;
  EXPECT_EQ(FormatMessage(ERROR_FILE_NOT_FOUND, text), ERROR_SUCCESS);
  EXPECT_EQ(text, "The system cannot find the file specified.\r\n");
  // A code with no message text fails with ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(FormatMessage(99999, text), ERROR_MR_MID_NOT_FOUND);
}
