// Posts to windows of other processes, one way: the poster writes the message on a
// connection it keeps open to the owner's listener and goes on, without waiting for
// the owner. One connection per owner, written by one thread at a time, keeps the
// posts of this process to that owner in order.
//
// The window table says whether the window exists, so a post to a destroyed window
// fails without asking anybody. A connection that the owner's end closed means the
// owner is gone: the connection is dropped, the window's entry too, and the post
// fails as one to a window that does not exist. A connection with no room left (the
// owner is stopped, or its listener is far behind) is waited on for a short while
// when the owner runs, not at all when it is stopped; then the post fails as one to
// a full queue does.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/window/internal.h"
#include "platform/window/process_status.h"
#include "platform/window/published.h"
#include "platform/window/queue.h"
#include "platform/window/remote_link.h"
#include "platform/window/window.h"

namespace platform::window_internal {
namespace {

// How long a post waits for room on the connection to an owner that runs.
constexpr auto kRoomWait = std::chrono::seconds(1);

struct Link {
  std::mutex mutex;  // held for a whole post: one post at a time, in order
  Socket socket;
};

// The connections of this process, by process and listener name. A forked child
// has copies of its parent's: keyed by the process id, they are never written by the
// child, whose posts would else be mixed into the parent's.
struct Links {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<Link>> by_key;
};

// Deliberately never destroyed: threads may post late in the process's exit.
Links& AllLinks() {
  static Links* links = new Links;
  return *links;
}

std::shared_ptr<Link> LinkFor(const std::string& key) {
  Links& links = AllLinks();
  std::lock_guard lock(links.mutex);
  auto& link = links.by_key[key];
  if (!link) link = std::make_shared<Link>();
  return link;
}

void DropLink(const std::string& key, const std::shared_ptr<Link>& link) {
  Links& links = AllLinks();
  std::lock_guard lock(links.mutex);
  auto it = links.by_key.find(key);
  if (it != links.by_key.end() && it->second == link) links.by_key.erase(it);
}

enum class Connected { kYes, kBusy, kNoListener };

Connected Connect(Link& link, const std::string& listener) {
  Socket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Out of descriptors is a lack of room of our own: the post may succeed later.
  if (!socket.valid()) return Connected::kBusy;
  sockaddr_un addr;
  const socklen_t len = ListenerAddress(listener, &addr);
  int result;
  do {
    result = ::connect(socket.fd(), reinterpret_cast<sockaddr*>(&addr), len);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    link.socket = std::move(socket);
    return Connected::kYes;
  }
  // The listener's queue of connections is full: its process takes none now.
  if (errno == EAGAIN) return Connected::kBusy;
  return Connected::kNoListener;
}

// Writes the request on the link, connecting first when it has no connection; the
// caller holds the link's mutex.
PostOutcome Write(Link& link, const std::string& listener, std::uint32_t pid, const Request& r) {
  const auto deadline = std::chrono::steady_clock::now() + kRoomWait;
  bool reconnected = false;
  for (;;) {
    if (!link.socket.valid()) {
      const Connected connected = Connect(link, listener);
      if (connected == Connected::kNoListener) return PostOutcome::kNoWindow;
      reconnected = true;
    }
    if (link.socket.valid()) {
      if (::send(link.socket.fd(), &r, sizeof r, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof r)) {
        return PostOutcome::kQueued;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        // The owner's end is closed: the owner ended (or a new process has its id,
        // which a new connection reaches).
        (void)link.socket.close();
        if (reconnected) return PostOutcome::kNoWindow;
        continue;
      }
    }
    // No room. A stopped owner makes none until it goes on: no use waiting.
    if (ProcessStopped(pid) || std::chrono::steady_clock::now() >= deadline) return PostOutcome::kFull;
    if (link.socket.valid()) {
      pollfd p{link.socket.fd(), POLLOUT, 0};
      (void)::poll(&p, 1, 5);
    } else {
      (void)::poll(nullptr, 0, 5);
    }
  }
}

}  // namespace

PostOutcome RemotePost(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const std::uint32_t pid = WindowProcessId(hwnd);
  if (pid == 0 || !HasPublishedEntry(hwnd)) return PostOutcome::kNoWindow;
  const std::string listener = ListenerName(pid);
  const std::string key = std::to_string(ThisProcessId()) + ' ' + listener;
  const std::shared_ptr<Link> link = LinkFor(key);
  const Request r{static_cast<std::uint32_t>(RequestKind::kPost), message, hwnd, wparam, lparam};
  PostOutcome outcome;
  {
    std::lock_guard lock(link->mutex);
    outcome = Write(*link, listener, pid, r);
  }
  if (outcome == PostOutcome::kNoWindow) {
    // Nothing of a gone owner stays behind: neither the connection nor, when the
    // owner is dead, the window's entry (looking at it removes a dead owner's).
    DropLink(key, link);
    (void)PublishedWindowLives(hwnd);
  }
  return outcome;
}

}  // namespace platform::window_internal
