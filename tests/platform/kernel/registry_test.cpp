/*
 * Tests the registry in two forms: the Win32-style RegXxxA calls on HKEY roots, and the registry::
 * helpers that take a full path string beginning with a root name. The tests check
 * case-insensitive lookup of keys and values, buffer sizes, the order in which keys can be
 * deleted, odd characters in names, and whether a spawned child process sees the values. They also
 * check registry::Batch, which holds an exclusive flock on the .lock file in RegistryDirectory()
 * for its whole life and makes its changes readable at once inside it. The first two tests share
 * one key under CLSID, and the second deletes a subkey the first one made.
 */
#include "platform/kernel/registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/root.h"
#include "tests/platform/kernel/pipe_signal.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

// The GUID is written in mixed case here, so the reopen below can spell it in lower case.
constexpr const char* kClassKey = "CLSID\\{5A1E0F3C-8D21-4B77-9E0A-3C1D2B4E6F70}";

// Stores a REG_SZ value whose size counts the terminating NUL, so "PCM" is stored as 4 bytes; the
// query later reports that size as text size + 1.
LONG SetString(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

TEST(Registry, KeysAndValuesIgnoreCaseAndSurviveReopening) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Creates AudioFormat under CLSID\{GUID}. The later delete of {GUID} succeeds, so that parent
  // key exists after this call.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\AudioFormat").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            reg::ERROR_SUCCESS);
  // REG_CREATED_NEW_KEY is expected, so the key must not exist before this test runs.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetString(key, "Format", "PCM"), reg::ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "Speed", "11KHZ-and-more"), reg::ERROR_SUCCESS);
  DWORD number = 500;
  // A four-byte REG_DWORD value, read back below under the name "WAIT".
  ASSERT_EQ(RegSetValueExA(key, "Wait", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), reg::ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), reg::ERROR_SUCCESS);
  // A second close of the same handle is rejected, so closing a handle makes it invalid.
  EXPECT_EQ(RegCloseKey(key), reg::ERROR_INVALID_HANDLE);

  HKEY again = nullptr;
  // The root path, the GUID and the subkey name are all in a different case from how they were
  // created.
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "clsid\\{5a1e0f3c-8d21-4b77-9e0a-3c1d2b4e6f70}\\AUDIOFORMAT", &again),
            reg::ERROR_SUCCESS);
  struct Case {
    const char* name;
    DWORD buffer;
    LONG result;
    std::string text;
  };
  // Each case is a value name, a buffer size, the expected result and the text. "Speed" holds 14
  // characters plus the NUL, so 10 bytes gives ERROR_MORE_DATA and 20 bytes is enough.
  for (const Case& c : {Case{"format", 10, reg::ERROR_SUCCESS, "PCM"},
                        Case{"Speed", 10, reg::ERROR_MORE_DATA, ""},
                        Case{"Speed", 20, reg::ERROR_SUCCESS, "11KHZ-and-more"},
                        Case{"Missing", 10, reg::ERROR_FILE_NOT_FOUND, ""}}) {
    SCOPED_TRACE(c.name);
    char buffer[32] = {};
    DWORD size = c.buffer;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(again, c.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), c.result);
    if (c.result == reg::ERROR_SUCCESS) {
      EXPECT_EQ(type, REG_SZ);
      EXPECT_EQ(std::string(buffer), c.text);
      EXPECT_EQ(size, c.text.size() + 1);
    }
    if (c.result == reg::ERROR_MORE_DATA) {
      // On ERROR_MORE_DATA the size is set to the bytes needed, here 14 + 1.
      EXPECT_EQ(size, 15u);
    }
  }
  DWORD read_number = 0, size = 4, type = 0;
  ASSERT_EQ(RegQueryValueExA(again, "WAIT", nullptr, &type, reinterpret_cast<BYTE*>(&read_number), &size),
            reg::ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read_number, 500u);
  EXPECT_EQ(RegCloseKey(again), reg::ERROR_SUCCESS);

  HKEY none = nullptr;
  // Opening a key that was never made fails, and the open does not create it.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Korrin\\Nothing", &none), reg::ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeletingKeysLeavesFirst) {
  // RegSetValueA sets the unnamed value of InProcServer32, and that subkey exists afterwards,
  // since deleting it succeeds.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InProcServer32").c_str(), REG_SZ,
                         "/opt/lib/libttsdest.so", 0),
            reg::ERROR_SUCCESS);
  char path[64] = {};
  LONG size = sizeof path;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InProcServer32").c_str(), path, &size),
            reg::ERROR_SUCCESS);
  EXPECT_STREQ(path, "/opt/lib/libttsdest.so");

  // The class key still has InProcServer32 and the AudioFormat subkey from the first test, so it
  // cannot be deleted yet.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey), reg::ERROR_KEY_HAS_CHILDREN);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InProcServer32").c_str()),
            reg::ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\AudioFormat").c_str()), reg::ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey), reg::ERROR_SUCCESS);
  // registry::KeyExists takes the full path, starting with the root's name.
  EXPECT_FALSE(registry::KeyExists(std::string("HKEY_CLASSES_ROOT\\") + kClassKey));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey), reg::ERROR_FILE_NOT_FOUND);
}

