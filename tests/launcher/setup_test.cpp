// The setup program on small distributions made from the build tree's files, in
// fresh machine roots: install, again, a copy to a prefix, removal, and the ways an
// installation is refused without leaving anything half-made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "launcher/setup/product.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/root.h"
#include "tests/support/program_run.h"
#include "tests/support/test_main.h"

namespace {

namespace fs = std::filesystem;
namespace registry = platform::registry;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::TempRoot;

const std::string kSoftware = "HKEY_LOCAL_MACHINE\\SOFTWARE";
const std::string kProduct = kSoftware + "\\" + std::string(setup::kProductKey);
// Class registrations live under this key; ClassesServedFrom and ExpectNothingInstalled both scan
// its subkeys.
const std::string kClasses = "HKEY_CLASSES_ROOT\\CLSID";

// QRVLX_BIN_DIR names the build's bin folder; its parent, made canonical, is the build tree whose
// bin, lib and share folders each distribution draws on.
fs::path BuildDir() { return fs::canonical(fs::path(std::getenv("QRVLX_BIN_DIR")).parent_path()); }

// A distribution in `root`: the setup program copied (it finds its tree from its
// own file), the libraries and the prompt files linked from the build tree. `omit`
// leaves one of them out.
fs::path MakeDistribution(const fs::path& root, const std::string& omit = {}) {
  const fs::path build = BuildDir();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "lib");
  fs::create_directories(root / "share/qrvlx/prompts/32k");
  fs::copy_file(build / "bin/setup", root / "bin/setup");
  for (const char* library : {"libqrvlx.so", "libqrvlx_platform.so"}) {
    // Only the two unversioned library names can be left out by `omit`; the versioned names below
    // are always linked.
    if (omit != library) fs::create_symlink(build / "lib" / library, root / "lib" / library);
  }
  // The names the programs load the libraries by, as every distribution holds them.
  for (const char* library : {"libqrvlx.so.2", "libqrvlx_platform.so.2"}) {
    fs::create_symlink(build / "lib" / library, root / "lib" / library);
  }
  // Leaving out "prompts" drops both D.ipf and S.ipf, so the prompts folder still exists but is
  // empty.
  if (omit != "prompts") {
    for (const char* file : {"D.ipf", "S.ipf"}) {
      fs::create_symlink(build / "share/qrvlx/prompts/32k" / file, root / "share/qrvlx/prompts/32k" / file);
    }
  }
  return root;
}

testing_support::ProgramResult RunSetup(const fs::path& tree, std::vector<std::string> args = {}) {
  // The program run is the distribution's own bin/setup, so setup takes that distribution as its
  // tree; the arguments follow it.
  args.insert(args.begin(), (tree / "bin/setup").string());
  return RunProgram(args);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything below a folder: each entry's relative path and, for files, content;
// for links, target.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // An ordered map makes two snapshots equal exactly when they hold the same names with the same
  // contents, whatever order the folder iterator visited them in.
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // With the error_code overload, a folder that cannot be opened gives the end iterator at once,
  // so the snapshot is empty instead of throwing.
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(folder).string();
    // The registry's lock file is left out of every snapshot, so it never makes two snapshots of
    // the machine root differ.
    if (name == "registry/.lock") continue;
    // Links are tested first because is_regular_file follows them; a link to a file is recorded by
    // its target, not by the content it reaches.
    if (it->is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      entries[name] = ReadFile(it->path());
    } else {
      // Folders, and any other kind of entry, are recorded only as "<dir>".
      entries[name] = "<dir>";
    }
  }
  return entries;
}

// The classes registered with a server in `folder`.
int ClassesServedFrom(const fs::path& folder) {
  int count = 0;
  for (const std::string& clsid : registry::SubKeys(kClasses)) {
    // The default value of InProcServer32 is the server's path; a class without one gives no value
    // and is not counted.
    auto server = registry::GetString(kClasses + "\\" + clsid + "\\InProcServer32", "");
    // The "/" keeps a sibling folder out: for a folder named dist, dist/lib/libqrvlx.so counts but
    // dist2/lib/libqrvlx.so does not.
    if (server && server->starts_with(folder.string() + "/")) ++count;
  }
  return count;
}

// Nothing of the product anywhere in the machine root.
void ExpectNothingInstalled(const TempRoot& root) {
  // The SOFTWARE key itself must remain, but with no subkeys under it.
  EXPECT_TRUE(registry::KeyExists(kSoftware));
  EXPECT_TRUE(registry::SubKeys(kSoftware).empty());
  EXPECT_TRUE(registry::SubKeys(kClasses).empty());
  // Any other key under HKEY_CLASSES_ROOT, such as a ProgID, fails here.
  for (const std::string& key : registry::SubKeys("HKEY_CLASSES_ROOT")) EXPECT_EQ(key, "CLSID");
  EXPECT_FALSE(fs::exists(root.path() / "windows/qrvlx.ini"));
}

