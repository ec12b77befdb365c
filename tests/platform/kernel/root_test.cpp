/*
 * Tests platform::MachineRoot and KernelObjectName under testing_support::TempRoot. The root
 * follows the TempRoot in effect and is made again if its directory is removed. It is still found
 * from a thread_local destroyed after the thread's own cache. Object names stay within 100
 * characters of a plain set, and they differ between roots and between names.
 */
#include "platform/kernel/root.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/test_main.h"

TEST(MachineRoot, FollowsEnvironmentAndScopesNames) {
  std::string name_a;
  std::filesystem::path root_a;
  {
    testing_support::TempRoot root;
    root_a = platform::MachineRoot();
    // Compared in canonical form with the temporary root's path.
    EXPECT_EQ(root_a, std::filesystem::weakly_canonical(root.path()));
    EXPECT_TRUE(std::filesystem::is_directory(platform::WindowsDirectory()));
    // Kept beyond this scope, to compare with the same name under a second root.
    name_a = platform::KernelObjectName("mutex", "Quorvel Log Mutex");
  }
  testing_support::TempRoot other;
  EXPECT_NE(platform::MachineRoot(), root_a);
  // The same kind and name under another root give another object name.
  EXPECT_NE(platform::KernelObjectName("mutex", "Quorvel Log Mutex"), name_a);
}

TEST(MachineRoot, ARemovedRootIsMadeAgain) {
  testing_support::TempRoot root;
  const std::filesystem::path first = platform::MachineRoot();
  std::filesystem::remove_all(first);
  // The same path comes back, and its directory exists again.
  EXPECT_EQ(platform::MachineRoot(), first);
  EXPECT_TRUE(std::filesystem::is_directory(first));
}

TEST(MachineRoot, KernelObjectNamesAreShortAndPlain) {
  // 400 characters, well past the 100-character limit checked below.
  std::string long_name(400, 'x');
  for (const std::string& name : {std::string("Quorvel Port 1 Mutex"), long_name,
                                  std::string("\\\\.\\mailslot\\Quorvel\\Line001")}) {
    SCOPED_TRACE(name);
    std::string object = platform::KernelObjectName("mslot", name);
    EXPECT_LE(object.size(), 100u);
    EXPECT_EQ(object.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_."),
              std::string::npos);
  }
  // Names that differ in one digit still map to different objects.
  EXPECT_NE(platform::KernelObjectName("mutex", "Quorvel Port 1 Mutex"),
            platform::KernelObjectName("mutex", "Quorvel Port 2 Mutex"));
}

// An object destroyed after the thread's own still finds the root: a static object
// that closes a mailslot at exit does exactly this.
TEST(MachineRoot, FoundByObjectsDestroyedAfterTheThreadsCache) {
  testing_support::TempRoot root;
  const std::filesystem::path expected = platform::MachineRoot();
  std::filesystem::path found;
  std::thread([&] {
    struct AtThreadEnd {
      std::filesystem::path* found;
      ~AtThreadEnd() { *found = platform::MachineRoot(); }
    };
    // Made before the root's cache, so destroyed after it.
    thread_local AtThreadEnd last{&found};
    EXPECT_EQ(platform::MachineRoot(), expected);
  }).join();
  EXPECT_EQ(found, expected);
}