// Slashes, percent signs, leading dots, tabs and newlines survive in key and value names. The
// value lookup ignores case, and the listing gives the name as it was set.
TEST(Registry, OddNamesRoundTrip) {
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\a/b%c\\.values";
  ASSERT_TRUE(registry::CreateKey(key));
  ASSERT_EQ(registry::SetString(key, "tab\there\nnewline", "value with\ttab"), ERROR_SUCCESS);
  EXPECT_EQ(registry::GetString(key, "TAB\tHERE\nNEWLINE"), "value with\ttab");
  // "HKLM" is accepted for HKEY_LOCAL_MACHINE, and "a/b%c" is one key, not two levels.
  EXPECT_EQ(registry::SubKeys("HKLM\\Software\\a/b%c"), std::vector<std::string>{".values"});
  EXPECT_EQ(registry::ValueNames(key), std::vector<std::string>{"tab\there\nnewline"});
}

// Run by the next test; it exits 0 only if it reads the value the parent wrote.
QRVLX_CHILD(registry_reader) {
  auto text = platform::registry::GetString("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Quorvel", "Version");
  return text == "5.2" ? 0 : 1;
}

TEST(Registry, OtherProcessesSeeTheValues) {
  ASSERT_TRUE(registry::CreateKey("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Quorvel"));
  ASSERT_EQ(registry::SetString("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Quorvel", "Version", "5.2"), ERROR_SUCCESS);
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("registry_reader")), 0);
}

// Holds a batch, makes a change inside it, says so and waits to be told to end it.
QRVLX_CHILD(registry_batch) {
  // The batch lives until return, so the lock stays held while the child waits on the pipe.
  const registry::Batch batch;
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Korrin\\Batch";
  if (!registry::CreateKey(key) || registry::SetString(key, "Step", "held") != ERROR_SUCCESS) return 1;
  // args[1] is from_child's write end and args[0] is to_child's read end, in the order the parent
  // passes them.
  testing_support::PipeSignal::Send(std::stoi(args.at(1)), 'h');
  // Exits 2 if the pipe closes (Receive gives 0) or if any byte other than 'r' arrives.
  return testing_support::PipeSignal::Receive(std::stoi(args.at(0))) == 'r' ? 0 : 2;
}