TEST(Setup, RegistersItsTreeOnceAndRemovesEverything) {
  TempRoot root;
  TempDir dir;
  const fs::path tree = MakeDistribution(dir.path() / "dist");

  auto first = RunSetup(tree);
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_EQ(registry::GetString(kProduct, "InstallDir"), tree.string());
  EXPECT_TRUE(registry::GetString(kProduct, "Version").has_value());
  EXPECT_GT(ClassesServedFrom(tree), 0);
  // The settings file written holds exactly the [Voice] section, naming both prompt files inside
  // the tree.
  EXPECT_EQ(ReadFile(root.path() / "windows/qrvlx.ini"),
            "[Voice]\nIPFD=" + (tree / "share/qrvlx/prompts/32k/D.ipf").string() + "\nIPFS=" +
                (tree / "share/qrvlx/prompts/32k/S.ipf").string() + "\n");

  const auto installed = Snapshot(root.path());
  auto second = RunSetup(tree);
  EXPECT_EQ(second.exit_code, 0) << second.output;
  // A second install over the same tree must leave the machine root exactly as the first one did.
  EXPECT_EQ(Snapshot(root.path()), installed);

  // A class the server's own unregistration leaves behind, as the audio destination
  // does while it has a Transfer key, with its ProgID.
  const std::string leftover = kClasses + "\\{11111111-2222-3333-4444-555555555555}";
  fs::create_directories(tree / "lib/qrvlx");
  std::ofstream(tree / "lib/qrvlx/libttsdest.so") << "not loadable";
  ASSERT_TRUE(registry::CreateKey(leftover + "\\Transfer"));
  ASSERT_TRUE(registry::CreateKey(leftover + "\\InProcServer32"));
  ASSERT_EQ(registry::SetString(leftover + "\\InProcServer32", "", (tree / "lib/qrvlx/libttsdest.so").string()), 0u);
  ASSERT_TRUE(registry::CreateKey("HKEY_CLASSES_ROOT\\TtsDest.Leftover\\CLSID"));
  ASSERT_EQ(registry::SetString("HKEY_CLASSES_ROOT\\TtsDest.Leftover\\CLSID", "",
                                "{11111111-2222-3333-4444-555555555555}"), 0u);

  // Removal must also take the leftover class and its ProgID, since ExpectNothingInstalled allows
  // no subkeys under CLSID and no key but CLSID under HKEY_CLASSES_ROOT.
  auto removed = RunSetup(tree, {"--uninstall"});
  EXPECT_EQ(removed.exit_code, 0) << removed.output;
  ExpectNothingInstalled(root);

  // An unknown option is refused with exit code 2 and the usage text.
  auto usage = RunSetup(tree, {"--bogus"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_NE(usage.output.find("Usage: setup"), std::string::npos);
}

TEST(Setup, KeepsAnExistingSettingsFile) {
  TempRoot root;
  TempDir dir;
  const fs::path tree = MakeDistribution(dir.path() / "dist");
  // The file's name is upper case, while setup's own file is checked as qrvlx.ini above.
  const fs::path settings = platform::WindowsDirectory() / "QRVLX.INI";
  std::ofstream(settings) << "[Control]\nLogDir=/var/log/ivr\n";

  auto run = RunSetup(tree);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("existing settings file was kept"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(settings), "[Control]\nLogDir=/var/log/ivr\n");
  // The Windows folder holds only that one file: setup wrote no second settings file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(platform::WindowsDirectory()), fs::directory_iterator()), 1);

  // Not setup's file: removal leaves it too.
  EXPECT_EQ(RunSetup(tree, {"--uninstall"}).exit_code, 0);
  EXPECT_EQ(ReadFile(settings), "[Control]\nLogDir=/var/log/ivr\n");
}

TEST(Setup, CopiesToAPrefixAndRegistersTheCopy) {
  TempRoot root;
  TempDir dir;
  const fs::path tree = MakeDistribution(dir.path() / "dist");
  // The target's name holds a blank, an apostrophe and double quotes; the registry value and the
  // settings file must still carry it unchanged.
  const fs::path target = dir.path() / "in st'all \"x\"";

  auto run = RunSetup(tree, {"--prefix", target.string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::is_symlink(target / "lib/libqrvlx.so"));  // links kept as links
  EXPECT_TRUE(fs::is_regular_file(target / "bin/setup"));
  EXPECT_EQ(registry::GetString(kProduct, "InstallDir"), target.string());
  EXPECT_GT(ClassesServedFrom(target), 0);
  // After the copy, no registered class points into the source tree any more.
  EXPECT_EQ(ClassesServedFrom(tree), 0);
  EXPECT_NE(ReadFile(root.path() / "windows/qrvlx.ini").find(target.string() + "/share/qrvlx/prompts/32k/D.ipf"),
            std::string::npos);
  // No temporary sibling left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  // Both snapshots are taken after the first copy; the second run names the same target with a
  // trailing slash and must change neither the machine root nor the copy.
  const auto machine = Snapshot(root.path());
  const auto copy = Snapshot(target);
  auto again = RunSetup(tree, {"--prefix", target.string() + "/"});
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(Snapshot(root.path()), machine);
  EXPECT_EQ(Snapshot(target), copy);
}

TEST(Setup, RefusesATargetItCannotUseAndChangesNothing) {
  TempDir dir;
  const fs::path tree = MakeDistribution(dir.path() / "dist");
  std::ofstream(dir.path() / "a-file") << "x";
  fs::create_directories(dir.path() / "occupied");
  std::ofstream(dir.path() / "occupied/notes.txt") << "mine";

  struct Case {
    const char* label;
    fs::path target;
  };
  const Case cases[] = {
      {"a file", dir.path() / "a-file"},
      {"a folder that cannot be written", "/proc/qrvlx-setup-target"},
      {"a folder whose parent is missing", dir.path() / "missing/target"},
      {"inside its own tree", tree / "share/installed"},
      {"its own tree", tree},
      {"a folder around its own tree", dir.path()},
      {"a folder holding something else", dir.path() / "occupied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh machine root, so ExpectNothingInstalled sees only what that one
    // refused run left.
    TempRoot root;
    // The snapshot covers the tree, a-file and occupied, so any partial copy, temporary folder or
    // touched file inside dir makes it differ afterwards.
    const auto before = Snapshot(dir.path());
    auto run = RunSetup(tree, {"--prefix", c.target.string()});
    // Exit code 4 is what every refused target must give.
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_NE(run.output.find("Nothing was installed"), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(dir.path()), before);
    ExpectNothingInstalled(root);
  }
}

TEST(Setup, NamesWhatTheDistributionLacksAndCopiesNothing) {
  struct Case {
    std::string omit;
    std::string named;
  };
  const Case cases[] = {
      {"libqrvlx.so", "libqrvlx.so"},
      {"libqrvlx_platform.so", "libqrvlx_platform.so"},
      {"prompts", "the prompt files D.ipf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omit);
    TempRoot root;
    TempDir dir;
    const fs::path tree = MakeDistribution(dir.path() / "dist", c.omit);
    // Each incomplete distribution is run both in place and with a prefix, and both runs must be
    // refused with exit code 3.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                  std::vector<std::string>{"--prefix", (dir.path() / "to").string()}}) {
      auto run = RunSetup(tree, args);
      EXPECT_EQ(run.exit_code, 3);
      EXPECT_NE(run.output.find("lacks " + c.named), std::string::npos) << run.output;
      // No prefix folder may be made before the distribution is found incomplete.
      EXPECT_FALSE(fs::exists(dir.path() / "to"));
      ExpectNothingInstalled(root);
    }
  }
}

TEST(Setup, RepairsAProductKeyThatPointsNowhere) {
  TempRoot root;
  TempDir dir;
  const fs::path tree = MakeDistribution(dir.path() / "dist");
  const std::string gone = "/nonexistent/qrvlx";
  // A class whose server lies under the product's stale install folder, which does not exist.
  const std::string stale = kClasses + "\\{99999999-2222-3333-4444-555555555555}";
  ASSERT_TRUE(registry::CreateKey(kProduct));
  ASSERT_EQ(registry::SetString(kProduct, "InstallDir", gone), 0u);
  ASSERT_TRUE(registry::CreateKey(stale + "\\InProcServer32"));
  ASSERT_EQ(registry::SetString(stale + "\\InProcServer32", "", gone + "/lib/libqrvlx.so"), 0u);

  auto run = RunSetup(tree);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The output must name the stale folder that the product key pointed to.
  EXPECT_NE(run.output.find(gone), std::string::npos) << run.output;
  EXPECT_EQ(registry::GetString(kProduct, "InstallDir"), tree.string());
  // The class served from the stale folder is removed, while the tree's own classes are registered
  // again.
  EXPECT_FALSE(registry::KeyExists(stale));
  EXPECT_GT(ClassesServedFrom(tree), 0);
}

}  // namespace
