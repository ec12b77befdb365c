// The file layer's error texts: the named numbers, the network range, and the rest.
#include "channels/file_errors.h"

#include <gtest/gtest.h>

namespace qrvlx {
namespace {

TEST(FileErrorTexts, NamedNetworkAndUnknownNumbers) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {2, "2 File not found"},         {36, "36 SHARE buffer overflow"}, {50, "50 Network error"},
      {88, "88 Network error"},        {37, "37 (Unknown DOS error)"},   {-5, "-5 (Unknown DOS error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(FileErrorText(c.error), c.text);
  }
}

}  // namespace
}  // namespace qrvlx
