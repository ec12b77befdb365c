// The far end's control socket and the farend tool: a connection survives junk, the
// tool drives the lines of the process that holds them.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/local_socket.h"
#include "tests/runtimes/tapi/tapi_fixture.h"
#include "tests/support/program_run.h"

namespace tapitest {
namespace {

// Reads one byte at a time up to the newline, so the following reply stays unread; the newline is
// dropped, and end of stream or an error ends the line.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

using FarEndTest = TapiTest;

TEST_F(FarEndTest, JunkGetsAnErrorAndTheConnectionStays) {
  Start();
  const int fd = platform::ConnectLocalService("tapi.farend");
  ASSERT_GE(fd, 0);
  // Seven malformed commands, each wrong in a different way, followed by one valid LINES command.
  const std::string commands =
      "\n"
      "WHATEVER 1 2 3\n"
      "RING 9\n"
      "RING 1 after=soon\n"
      "DIGITS 1 12x\n"
      "OUTCOME 555 maybe\n"
      "STATUS 1 \"unclosed\n"
      "LINES\n";
  // All commands go in one write; the replies come back one line each, in order.
  ASSERT_EQ(write(fd, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReadLine(fd).rfind("ERR", 0), 0u);
  }
  // A valid command after the junk still works on the same connection and answers with the line
  // count.
  EXPECT_EQ(ReadLine(fd), "OK 2");
  close(fd);
}

TEST_F(FarEndTest, TheToolDrivesTheLinesOfTheHoldingProcess) {
  Start();
  // The farend tool is a separate program in the bin directory that reaches the lines held by this
  // test process.
  const std::string tool = std::string(std::getenv("QRVLX_BIN_DIR")) + "/farend";
  const auto status = testing_support::RunProgram({tool, "--tapi", "STATUS", "1"});
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_EQ(status.output.rfind("OK open=yes address=2001 rings=1 calls=none", 0), 0u) << status.output;
  // "name=J Smith" is one argument, so the space survives without quoting.
  const auto ring = testing_support::RunProgram({tool, "--tapi", "RING", "1", "name=J Smith"});
  EXPECT_EQ(ring.exit_code, 0) << ring.output;
  EXPECT_NE(Offered(), 0u);
  const auto junk = testing_support::RunProgram({tool, "--tapi", "HOLD", "1"});
  // A command the far end refuses makes the tool exit with 1 and print the ERR reply.
  EXPECT_EQ(junk.exit_code, 1);
  EXPECT_EQ(junk.output.rfind("ERR", 0), 0u);
}

}  // namespace
}  // namespace tapitest