// Whether another process's hold keeps this one from locking the registry now.
bool RegistryLockedElsewhere() {
  const std::string lock_file = (RegistryDirectory() / ".lock").string();
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  // With no lock file there is nothing to hold, so the result is false.
  if (fd < 0) return false;
  // The probe is a separate open file description, so a non-blocking exclusive flock fails with
  // EWOULDBLOCK while any other description holds the lock. A probe that succeeds gives up its
  // lock at the close.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

TEST(Registry, BatchHoldsTheLockAcrossItsCallsAndProcesses) {
  {
    // Calls inside a batch take the lock again without waiting for themselves.
    const registry::Batch batch;
    ASSERT_TRUE(registry::CreateKey("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Nested"));
    ASSERT_EQ(registry::SetString("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Nested", "A", "1"), ERROR_SUCCESS);
    EXPECT_EQ(registry::GetString("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Nested", "A"), "1");
  }
  // Checked after the batch's scope ends, so the lock must be free by now.
  EXPECT_FALSE(RegistryLockedElsewhere());

  testing_support::PipeSignal to_child;
  testing_support::PipeSignal from_child;
  const pid_t child = testing_support::SpawnChild("registry_batch", {to_child.read_fd(), from_child.write_fd()});
  // 'h' is sent only after the child has made its change inside its batch.
  ASSERT_EQ(from_child.Receive(), 'h');
  // Until the batch ends, no other process takes the lock.
  EXPECT_TRUE(RegistryLockedElsewhere());
  // 'r' lets the child return, which ends its batch.
  ASSERT_TRUE(to_child.Send('r'));
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  EXPECT_FALSE(RegistryLockedElsewhere());
  // The value the child set inside its batch is stored after the child exits.
  EXPECT_EQ(registry::GetString("HKEY_LOCAL_MACHINE\\Software\\Korrin\\Batch", "Step"), "held");
}

// Inside a batch, changes read back at once, keys are found in any case however
// they were made in it, and a deleted key takes its pending values with it; what
// remains is in the files when the batch ends.
TEST(Registry, BatchReadsItsOwnChangesAndWritesThemAtTheEnd) {
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Korrin\\Written";
  const std::string gone = "HKEY_LOCAL_MACHINE\\Software\\Korrin\\Gone";
  {
    // Not const, because Commit is called on it below.
    registry::Batch batch;
    ASSERT_EQ(registry::CreateKey(key + "\\Sub"), true);
    ASSERT_EQ(registry::SetString(key, "A", "1"), ERROR_SUCCESS);
    ASSERT_EQ(registry::SetString(key, "B", "2"), ERROR_SUCCESS);
    // "a" replaces "A" rather than adding a second name, and the listing keeps the first spelling,
    // "A".
    ASSERT_EQ(registry::SetString(key, "a", "3"), ERROR_SUCCESS);
    EXPECT_EQ(registry::GetString(key, "A"), "3");
    EXPECT_EQ(registry::ValueNames(key), (std::vector<std::string>{"A", "B"}));
    // Returns false because the key already exists; it was made in this batch, though under a
    // different case and the HKLM short form.
    EXPECT_EQ(registry::CreateKey("HKLM\\SOFTWARE\\KORRIN\\written\\SUB"), false);

    ASSERT_EQ(registry::CreateKey(gone + "\\Child"), true);
    ASSERT_EQ(registry::SetString(gone + "\\Child", "C", "4"), ERROR_SUCCESS);
    // Removes Gone along with Child and Child's pending value C.
    ASSERT_EQ(registry::DeleteTree(gone), ERROR_SUCCESS);
    EXPECT_FALSE(registry::KeyExists(gone));
    // Returns true because the key no longer exists; it comes back empty.
    EXPECT_EQ(registry::CreateKey(gone), true);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(registry::GetString(key, "A"), "3");
  EXPECT_EQ(registry::GetString(key, "B"), "2");
  // Gone exists again, but without the child or the value that were deleted before it was
  // recreated.
  EXPECT_TRUE(registry::KeyExists(gone));
  EXPECT_FALSE(registry::KeyExists(gone + "\\Child"));
  EXPECT_TRUE(registry::ValueNames(gone).empty());
}

}  // namespace
