// Completion ports: posts and the completions of an associated socket reach a waiter
// with their key, bytes and overlapped value; errors, time-outs and a vanished
// reporting end give the Windows results.
#include "platform/kernel/completion_port.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/kernel/host_network.h"

namespace platform {
namespace {

// Two connected sequenced-packet sockets. ends[0] is associated with the port, and Report writes
// one IoCompletionRecord to ends[1], where it arrives as one whole message.
struct SocketPair {
  int ends[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0); }
  ~SocketPair() {
    for (int fd : ends)
      if (fd >= 0) ::close(fd);
  }
  void Report(void* overlapped, std::uint32_t bytes, std::uint32_t error) const {
    IoCompletionRecord r{overlapped, bytes, error};
    ASSERT_EQ(::send(ends[1], &r, sizeof r, 0), static_cast<ssize_t>(sizeof r));
  }
};

TEST(CompletionPort, DeliversPostsAndAssociatedCompletionsWithTheirKeys) {
  auto port = CompletionPort::Create();
  ASSERT_TRUE(port);
  SocketPair pair;
  // Completions read from ends[0] carry key 2; the direct post below carries key 3.
  ASSERT_TRUE(CreateIoCompletionPort(pair.ends[0], *port, 2));
  int first = 0, second = 0;
  pair.Report(&first, 48, 0);
  ASSERT_TRUE(PostQueuedCompletionStatus(*port, 0, 3, &second));

  // Two completions, in either order, then nothing.
  bool saw_key2 = false, saw_key3 = false;
  for (int i = 0; i < 2; ++i) {
    // bytes starts at 99, so a value left unwritten could not pass as 48.
    std::uint32_t bytes = 99;
    std::uintptr_t key = 0;
    void* ov = nullptr;
    ASSERT_TRUE(GetQueuedCompletionStatus(*port, &bytes, &key, &ov, 1000));
    if (key == 2) {
      saw_key2 = true;
      EXPECT_EQ(bytes, 48u);
      EXPECT_EQ(ov, &first);
    } else {
      saw_key3 = true;
      EXPECT_EQ(key, 3u);
      EXPECT_EQ(ov, &second);
    }
  }
  EXPECT_TRUE(saw_key2 && saw_key3);
  Completion c;
  // With both completions taken, a zero time-out wait fails with WAIT_TIMEOUT_ERROR and leaves no
  // overlapped pointer.
  EXPECT_FALSE(port->Wait(&c, 0));
  EXPECT_EQ(GetLastError(), WAIT_TIMEOUT_ERROR);
  EXPECT_EQ(c.overlapped, nullptr);
}

TEST(CompletionPort, AFailedCompletionCarriesItsRecordAndError) {
  // Called with -1, CreateIoCompletionPort gives a new port with nothing associated yet.
  auto port = CreateIoCompletionPort(-1, 0);
  ASSERT_TRUE(port);
  SocketPair pair;
  ASSERT_TRUE(port->Associate(pair.ends[0], 2));
  int buffer = 0;
  pair.Report(&buffer, 24, ERROR_SEM_TIMEOUT);
  Completion c;
  // A record with a nonzero error makes Wait return false with that error as the last error, yet
  // the overlapped pointer and key are still filled in.
  EXPECT_FALSE(port->Wait(&c, 1000));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
  EXPECT_EQ(c.overlapped, &buffer);
  EXPECT_EQ(c.key, 2u);
}

TEST(CompletionPort, AClosedReportingEndIsDroppedAndAWaitWakesForAPostFromAnotherThread) {
  auto port = CompletionPort::Create();
  ASSERT_TRUE(port);
  SocketPair pair;
  ASSERT_TRUE(port->Associate(pair.ends[0], 2));
  // Associating the same descriptor twice fails.
  EXPECT_FALSE(port->Associate(pair.ends[0], 2));  // already associated
  ::close(pair.ends[1]);
  // Marks the end as closed so the destructor does not close it again.
  pair.ends[1] = -1;
  int exit_marker = 0;
  std::thread poster([&] { EXPECT_TRUE(port->Post(0, 3, &exit_marker)); });
  Completion c;
  // The closed reporting end must neither end nor satisfy this wait; only the post from the other
  // thread does.
  ASSERT_TRUE(port->Wait(&c, kInfiniteWait));
  poster.join();
  EXPECT_EQ(c.key, 3u);
  EXPECT_EQ(c.overlapped, &exit_marker);
}

TEST(HostNetwork, StartCountAndTheHostsAddress) {
  const int before = SocketStartCount();
  // Each WSAStartup raises the start count by one, and WSACleanup lowers it again.
  EXPECT_EQ(WSAStartup(), before + 1);
  EXPECT_EQ(WSACleanup(), before);
  auto name = HostName();
  ASSERT_TRUE(name);
  EXPECT_FALSE(name->empty());
  EXPECT_EQ(FirstHostAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(FirstHostAddress("localhost"), "127.0.0.1");
  // An empty name and a name under .invalid find no address.
  EXPECT_FALSE(FirstHostAddress(""));
  EXPECT_FALSE(FirstHostAddress("no-such-host.invalid"));
}

}  // namespace
}  // namespace platform
