/*
 * Tests a message-slot layer: MailslotServer owns a name and reads whole messages from it, and
 * MailslotClient opens that name and writes messages no larger than the owner's maximum.
 * Windows-shaped wrappers (CreateMailslot, OpenMailslot, ReadFile, WriteFile, GetMailslotInfo,
 * SetMailslotInfo) report failure through the last error. Cases cover size limits, read time-outs,
 * single ownership of a name, slots following the current root, sizes taken from each new owner
 * here or in another process, a full reader, a hooked send that fails part way, dropped oversize
 * messages and another user being kept out. Child processes start through SpawnChild and signal
 * readiness by writing to a slot the parent owns.
 */
#include "platform/kernel/mailslot.h"

#include "platform/kernel/last_error.h"
#include "platform/kernel/root.h"
#include "platform/kernel/system_calls.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "tests/support/test_main.h"

namespace {

using platform::MailslotClient;
using platform::MailslotServer;

// Keeps the byte count as the string length, so embedded NULs and exact sizes take part in
// comparisons.
std::string Text(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(Mailslot, WholeMessagesUpToTheMaximum) {
  // 1036 is the largest message the slot takes; the last argument is the read time-out, 0 here so
  // a read of an empty slot returns at once.
  auto slot = platform::CreateMailslot("\\\\.\\mailslot\\Quorvel\\Async\\Line001", 1036, 0);
  ASSERT_TRUE(slot) << slot.error();
  auto writer = MailslotClient::Open("\\\\.\\mailslot\\Quorvel\\Async\\Line001");
  ASSERT_TRUE(writer) << writer.error();

  struct Case {
    std::size_t size;
    bool accepted;
  };
  // Sizes on both sides of the 1036 limit; 1037 and 5000 are refused with ERROR_BAD_LENGTH before
  // anything is queued, so the info checks only ever see one waiting message.
  for (Case c : {Case{1, true}, Case{1036, true}, Case{1037, false}, Case{5000, false}, Case{512, true}}) {
    SCOPED_TRACE(c.size);
    // The fill letter depends on the size and both ends are marked, so a cut or mixed-up message
    // would not compare equal; size 512 fills with 's' (512 % 26 = 18) between '<' and '>'.
    std::string message(c.size, static_cast<char>('a' + c.size % 26));
    message.front() = '<';
    message.back() = '>';
    auto written = writer->Write(message);
    if (!c.accepted) {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error(), platform::ERROR_BAD_LENGTH);
      continue;
    }
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, c.size);
    // Nonzero starting values, the time-out's 7 above all, show that GetMailslotInfo really writes
    // each output.
    std::uint32_t max = 0, next = 0, count = 0, timeout = 7;
    ASSERT_TRUE(platform::GetMailslotInfo(*slot, &max, &next, &count, &timeout));
    EXPECT_EQ(max, 1036u);
    // next is the size of the waiting message and count the number queued.
    EXPECT_EQ(next, c.size);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(timeout, 0u);
    auto read = slot->Read();
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(Text(*read), message);
  }
  // A buffer too small for the waiting message leaves it queued.
  ASSERT_TRUE(writer->Write(std::string(100, 'x')));
  std::byte small[10];
  // A read into a caller's buffer that is too small fails instead of truncating, and the following
  // Read still gets all 100 bytes.
  auto too_small = slot->Read(small);
  ASSERT_FALSE(too_small);
  EXPECT_EQ(too_small.error(), platform::ERROR_INSUFFICIENT_BUFFER);
  auto whole = slot->Read();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 100u);
}

