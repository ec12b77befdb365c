// The launcher as the CD runs it: a table of command lines against a fresh machine
// root, with the real setup program beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/setup/product.h"
#include "platform/kernel/registry.h"
#include "tests/support/program_run.h"
#include "tests/support/test_main.h"

namespace {

namespace fs = std::filesystem;
namespace registry = platform::registry;
using testing_support::RunProgram;
using testing_support::TempRoot;

const std::string kSoftware = "HKEY_LOCAL_MACHINE\\SOFTWARE";
const std::string kProduct = kSoftware + "\\" + std::string(setup::kProductKey);

fs::path BinDir() { return std::getenv("QRVLX_BIN_DIR"); }

// Runs the launcher and waits for the setup it may have started (which writes its
// message to the launcher's inherited output).
testing_support::ProgramResult Launch(const std::string& command_line) {
  return RunProgram({(BinDir() / "launcher").string(), command_line});
}

bool SetupRan(const testing_support::ProgramResult& run) { return run.output.find("is installed in") != std::string::npos; }

TEST(Launcher, RunsSetupUntilTheProductIsInstalled) {
  TempRoot root;
  const std::string product(setup::kProductKey);

  auto first = Launch(product);
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_TRUE(SetupRan(first)) << first.output;
  EXPECT_EQ(registry::GetString(kProduct, "InstallDir"), fs::canonical(BinDir().parent_path()).string());

  struct Case {
    std::string command_line;
    int exit_code;
  };
  const Case installed[] = {
      {product, 0},
      {product + "   ", 0},      // trailing blanks are cut
      {"", 0},                   // the software key itself
      {"    ", 0},
      {product + "\t", 1},       // a tab is part of the name
      {" " + product, 1},        // leading blanks stay
  };
  for (const Case& c : installed) {
    SCOPED_TRACE("[" + c.command_line + "]");
    auto run = Launch(c.command_line);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // The launcher shows nothing; only a setup it started speaks.
    EXPECT_EQ(SetupRan(run), c.exit_code == 1) << run.output;
  }

  auto removed = RunProgram({(BinDir() / "setup").string(), "--uninstall"});
  EXPECT_EQ(removed.exit_code, 0) << removed.output;
  auto again = Launch(product);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(SetupRan(again));
}

TEST(Launcher, NamesThatReachOutsideTheRegistryFindNothing) {
  // Each of these would find an existing folder if the name were used as a path
  // (the machine root's Windows folder, the file system's root, ...): the lookup
  // must fail, setup run, and no key of that name appear.
  struct Case {
    const char* label;
    std::string command_line;
  };
  const Case cases[] = {
      {"parent folders", "..\\..\\..\\windows"},
      {"parent folders, forward", "../../../windows"},
      {"root folder", "/"},
      {"absolute path", "/tmp"},
      {"percent escapes", "%2E%2E\\%2E%2E\\%2E%2E\\windows"},
      {"percent", "%"},
      {"control characters", "\x01\x02\x1b[0m"},
      {"too long", std::string(5000, 'a')},
      {"just too long", std::string(1024 - 9, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempRoot root;
    ASSERT_TRUE(registry::KeyExists(kSoftware));
    auto run = Launch(c.command_line);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(SetupRan(run)) << run.output;
    // Only the product's vendor key was made, by setup.
    EXPECT_EQ(registry::SubKeys(kSoftware), std::vector<std::string>{std::string(setup::kVendorKey)});
  }
}

TEST(Launcher, TheKeyPathBufferHoldsOneThousandAndTwentyThreeCharacters) {
  // "SOFTWARE\\" and the name fill 1023 characters and the terminator the last one;
  // one more character and the name is not looked up, though its key exists.
  TempRoot root;
  std::string fits;
  for (int i = 0; i < 5; ++i) fits += std::string(200, static_cast<char>('c' + i)) + "\\";
  fits += std::string(1023 - 9 - fits.size(), 'z');
  const std::string too_long = fits + "z";
  ASSERT_TRUE(registry::CreateKey(kSoftware + "\\" + fits));
  ASSERT_TRUE(registry::CreateKey(kSoftware + "\\" + too_long));

  auto found = Launch(fits);
  EXPECT_EQ(found.exit_code, 0);
  EXPECT_FALSE(SetupRan(found));
  auto not_looked_up = Launch(too_long);
  EXPECT_EQ(not_looked_up.exit_code, 1);
  EXPECT_TRUE(SetupRan(not_looked_up));
}

}  // namespace
