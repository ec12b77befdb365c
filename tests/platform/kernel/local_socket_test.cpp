/*
 * Checks connecting to per-user local services over Unix stream sockets in the abstract namespace.
 * A helper listens under the name KernelObjectName gives, and ConnectLocalService must reach it,
 * fail with ECONNREFUSED when nothing listens and with EPERM when the listener belongs to another
 * user. The second case needs root: a spawned child drops to another uid, takes the name, and
 * holds it until the parent closes a pipe.
 */
#include "platform/kernel/local_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace {

// Listens on the root's socket of that name, as a service does; -1 when taken.
int Listen(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string object = platform::KernelObjectName("sock", name);
  // The leading sun_path byte stays NUL from the zero initialisation, which puts the name in the
  // abstract namespace; the length counts that byte and the name, with no terminating NUL.
  std::memcpy(addr.sun_path + 1, object.data(), object.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + object.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(LocalService, ConnectsToThisUsersServiceAndSaysWhyNot) {
  errno = 0;
  EXPECT_EQ(platform::ConnectLocalService("absent"), -1);
  EXPECT_EQ(errno, ECONNREFUSED);

  const int service = Listen("present");
  ASSERT_GE(service, 0);
  const int fd = platform::ConnectLocalService("present");
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  close(service);
}

// Takes the name as another user, tells the parent, and holds it until the parent
// closes its end of the pipe.
QRVLX_CHILD(squatter) {
  const int ready = std::stoi(args.at(1)), hold = std::stoi(args.at(2));
  // Group is dropped before user, since after setuid the process could no longer change its group.
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
  const int service = Listen(args.at(0));
  if (service < 0) return 4;
  if (write(ready, "R", 1) != 1) return 5;
  char c;
  while (read(hold, &c, 1) > 0) {
  }
  close(service);
  return 0;
}

TEST(LocalService, ANameTakenByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  int ready[2], hold[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
  // Clearing FD_CLOEXEC on only these two ends lets them survive into the spawned child, which
  // gets their numbers as arguments.
  ASSERT_EQ(fcntl(ready[1], F_SETFD, 0), 0);
  ASSERT_EQ(fcntl(hold[0], F_SETFD, 0), 0);
  const pid_t child = testing_support::SpawnChild(
      "squatter", {"squatted", std::to_string(ready[1]), std::to_string(hold[0])});
  close(ready[1]);
  close(hold[0]);
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);

  errno = 0;
  EXPECT_EQ(platform::ConnectLocalService("squatted"), -1);
  // The name is taken, but not by this user, so the failure is EPERM rather than ECONNREFUSED.
  EXPECT_EQ(errno, EPERM);

  close(hold[1]);
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  close(ready[0]);
}

}  // namespace