TEST(Mailslot, ReadTimeOuts) {
  auto slot = MailslotServer::Create("timeouts", 64, 0);
  ASSERT_TRUE(slot);
  // With a time-out of 0 an empty slot fails at once; null pointers skip the outputs that are not
  // wanted.
  auto empty = slot->Read();
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), platform::ERROR_SEM_TIMEOUT);
  std::uint32_t next = 0;
  ASSERT_TRUE(platform::GetMailslotInfo(*slot, nullptr, &next, nullptr, nullptr));
  EXPECT_EQ(next, platform::MAILSLOT_NO_MESSAGE);

  // After the time-out is set to 50 ms, a read of the empty slot waits at least that long before
  // giving up.
  ASSERT_TRUE(platform::SetMailslotInfo(*slot, 50));
  auto start = std::chrono::steady_clock::now();
  auto timed = slot->Read();
  ASSERT_FALSE(timed);
  EXPECT_EQ(timed.error(), platform::ERROR_SEM_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(Mailslot, NamesAreOwnedOnce) {
  auto missing = MailslotClient::Open("nobody");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::ERROR_FILE_NOT_FOUND);

  auto slot = MailslotServer::Create("owned", 64, 0);
  ASSERT_TRUE(slot);
  auto twice = MailslotServer::Create("owned", 64, 0);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), platform::ERROR_ALREADY_EXISTS);

  auto writer = MailslotClient::Open("owned");
  ASSERT_TRUE(writer);
  // close() is expected to return a false value; after it, the writer opened earlier gets
  // ERROR_FILE_NOT_FOUND and the name can be created again.
  EXPECT_FALSE(slot->close());
  auto after = writer->Write("late");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(MailslotServer::Create("owned", 64, 0));
}

// A slot's paths are remembered per root: a root that was removed, or another root
// named since, is where the next slot is made and looked for.
TEST(Mailslot, SlotsFollowTheRootWhenItIsRemovedOrChanged) {
  // Creates, opens, writes and reads back under one name; the slot is gone when the lambda
  // returns, which is why the name can be created again below.
  auto roundTrip = [](const char* name) {
    auto slot = MailslotServer::Create(name, 64, 0);
    if (!slot) return false;
    auto writer = MailslotClient::Open(name);
    if (!writer || !writer->Write("hi")) return false;
    auto got = slot->Read();
    return got && Text(*got) == "hi";
  };
  testing_support::TempRoot first;
  ASSERT_TRUE(roundTrip("wandering"));
  // The root's directory is removed while its TempRoot lives; the next round trip must still work,
  // so slot paths are made again rather than taken from the removed tree.
  std::filesystem::remove_all(first.path());
  EXPECT_TRUE(roundTrip("wandering"));
  // held keeps the name owned in the current root while a second TempRoot is in scope.
  auto held = MailslotServer::Create("wandering", 64, 0);
  ASSERT_TRUE(held);
  {
    testing_support::TempRoot second;
    auto elsewhere = MailslotClient::Open("wandering");
    // Inside the second root the name held in the first is not found, and can be created there on
    // its own.
    ASSERT_FALSE(elsewhere);
    EXPECT_EQ(elsewhere.error(), platform::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(roundTrip("wandering"));
  }
  // With the second root gone, look-ups return to the first root, where held still owns the name.
  EXPECT_TRUE(MailslotClient::Open("wandering"));
}

// A name made again (as a reply slot is for every request) takes the largest message
// of its new owner, whatever the former one took.
TEST(Mailslot, ANameMadeAgainTakesItsNewOwnersSize) {
  const struct {
    std::uint32_t max;
    std::size_t fits, refused;
  } owners[] = {{64, 64, 65}, {64, 64, 65}, {100, 100, 101}, {0, 2000, 0}, {32, 32, 33}};
  for (const auto& owner : owners) {
    SCOPED_TRACE(owner.max);
    auto slot = MailslotServer::Create("resized", owner.max, 0);
    ASSERT_TRUE(slot);
    auto writer = MailslotClient::Open("resized");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write(std::string(owner.fits, 'x')));
    if (owner.refused != 0) {
      EXPECT_EQ(writer->Write(std::string(owner.refused, 'x')).error(), platform::ERROR_BAD_LENGTH);
    }
    auto got = slot->Read();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), owner.fits);
    // Closing each round makes the next row create the name afresh instead of meeting
    // ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(slot->close());
  }
}

