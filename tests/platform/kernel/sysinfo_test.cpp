// System and module information.
#include "platform/kernel/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

using namespace platform;

namespace {

// A byte in this program's image, used to ask which file an address belongs to.
const char program_object = 0;

}  // namespace

TEST(SysInfo, VersionNamesAndDirectories) {
  auto version = GetVersionEx();
  ASSERT_TRUE(version);
  struct utsname names{};
  ASSERT_EQ(uname(&names), 0);
  std::string release = names.release;
  // rfind at position 0 tests that the kernel release starts with "major.minor".
  EXPECT_EQ(release.rfind(std::to_string(version->major) + "." + std::to_string(version->minor), 0), 0u);
  EXPECT_EQ(version->platform_id, VER_PLATFORM_WIN32_NT);

  char host[256] = {};
  // The buffer is zeroed and one byte is held back, so the name stays terminated if it is cut
  // short.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(GetComputerName().value_or(""), host);
  EXPECT_EQ(GetWindowsDirectory().value_or(""), WindowsDirectory().string());
  auto system = GetSystemDirectory();
  ASSERT_TRUE(system);
  EXPECT_TRUE(std::filesystem::is_directory(*system));

  // An object of this program, and a function of the platform library.
  auto self = ModuleFileName(&program_object);
  ASSERT_TRUE(self);
  // Compared with the kernel's link to the running executable.
  EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe"));
  // An address inside the platform library, so the result names that library's file.
  auto platform_library = ModuleFileName(reinterpret_cast<const void*>(&GetVersionEx));
  ASSERT_TRUE(platform_library);
  // The versioned file the library's links lead to.
  EXPECT_TRUE(platform_library->filename().string().starts_with("libqrvlx_platform.so.")) << *platform_library;
  EXPECT_EQ(PlatformLibraryDirectory().value_or(""), platform_library->parent_path());
  EXPECT_FALSE(LibrarySearchDirectories().empty());
}