// Owns the slot with the maximum from args[0], tells the parent it is ready, then sleeps until
// killed.
QRVLX_CHILD(sized_owner) {
  auto slot = MailslotServer::Create("resized elsewhere", static_cast<std::uint32_t>(std::stoul(args.at(0))), 0);
  if (!slot) return 2;
  auto parent = MailslotClient::Open("parent of sized");
  if (!parent || !parent->Write("ready")) return 3;
  for (;;) pause();
}

// The same for owners in other processes, while this one's writers keep the sizes
// they have read.
TEST(Mailslot, ANameMadeAgainElsewhereTakesItsNewOwnersSize) {
  // MAILSLOT_WAIT_FOREVER makes each parent read block until the child's ready message comes.
  auto parent = MailslotServer::Create("parent of sized", 64, platform::MAILSLOT_WAIT_FOREVER);
  ASSERT_TRUE(parent);
  const struct {
    const char* max;
    std::size_t fits, refused;
  } owners[] = {{"64", 64, 65}, {"100", 100, 101}, {"100", 100, 101}, {"32", 32, 33}};
  for (const auto& owner : owners) {
    SCOPED_TRACE(owner.max);
    const pid_t child = testing_support::SpawnChild("sized_owner", {owner.max});
    auto ready = parent->Read();
    ASSERT_TRUE(ready);
    // Two writers per owner, each opened after the child is ready, must both see that owner's
    // limit.
    for (int writer = 0; writer < 2; ++writer) {
      auto slot = MailslotClient::Open("resized elsewhere");
      ASSERT_TRUE(slot);
      EXPECT_TRUE(slot->Write(std::string(owner.fits, 'x')));
      EXPECT_EQ(slot->Write(std::string(owner.refused, 'x')).error(), platform::ERROR_BAD_LENGTH);
    }
    ::kill(child, SIGKILL);
    // WaitChild reports a death by SIGKILL as 128 + SIGKILL; the next row's child then creates the
    // name anew.
    EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  }
}

TEST(Mailslot, FullReaderMakesTheWriteTimeOut) {
  auto slot = MailslotServer::Create("full", 1036, 0);
  ASSERT_TRUE(slot);
  auto writer = MailslotClient::Open("full");
  ASSERT_TRUE(writer);
  // A 20 ms write time-out turns a slot that takes no more into ERROR_SEM_TIMEOUT instead of a
  // write that blocks.
  writer->SetWriteTimeout(20);
  std::string message(1036, 'm');
  platform::DWORD last = platform::ERROR_SUCCESS;
  int written = 0;
  // Full-size messages are written with nobody reading until one fails; !last stops at the first
  // error, and the 100000 cap ends the loop only if the slot never fills.
  for (int i = 0; i < 100000 && !last; ++i) {
    auto r = writer->Write(message);
    if (r) {
      ++written;
    } else {
      last = r.error();
    }
  }
  EXPECT_EQ(last, platform::ERROR_SEM_TIMEOUT);
  EXPECT_GT(written, 0);
  // Draining one message makes room again.
  ASSERT_TRUE(slot->Read());
  EXPECT_TRUE(writer->Write(message));
}

TEST(Mailslot, WindowsShapedCallsSetTheLastError) {
  // These wrappers return a false result and leave the code in the last error rather than in the
  // result.
  EXPECT_FALSE(platform::OpenMailslot("\\\\.\\mailslot\\Quorvel\\QuorHub"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);

  auto slot = platform::CreateMailslot("\\\\.\\mailslot\\Quorvel\\QuorHub", 1036, 0);
  ASSERT_TRUE(slot);
  auto writer = platform::OpenMailslot("\\\\.\\mailslot\\Quorvel\\QuorHub");
  ASSERT_TRUE(writer);
  char record[1036] = "request";
  std::uint32_t bytes = 99;
  // bytes starts at 99, so reading 1036 afterwards shows WriteFile set it; the whole record goes
  // as one message.
  ASSERT_TRUE(platform::WriteFile(*writer, record, sizeof record, &bytes));
  EXPECT_EQ(bytes, 1036u);
  char big[1037] = {};
  EXPECT_FALSE(platform::WriteFile(*writer, big, sizeof big, &bytes));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BAD_LENGTH);

  char in[1036] = {};
  ASSERT_TRUE(platform::ReadFile(*slot, in, sizeof in, &bytes));
  EXPECT_EQ(bytes, 1036u);
  EXPECT_STREQ(in, "request");
  // With a time-out of 0 the second read finds nothing, fails with ERROR_SEM_TIMEOUT and sets
  // bytes to 0.
  EXPECT_FALSE(platform::ReadFile(*slot, in, sizeof in, &bytes));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SEM_TIMEOUT);
  EXPECT_EQ(bytes, 0u);
}

QRVLX_CHILD(slot_owner) {
  // Owns the slot, reports readiness through the parent's slot, then waits in pause() until
  // killed.
  auto slot = MailslotServer::Create("killed-owner", 1036, 0);
  if (!slot) return 2;
  auto parent = MailslotClient::Open("parent");
  if (!parent || !parent->Write("ready")) return 3;
  for (;;) pause();
}

TEST(Mailslot, KilledOwnerLeavesNothingStale) {
  auto parent = MailslotServer::Create("parent", 64, platform::MAILSLOT_WAIT_FOREVER);
  ASSERT_TRUE(parent);
  pid_t child = testing_support::SpawnChild("slot_owner");
  auto ready = parent->Read();
  ASSERT_TRUE(ready);
  EXPECT_EQ(Text(*ready), "ready");

  auto writer = MailslotClient::Open("killed-owner");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Write("to the child"));
  // Killed while a message is still queued for it.
  kill(child, SIGKILL);
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);

  // Both the writer opened before the kill and a new Open fail, yet Create succeeds and the new
  // owner's limit of 100 applies, not the old 1036.
  EXPECT_FALSE(writer->Write("after death"));
  EXPECT_FALSE(MailslotClient::Open("killed-owner"));
  auto reborn = MailslotServer::Create("killed-owner", 100, 0);
  ASSERT_TRUE(reborn) << reborn.error();
  auto fresh = MailslotClient::Open("killed-owner");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Write(std::string(101, 'x')).error(), platform::ERROR_BAD_LENGTH);
  ASSERT_TRUE(fresh->Write("new owner"));
  auto got = reborn->Read();
  ASSERT_TRUE(got);
  EXPECT_EQ(Text(*got), "new owner");
}

// Sends as the test plans them: each entry is one call's outcome (a count taken
// without sending, or -errno); then the real call.
std::vector<long> g_send_plan;
// Stands in for send through the SystemCalls hook: with the plan empty it forwards to the real
// call; otherwise it takes the first entry, returning a nonnegative one capped at count as bytes
// taken without sending, or setting errno from a negative one and returning -1; {10} makes a
// 20-byte send report 10.
ssize_t PlannedSend(int fd, const void* buffer, size_t count, int flags) {
  if (g_send_plan.empty()) return platform::RealSystemCalls().send(fd, buffer, count, flags);
  const long outcome = g_send_plan.front();
  g_send_plan.erase(g_send_plan.begin());
  if (outcome >= 0) return std::min<ssize_t>(outcome, static_cast<ssize_t>(count));
  errno = static_cast<int>(-outcome);
  return -1;
}

TEST(Mailslot, ASendThatFailsPartWayIsAFailureAndTheNextMessageArrivesWhole) {
  auto slot = platform::CreateMailslot("\\\\.\\mailslot\\Quorvel\\Async\\Line009", 1036, 0);
  ASSERT_TRUE(slot) << slot.error();
  auto writer = MailslotClient::Open("\\\\.\\mailslot\\Quorvel\\Async\\Line009");
  ASSERT_TRUE(writer) << writer.error();
  // A copy of the real call table with only send replaced; ScopedSystemCalls below puts it in
  // place for one Write.
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.send = &PlannedSend;
  const std::string message = "<request for line 9>";

  struct Case {
    const char* what;
    std::vector<long> plan;
    std::optional<platform::DWORD> error;  // nullopt: the message goes, once
  };
  // A short count, zero bytes and ENOBUFS each fail the message; EINTR is retried, which uses up
  // the one planned entry so the real send delivers the message once.
  const Case cases[] = {
      {"half the message taken", {10}, platform::ERROR_GEN_FAILURE},
      {"nothing taken", {0}, platform::ERROR_GEN_FAILURE},
      {"no buffer space", {-ENOBUFS}, platform::ERROR_INSUFFICIENT_BUFFER},
      {"interrupted, then sent", {-EINTR}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      platform::ScopedSystemCalls hook(calls);
      g_send_plan = c.plan;
      auto written = writer->Write(message);
      if (c.error) {
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), *c.error);
      } else {
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, message.size());
      }
    }
    // Written after the hook is gone, "next" must arrive whole as the only other message, so a
    // failed send leaves no fragment queued.
    ASSERT_TRUE(writer->Write("next"));
    if (!c.error) {
      EXPECT_EQ(Text(*slot->Read()), message);
    }
    EXPECT_EQ(Text(*slot->Read()), "next");
    std::uint32_t next = 0;
    ASSERT_TRUE(platform::GetMailslotInfo(*slot, nullptr, &next, nullptr, nullptr));
    // Nothing is left queued after each case.
    EXPECT_EQ(next, platform::MAILSLOT_NO_MESSAGE);
  }
}

// A read keeps one deadline while messages too large for the slot keep arriving
// and are dropped: it ends while the writer is still sending them.
TEST(Mailslot, DroppedMessagesDoNotRestartTheReadTimeOut) {
  // A 64-byte limit and a 200 ms read time-out.
  auto slot = MailslotServer::Create("small", 64, 200);
  ASSERT_TRUE(slot);
  // A writer that never saw the slot's limit (its size file is gone).
  std::filesystem::remove(platform::MachineRoot() / "mailslot" / platform::KernelObjectName("mslot", "small"));
  // Without the size file this writer cannot check the 64-byte limit, so its 200-byte messages are
  // sent and the reader drops them.
  auto writer = MailslotClient::Open("small");
  ASSERT_TRUE(writer);
  std::atomic<bool> readDone{false};
  std::atomic<long> sent{0};
  // kCap bounds the flood only if the read never returns; a count below it shows the read ended
  // while the writer was still sending.
  constexpr long kCap = 20'000'000;
  std::thread flood([&] {
    const std::string big(200, 'b');
    while (!readDone.load() && sent.load() < kCap) {
      if (writer->Write(big)) ++sent;
    }
  });
  // The read must still time out after 200 ms although dropped messages keep arriving.
  auto read = slot->Read();
  readDone = true;
  const long sentByThen = sent.load();
  flood.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), platform::ERROR_SEM_TIMEOUT);
  EXPECT_GT(sentByThen, 0);
  EXPECT_LT(sentByThen, kCap);
}

QRVLX_CHILD(other_user) {
  // Exit 3 means the drop to another user failed, 1 that a write to the slot or taking the second
  // name worked.
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
  // Neither writing to the slot nor taking a slot's name works.
  if (auto w = MailslotClient::Open(args.at(0)); w && w->Write("intruder")) return 1;
  if (MailslotServer::Create(args.at(1), 64, 0)) return 1;
  return 0;
}

TEST(Mailslot, AnotherUsersProcessCannotReachASlot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  auto slot = MailslotServer::Create("guarded", 64, 0);
  ASSERT_TRUE(slot);
  // The arguments are the slot to try writing to and a name to try creating.
  const pid_t child = testing_support::SpawnChild("other_user", {"guarded", "squatted"});
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  // Nothing from the child reached the slot.
  auto read = slot->Read();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), platform::ERROR_SEM_TIMEOUT);
  // The name the child tried to take is still free for the user.
  EXPECT_TRUE(MailslotServer::Create("squatted", 64, 0));
}

}  // namespace
