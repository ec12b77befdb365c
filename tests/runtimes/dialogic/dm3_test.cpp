// The simulated DM3 family and IP board: field coding, message paths bound to a
// completion port, clusters and bus listening, the call commands and the events the
// far end injects, the per-channel message log, and a board set without DM3 boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "mntlib.h"
#include "platform/kernel/completion_port.h"
#include "tests/runtimes/dialogic/sim_fixture.h"
#include "tests/runtimes/dialogic/sip/baresip_peer.h"

namespace {

// The completion key the asynchronous path is associated with. Await expects every completion to
// carry it.
constexpr std::uintptr_t kEventKey = 2;
constexpr int kFirstIpLine = 3;  // after the voice board's two analog lines

// Reads four body bytes from offset at as a little-endian value: bytes 04 00 00 00 give 4.
std::uint32_t Word(const MNT_MMB& m, unsigned at) {
  std::uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m.body[at + i]) << (8 * i);
  return v;
}

// Writes each byte as two upper-case hex digits, which is the form the message log and the field
// table use: {0x01, 0xFE} gives "01FE".
std::string Hex(const std::vector<unsigned char>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// Appends the low `bytes` bytes of v, least significant first: PutWord(out, 257, 2) appends 01 01.
void PutWord(std::vector<unsigned char>& out, std::uint32_t v, unsigned bytes = 4) {
  for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// An Mmb hands its buffer back through mntFreeMMB. release() passes ownership to the library when
// a buffer is sent on the asynchronous path.
struct MmbDeleter {
  void operator()(MNT_MMB* m) const { mntFreeMMB(m); }
};
using Mmb = std::unique_ptr<MNT_MMB, MmbDeleter>;

// Allocates a buffer sized to body, gives it a fresh transaction id and the destination, then
// copies the body and sets body_size to its length.
Mmb NewMessage(unsigned type, const MNT_COMP_ADDR& dest, const std::vector<unsigned char>& body = {}) {
  Mmb m(mntAllocateMMB(static_cast<unsigned>(body.size())));
  EXPECT_TRUE(m);
  m->hdr.type = type;
  m->hdr.trans_id = mntTransGen();
  m->hdr.dest = dest;
  std::copy(body.begin(), body.end(), m->body);
  m->hdr.body_size = static_cast<unsigned short>(body.size());
  return m;
}

// Each put advances the shared cursor by the field's encoded size, and body_size follows the
// cursor. Values are stored little-endian. A UINT24 keeps the low three bytes of its int. A
// component address takes board and node as one byte each, then component and instance as two
// bytes each. The QT_CHAR field with offset 1 leaves one zero byte before "ab".
TEST(Dm3Fields, TypedFieldsRoundTripEndToEnd) {
  Mmb m(mntAllocateMMB(64));
  ASSERT_TRUE(m);
  const unsigned char bytes[3] = {1, 0xFE, 7};
  const unsigned short shorts[2] = {0x1234, 0xFFFF};
  const unsigned int u24 = 0xABCDEF, u32 = 0x89ABCDEF, parm = 3;
  const MNT_COMP_ADDR addr{2, 1, 30, 7};
  struct Field {
    unsigned long descriptor;
    const void* value;
    unsigned size;
    const char* hex;  // how it lies in the body
  };
  const Field fields[] = {
      {QT_DESC(QT_UINT8, 3, 0), bytes, 3, "01FE07"},
      {QT_DESC(QT_UINT16, 2, 0), shorts, 4, "3412FFFF"},
      {QT_DESC(QT_UINT24, 1, 0), &u24, 3, "EFCDAB"},
      {QT_DESC(QT_UINT32, 1, 0), &u32, 4, "EFCDAB89"},
      {QT_DESC(QT_PARM, 1, 0), &parm, 4, "03000000"},
      {QT_DESC(QT_COMPDESC, 1, 0), &addr, 6, "02011E000700"},
      {QT_DESC(QT_CHAR, 2, 1), "ab", 3, "006162"},  // offset 1: a gap before it
  };
  unsigned long put = 0;
  std::string expected;
  for (const Field& f : fields) {
    SCOPED_TRACE(f.hex);
    const unsigned long before = put;
    ASSERT_EQ(qMsgVarFieldPut(m.get(), f.descriptor, &put, f.value), 1);
    EXPECT_EQ(put - before, f.size);
    expected += f.hex;
  }
  EXPECT_EQ(m->hdr.body_size, put);
  EXPECT_EQ(Hex({m->body, m->body + put}), expected);

  // The reads walk the same descriptors in the same order with their own cursor, and must end
  // exactly where the writes ended.
  unsigned long get = 0;
  unsigned char b[3];
  unsigned short s[2];
  unsigned int w24 = 0, w32 = 0, p = 0;
  MNT_COMP_ADDR a{};
  char text[2];
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[0].descriptor, &get, b), 1);
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[1].descriptor, &get, s), 1);
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[2].descriptor, &get, &w24), 1);
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[3].descriptor, &get, &w32), 1);
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[4].descriptor, &get, &p), 1);
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[5].descriptor, &get, &a), 1);
  ASSERT_EQ(qMsgVarFieldGet(m.get(), fields[6].descriptor, &get, text), 1);
  EXPECT_EQ(get, put);
  EXPECT_EQ(std::memcmp(b, bytes, 3), 0);
  EXPECT_EQ(s[0], 0x1234);
  EXPECT_EQ(s[1], 0xFFFF);
  EXPECT_EQ(w24, u24);
  EXPECT_EQ(w32, u32);
  EXPECT_EQ(p, parm);
  EXPECT_EQ(a.board, 2);
  EXPECT_EQ(a.component, 30);
  EXPECT_EQ(a.instance, 7);
  EXPECT_EQ(std::string(text, 2), "ab");

  // Nothing is read past the body in use, nor written past the buffer.
  unsigned int extra = 0;
  // A read past body_size fails and sets the last error.
  EXPECT_EQ(qMsgVarFieldGet(m.get(), QT_DESC(QT_UINT32, 1, 0), &get, &extra), 0);
  EXPECT_EQ(mntGetLastError(), 122u);
  // A put that would run past MNT_MAX_BODY fails and leaves the cursor where it was.
  unsigned long near_end = MNT_MAX_BODY - 2;
  EXPECT_EQ(qMsgVarFieldPut(m.get(), QT_DESC(QT_UINT32, 1, 0), &near_end, &extra), 0);
  EXPECT_EQ(near_end, MNT_MAX_BODY - 2u);
  unsigned long at = 0;
  EXPECT_EQ(qMsgVarFieldPut(m.get(), QT_DESC(9, 1, 0), &at, &extra), 0);  // no such type
  EXPECT_EQ(mntGetLastError(), 87u);
  EXPECT_EQ(mntAllocateMMB(MNT_MAX_BODY + 1), nullptr);
}

// The board set has one voice board with two channels and one IP board with four. SetUp opens the
// single message-path device twice: sync_ for blocking sends and async_ for overlapped ones, which
// complete on port_.
class Dm3Test : public BoardSetSimTest {
 protected:
  std::string BoardSet() const override { return "[Voice1]\nChannels=2\n[IPLink1]\nChannels=4\n"; }

  // async_addr_ is read here because DetectCallEvents names it as the path that receives events.
  // Exit notification is on for both paths.
  void SetUp() override {
    BoardSetSimTest::SetUp();
    char name[32];
    ASSERT_EQ(mntEnumMpathDevice(0, name, sizeof name), 1);
    sync_ = mntOpenMpath(name, 0);
    async_ = mntOpenMpath(name, 1);
    ASSERT_NE(sync_, MNT_INVALID_HANDLE);
    ASSERT_NE(async_, MNT_INVALID_HANDLE);
    port_ = platform::CompletionPort::Create();
    ASSERT_TRUE(port_);
    ASSERT_TRUE(port_->Associate(async_, kEventKey));
    ASSERT_EQ(mntGetMpathAddr(async_, &async_addr_), 1);
    ASSERT_EQ(mntSetExitNotify(sync_, 1), 1);
    ASSERT_EQ(mntSetExitNotify(async_, 1), 1);
  }
  // The paths are closed first; after that, any buffer still outstanding belongs to the test and
  // is freed together with its overlapped record.
  void TearDown() override {
    mntCloseMpath(async_);
    mntCloseMpath(sync_);
    // Buffers still out are the caller's again once their path is closed.
    for (auto& [ov, m] : outstanding_) {
      mntFreeMMB(m);
      delete ov;
    }
    BoardSetSimTest::TearDown();
  }

  // Allocates channel `instance`'s cluster and finds its components.
  void TakeChannel(unsigned instance) {
    ASSERT_EQ(mntClusterAllocate(sync_, 0, instance, &cluster_), 1);
    ASSERT_EQ(mntClusterCompByAttr(sync_, &cluster_, MNT_ATTR_NETTSC, &nettsc_), 1);
    ASSERT_EQ(mntCompUse(sync_, &nettsc_), 1);
    ASSERT_EQ(mntClusterCompByAttr(sync_, &cluster_, MNT_ATTR_SCBUS, &scbus_), 1);
  }

  // Detects the call events on the asynchronous path and submits two event buffers.
  void DetectCallEvents() {
    std::vector<unsigned char> body = {async_addr_.board, async_addr_.node};
    PutWord(body, async_addr_.component, 2);
    PutWord(body, async_addr_.instance, 2);
    const std::uint32_t events[] = {7681, 7680, 4656, 4658, 4662, 4664, 4665, 4707, 4667};
    PutWord(body, std::size(events));
    for (std::uint32_t e : events) {
      PutWord(body, e);
      PutWord(body, 1);
    }
    Mmb m = NewMessage(MNT_MSG_DETECT_EVENTS, nettsc_, body);
    ASSERT_EQ(mntSendMessage(sync_, m.get(), nullptr), 1);
    ASSERT_EQ(m->hdr.type, static_cast<unsigned>(MNT_MSG_DETECT_EVENTS_REPLY));
    SubmitEventBuffer();
    SubmitEventBuffer();
  }

  // An empty event buffer is recorded in outstanding_ before release(), so TearDown can free it if
  // it never comes back.
  void SubmitEventBuffer() {
    Mmb m = NewMessage(MNT_MSG_EVENT, nettsc_);
    auto* ov = new MNT_OVERLAPPED{0, 0, m.get(), nullptr};
    outstanding_[ov] = m.get();
    ASSERT_EQ(mntSendMessage(async_, m.release(), ov), 1);
  }

  // Sends a command on the asynchronous path; returns its buffer once it is back.
  MNT_MMB SendAsync(unsigned type, const std::vector<unsigned char>& body) {
    Mmb m = NewMessage(type, nettsc_, body);
    auto* ov = new MNT_OVERLAPPED{0, 0, m.get(), nullptr};
    outstanding_[ov] = m.get();
    EXPECT_EQ(mntSendMessage(async_, m.release(), ov), 1);
    return Await([ov](const MNT_OVERLAPPED* got) { return got == ov; });
  }

  // The next event of the given code (buffers are resubmitted as they come back; an
  // event that came while something else was awaited is kept for its turn).
  MNT_MMB AwaitEvent(std::uint32_t code) {
    auto is_it = [code](const MNT_MMB& m) { return Word(m, 4) == code; };
    if (auto it = std::find_if(events_.begin(), events_.end(), is_it); it != events_.end()) {
      MNT_MMB found = *it;
      events_.erase(it);
      return found;
    }
    return Await([&](const MNT_OVERLAPPED* got) { return IsEvent(*got->mmb) && is_it(*got->mmb); });
  }

  // A failed event buffer comes back with an empty body, so it does not count as an event.
  static bool IsEvent(const MNT_MMB& m) { return m.hdr.type == MNT_MSG_EVENT && m.hdr.body_size > 0; }

  // Waits up to 20 s for each completion. It copies the buffer before freeing it, stashes events
  // that are not wanted, and drops any other completion that is not wanted. For each event buffer
  // consumed, it submits a new one to keep the number outstanding constant.
  template <typename Match>
  MNT_MMB Await(Match match) {
    for (;;) {
      platform::Completion c;
      if (!port_->Wait(&c, 20000)) {
        ADD_FAILURE() << "no completion, error " << platform::GetLastError();
        return MNT_MMB{};
      }
      EXPECT_EQ(c.key, kEventKey);
      auto* ov = static_cast<MNT_OVERLAPPED*>(c.overlapped);
      MNT_MMB copy = *ov->mmb;
      const bool event_buffer = IsEvent(copy);
      const bool wanted = match(ov);
      if (event_buffer && !wanted) events_.push_back(copy);
      mntFreeMMB(ov->mmb);
      outstanding_.erase(ov);
      delete ov;
      if (event_buffer) SubmitEventBuffer();
      if (wanted) return copy;
    }
  }

  std::string Status(int line) { return FarEnd("STATUS " + std::to_string(line)); }

  // Takes the text between "dir=" and the next space in STATUS. From capture.log in that folder it
  // keeps what follows " dm3 " on each line, so "... dm3 cmd 4609 0100" becomes "cmd 4609 0100".
  std::vector<std::string> MessageLog(int line) {
    const std::string status = Status(line);
    const auto dir = status.substr(status.find("dir=") + 4, status.find(' ', status.find("dir=")) - status.find("dir=") - 4);
    std::ifstream in(std::filesystem::path(dir) / "capture.log");
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);)
      if (auto at = text.find(" dm3 "); at != std::string::npos) lines.push_back(text.substr(at + 5));
    return lines;
  }

  // outstanding_ maps each overlapped record to its buffer while the library holds it. events_
  // keeps copies of events that arrived while something else was awaited.
  MNT_HANDLE sync_ = MNT_INVALID_HANDLE, async_ = MNT_INVALID_HANDLE;
  platform::CompletionPortHandle port_;
  MNT_COMP_ADDR async_addr_{}, cluster_{}, nettsc_{}, scbus_{};
  std::map<MNT_OVERLAPPED*, MNT_MMB*> outstanding_;
  std::deque<MNT_MMB> events_;
};

// Only board 0 has a NETTSC component. The resource reply's word at offset 4 is 4, matching IPLink
// Channels=4. Only one message-path device exists, and the far end counts six lines: two analog
// and four IP.
TEST_F(Dm3Test, BoardsAreFoundAndCountTheirChannels) {
  MNT_COMP_ADDR board{};
  ASSERT_EQ(mntCompFind(sync_, 0, MNT_ATTR_NETTSC, &board), 1);
  EXPECT_EQ(mntCompFind(sync_, 1, MNT_ATTR_NETTSC, &board), 0);
  EXPECT_EQ(mntGetLastError(), 87u);  // no more boards
  Mmb m = NewMessage(MNT_MSG_QUERY_RESOURCES, board, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  (void)mntCompFind(sync_, 0, MNT_ATTR_NETTSC, &m->hdr.dest);
  ASSERT_EQ(mntSendMessage(sync_, m.get(), nullptr), 1);
  EXPECT_EQ(m->hdr.type, static_cast<unsigned>(MNT_MSG_QUERY_RESOURCES_REPLY));
  EXPECT_EQ(m->hdr.body_size, 12);
  EXPECT_EQ(Word(*m, 4), 4u);
  char name[32];
  EXPECT_EQ(mntEnumMpathDevice(1, name, sizeof name), 0);
  EXPECT_EQ(FarEnd("LINES"), "OK 6");
}

// A cluster already taken, or its component, is refused to a second path. Instance 4 is past
// channels 0..3. An assigned slot is heard only once the cluster is active. Line kFirstIpLine + 1
// is instance 1's line. Deactivation and unassignment return it to heard=none, and a second
// deactivation fails.
TEST_F(Dm3Test, ClustersTransmitOnTheirOwnSlotAndListenOnceAssignedAndActive) {
  TakeChannel(1);
  long tx = -1;
  ASSERT_EQ(mntClusterSlotInfo(sync_, &cluster_, &tx), 1);
  EXPECT_GE(tx, 0);
  // Another path cannot take the same cluster or component.
  char name[32];
  ASSERT_EQ(mntEnumMpathDevice(0, name, sizeof name), 1);
  MNT_HANDLE other = mntOpenMpath(name, 0);
  MNT_COMP_ADDR taken{};
  EXPECT_EQ(mntClusterAllocate(other, 0, 1, &taken), 0);
  EXPECT_EQ(mntGetLastError(), 170u);
  EXPECT_EQ(mntCompUse(other, &nettsc_), 0);
  EXPECT_EQ(mntClusterAllocate(other, 0, 4, &taken), 0);  // past the board's channels
  EXPECT_EQ(mntGetLastError(), 87u);
  mntCloseMpath(other);

  const long voice_slot = 0;  // dxxxB1C1's voice transmits first
  ASSERT_EQ(mntClusterTSAssign(sync_, &cluster_, &scbus_, voice_slot, MNT_LAW_MULAW, 0x7F), 1);
  EXPECT_NE(Status(kFirstIpLine + 1).find("heard=none"), std::string::npos);  // not active yet
  ASSERT_EQ(mntClusterActivate(sync_, &cluster_), 1);
  EXPECT_NE(Status(kFirstIpLine + 1).find("heard=0 from=dxxxB1C1"), std::string::npos) << Status(kFirstIpLine + 1);
  ASSERT_EQ(mntClusterDeactivate(sync_, &cluster_), 1);
  ASSERT_EQ(mntClusterTSUnassign(sync_, &cluster_, &scbus_), 1);
  EXPECT_NE(Status(kFirstIpLine + 1).find("heard=none"), std::string::npos);
  EXPECT_EQ(mntClusterTSAssign(sync_, &cluster_, &scbus_, 100000, MNT_LAW_MULAW, 0x7F), 0);  // no such slot
  EXPECT_EQ(mntClusterDeactivate(sync_, &cluster_), 0);  // not active
}

// With notification on, closing a path frees the cluster it took, so sync_ can allocate it; the
// cluster is then freed again for the next pass. With notification off it stays taken. Closing an
// unknown handle fails.
TEST_F(Dm3Test, ExitNotificationFreesWhatAClosedPathTook) {
  char name[32];
  ASSERT_EQ(mntEnumMpathDevice(0, name, sizeof name), 1);
  for (int notify : {1, 0}) {
    SCOPED_TRACE(notify);
    MNT_HANDLE path = mntOpenMpath(name, 0);
    ASSERT_EQ(mntSetExitNotify(path, notify), 1);
    MNT_COMP_ADDR cluster{};
    ASSERT_EQ(mntClusterAllocate(path, 0, 2, &cluster), 1);
    ASSERT_EQ(mntCloseMpath(path), 1);
    MNT_COMP_ADDR again{};
    EXPECT_EQ(mntClusterAllocate(sync_, 0, 2, &again), notify) << "the cluster stays taken without notification";
    if (notify) {
      ASSERT_EQ(mntClusterFree(sync_, &again), 1);
    }
  }
  EXPECT_EQ(mntCloseMpath(12345), 0);
  EXPECT_EQ(mntGetLastError(), 6u);
}

// The offer carries the call id at word 12. Call information is asked for with the call id, a key
// count of 5 and five keys.
TEST_F(Dm3Test, AnOfferedCallIsAnsweredClearedByTheFarEndAndReleased) {
  TakeChannel(0);
  DetectCallEvents();
  FarEnd("EVENT " + std::to_string(kFirstIpLine) + " 4667 ani=5551234 name=\"Ann Example\" dnis=77");
  MNT_MMB offered = AwaitEvent(MNT_EVT_CALL_OFFERED);
  EXPECT_EQ(offered.hdr.trans_id, 1u);  // the channel
  EXPECT_EQ(Word(offered, 0), 1u);      // the label asked for
  const std::uint32_t call = Word(offered, 12);
  ASSERT_NE(call, 0u);

  // Call information: the keys asked for that have values.
  std::vector<unsigned char> ask;
  PutWord(ask, call);
  PutWord(ask, 5);
  for (std::uint32_t key : {0x2000002u, 0x2000007u, 34u, 37u, 0x200000Eu}) PutWord(ask, key);
  Mmb info = NewMessage(MNT_MSG_GET_CALL_INFO, nettsc_, ask);
  ASSERT_EQ(mntSendMessage(sync_, info.get(), nullptr), 1);
  ASSERT_EQ(info->hdr.type, static_cast<unsigned>(MNT_MSG_CALL_INFO));
  EXPECT_EQ(Word(*info, 0), call);
  ASSERT_EQ(info->body[4], 3);  // called, caller, display
  // Each reply item is a 4-byte key, an availability byte at +4, a 2-byte length at +8 and the
  // text at +10. Only three of the five keys have values.
  std::map<std::uint32_t, std::string> items;
  unsigned at = 5;
  for (int i = 0; i < info->body[4]; ++i) {
    const std::uint32_t key = Word(*info, at);
    EXPECT_EQ(info->body[at + 4], 1);  // available
    const unsigned length = info->body[at + 8] | (info->body[at + 9] << 8);
    items[key] = std::string(reinterpret_cast<const char*>(info->body + at + 10), length);
    at += 10 + length;
  }
  EXPECT_EQ(items[0x2000007], "5551234");
  EXPECT_EQ(items[0x2000002], "77");
  EXPECT_EQ(items[0x200000E], "Ann Example");

  // Answer: reflected, then Connected.
  std::vector<unsigned char> answer;
  PutWord(answer, call);
  PutWord(answer, 1);
  MNT_MMB back = SendAsync(MNT_MSG_ANSWER, answer);
  EXPECT_TRUE(back.hdr.flags & MNT_FLAG_REFLECTED);
  EXPECT_EQ(back.hdr.body_size, 0);
  AwaitEvent(MNT_EVT_CALL_CONNECTED);
  EXPECT_NE(Status(kFirstIpLine).find("call=Connected"), std::string::npos);

  // The far end clears; drop and release take the channel back to Null.
  FarEnd("EVENT " + std::to_string(kFirstIpLine) + " 4662 16");
  MNT_MMB gone = AwaitEvent(MNT_EVT_CALL_DISCONNECTED);
  EXPECT_EQ(Word(gone, 20), 16u);
  std::vector<unsigned char> drop;
  PutWord(drop, call);
  PutWord(drop, 16);
  SendAsync(MNT_MSG_DROP, drop);
  EXPECT_EQ(Word(AwaitEvent(MNT_EVT_CALL_IDLE), 20), 16u);
  SendAsync(MNT_MSG_RELEASE, drop);
  AwaitEvent(MNT_EVT_CALL_NULL);
  EXPECT_NE(Status(kFirstIpLine).find("call=Null"), std::string::npos);

  // Each message the channel took or gave is in its log, body in hex.
  const auto log = MessageLog(kFirstIpLine);
  EXPECT_NE(std::find(log.begin(), log.end(), "cmd 4609 " + Hex(answer)), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "cmd 4618 " + Hex(drop)), log.end());
  EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("event 32 "); }),
            log.end());
}

// Each malformed or out-of-state command returns as MNT_MSG_FAILURE, not reflected, with the
// failed message type as its first word.
TEST_F(Dm3Test, CommandsInTheWrongStateOrMalformedComeBackAsFailures) {
  TakeChannel(0);
  DetectCallEvents();
  std::vector<unsigned char> some_call;
  PutWord(some_call, 99);
  PutWord(some_call, 1);
  // A 2-byte length of 257 followed by 256 data bytes, so the length exceeds its field.
  std::vector<unsigned char> long_text;
  PutWord(long_text, 257, 2);  // a text longer than its field
  long_text.resize(258);
  // Six zero bytes, then a pair count of 1000 that the body cannot hold.
  std::vector<unsigned char> too_many;
  too_many.assign(6, 0);
  PutWord(too_many, 1000);  // event pairs beyond the body
  struct Case {
    const char* what;
    unsigned type;
    std::vector<unsigned char> body;
  };
  const Case cases[] = {
      {"answer with no call offered", MNT_MSG_ANSWER, some_call},
      {"reject with no call offered", MNT_MSG_REJECT, some_call},
      {"drop in Null", MNT_MSG_DROP, some_call},
      {"user input with no call", MNT_MSG_H245_USER_INPUT, long_text},
      {"make call without an address", MNT_MSG_MAKE_CALL, std::vector<unsigned char>(300, 0)},
      {"make call shorter than its fields", MNT_MSG_MAKE_CALL, {'T', 'A', ':', '1', 0}},
      {"detect with more pairs than the body", MNT_MSG_DETECT_EVENTS, too_many},
      {"unknown message", 4242, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MNT_MMB back = SendAsync(c.type, c.body);
    EXPECT_EQ(back.hdr.type, static_cast<unsigned>(MNT_MSG_FAILURE));
    EXPECT_FALSE(back.hdr.flags & MNT_FLAG_REFLECTED);
    EXPECT_EQ(Word(back, 0), c.type);
  }
}

// The log must hold the whole MAKE_CALL body byte for byte. Line kFirstIpLine + 2 is instance 2's
// line, and the far end must show the transport address as dialled.
TEST_F(Dm3Test, AMakeCallIsLoggedByteForByteAndFollowsTheInjectedEvents) {
  TakeChannel(2);
  DetectCallEvents();
  // TA:10.0.0.5:1720 in its 128-byte field, 128 zero bytes, one zero byte, then the
  // coder entry and one text entry (caller id 123).
  std::vector<unsigned char> body(257, 0);
  const std::string ta = "TA:10.0.0.5:1720";
  std::copy(ta.begin(), ta.end(), body.begin());
  PutWord(body, 4610);
  PutWord(body, 20);
  PutWord(body, 35);
  body.push_back(1);
  PutWord(body, 0x4800, 3);
  PutWord(body, 10, 2);
  for (unsigned v : {2u, 30u, 1u, 0u, 0u}) PutWord(body, v, 2);
  PutWord(body, 4610);
  PutWord(body, 13);
  PutWord(body, 0x2000007);
  body.push_back(1);
  PutWord(body, QT_DESC(QT_UINT8, 3, 0), 3);
  PutWord(body, 3, 2);
  for (char ch : std::string("123")) body.push_back(static_cast<unsigned char>(ch));
  MNT_MMB back = SendAsync(MNT_MSG_MAKE_CALL, body);
  EXPECT_TRUE(back.hdr.flags & MNT_FLAG_REFLECTED);
  const int line = kFirstIpLine + 2;
  EXPECT_NE(Status(line).find("call=Dialing"), std::string::npos) << Status(line);
  EXPECT_NE(Status(line).find("dialled=TA:10.0.0.5:1720"), std::string::npos);
  const auto log = MessageLog(line);
  EXPECT_NE(std::find(log.begin(), log.end(), "cmd 4628 " + Hex(body)), log.end());

  FarEnd("EVENT " + std::to_string(line) + " 4658");
  const std::uint32_t call = Word(AwaitEvent(MNT_EVT_CALL_CONNECTED), 12);
  EXPECT_NE(call, 0u);

  // User input and a non-standard command both ways.
  std::vector<unsigned char> uii;
  PutWord(uii, 3, 2);
  for (char ch : std::string("42#")) uii.push_back(static_cast<unsigned char>(ch));
  uii.resize(258, 0);
  EXPECT_TRUE(SendAsync(MNT_MSG_H245_USER_INPUT, uii).hdr.flags & MNT_FLAG_REFLECTED);
  FarEnd("EVENT " + std::to_string(line) + " 7680 text=\"PING 1\"");
  MNT_MMB cmd = AwaitEvent(MNT_MSG_H245_NONSTD_CMD);
  EXPECT_EQ(cmd.body[MNT_EVT_H245_LENGTH_AT], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cmd.body + MNT_EVT_H245_DATA_AT), 6), "PING 1");
  // A length field beyond the data is given as the far end set it; the data stays 256.
  FarEnd("EVENT " + std::to_string(line) + " 7681 length=300 text=1");
  MNT_MMB big = AwaitEvent(MNT_MSG_H245_USER_INPUT);
  EXPECT_EQ(big.body[MNT_EVT_H245_LENGTH_AT] | (big.body[MNT_EVT_H245_LENGTH_AT + 1] << 8), 300);
  EXPECT_EQ(big.hdr.body_size, MNT_EVT_H245_DATA_AT + MNT_EVT_H245_DATA_MAX);
}

// The first two events fill the two outstanding buffers. The third is delivered only after Await
// consumes the first and submits a new buffer. The unrequested code 9999 comes with label 0 and
// its argument 5 at word 20.
TEST_F(Dm3Test, RawEventsReachThePathWhateverTheirCodeAndWaitForBuffers) {
  TakeChannel(3);
  DetectCallEvents();
  const int line = kFirstIpLine + 3;
  // Three events and two buffers: the third waits for the buffer the first frees.
  FarEnd("EVENT " + std::to_string(line) + " 9999 5");
  FarEnd("EVENT " + std::to_string(line) + " 4711");
  FarEnd("EVENT " + std::to_string(line) + " 4673");
  MNT_MMB odd = AwaitEvent(9999);
  EXPECT_EQ(Word(odd, 0), 0u);  // no label: nobody asked for it
  EXPECT_EQ(Word(odd, 20), 5u);
  AwaitEvent(4711);
  AwaitEvent(MNT_EVT_CALL_ALERTING);
  EXPECT_NE(Status(line).find("call=Alerting"), std::string::npos);

  // A buffer the far end fails comes back unfilled with the error.
  FarEnd("EVENT " + std::to_string(line) + " 0 error=121");
  // The failed buffer is handled here rather than through Await. It is removed from outstanding_
  // before being freed, so TearDown does not free it a second time.
  platform::Completion c;
  EXPECT_FALSE(port_->Wait(&c, 20000));
  EXPECT_EQ(platform::GetLastError(), 121u);
  ASSERT_NE(c.overlapped, nullptr);
  auto* failed = static_cast<MNT_OVERLAPPED*>(c.overlapped);
  EXPECT_EQ(failed->status, 121u);
  EXPECT_EQ(failed->mmb->hdr.type, static_cast<unsigned>(MNT_MSG_EVENT));
  EXPECT_EQ(failed->mmb->hdr.body_size, 0);
  outstanding_.erase(failed);
  mntFreeMMB(failed->mmb);
  delete failed;

  char reply[128];
  EXPECT_NE(qrvlx_farend_command("EVENT 1 4667", reply, sizeof reply), 0);  // an analog line
  EXPECT_STREQ(reply, "ERR not an IP line");
}

// A voice board alone leaves no message-path device. Every path call fails with the same last
// error, yet field coding still works, since it needs no board.
class NoDm3Test : public BoardSetSimTest {
 protected:
  std::string BoardSet() const override { return "[Voice1]\nChannels=2\n"; }
};

TEST_F(NoDm3Test, EveryPathCallIsNotImplemented) {
  char name[32];
  EXPECT_EQ(mntEnumMpathDevice(0, name, sizeof name), 0);
  EXPECT_EQ(mntGetLastError(), 120u);
  EXPECT_EQ(mntOpenMpath("mntmpath0", 0), MNT_INVALID_HANDLE);
  EXPECT_EQ(mntGetLastError(), 120u);
  MNT_COMP_ADDR cluster{};
  EXPECT_EQ(mntClusterAllocate(3, 0, 0, &cluster), 0);
  EXPECT_EQ(mntGetLastError(), 120u);
  EXPECT_EQ(FarEnd("LINES"), "OK 2");
  // The coding of messages needs no board.
  Mmb m(mntAllocateMMB(8));
  unsigned long at = 0;
  const unsigned int v = 1;
  EXPECT_EQ(qMsgVarFieldPut(m.get(), QT_DESC(QT_UINT32, 1, 0), &at, &v), 1);
}

}  // namespace

namespace {

// The IP board with its network side on loopback, against baresip.
class IpBoardNetworkTest : public Dm3Test {
 protected:
  // The IP board listens for SIP on loopback at the first port of the block, and the peer takes
  // ports 1 and 4 of the same block.
  std::string BoardSet() const override {
    return "[Voice1]\nChannels=2\n[IPLink1]\nChannels=2\nSip=" + BoardAddress() + "\n";
  }
  static std::string BoardAddress() { return "127.0.0.1:" + std::to_string(sip_test::PortBlock(0)); }

  // The peer's folder is named after the process and the test, and it is cleared before use.
  // TearDown removes it only when the test passed, so a failure leaves it for inspection.
  void StartPeer() {
    folder_ = std::filesystem::temp_directory_path() /
              ("dm3_ip_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    sip_test::BaresipOptions options;
    options.sip_port = sip_test::PortBlock(1);
    options.control_port = sip_test::PortBlock(4);
    options.folder = folder_;
    peer_ = std::make_unique<sip_test::BaresipPeer>(options);
  }
  // The peer is stopped before the paths close.
  void TearDown() override {
    peer_.reset();
    Dm3Test::TearDown();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }

  // Builds a two-word body: the call id, then a second word whose meaning depends on the command
  // (a count or a reason).
  std::vector<unsigned char> CallAndReason(std::uint32_t call, std::uint32_t second) {
    std::vector<unsigned char> body;
    PutWord(body, call);
    PutWord(body, second);
    return body;
  }

  std::filesystem::path folder_;
  std::unique_ptr<sip_test::BaresipPeer> peer_;
};

// The peer dials user 2, which selects the channel. Call information is checked only as raw bytes
// containing "peer". Answering must connect on both sides.
TEST_F(IpBoardNetworkTest, ACallInIsOfferedAnsweredCarriesDigitsAndClearsWhenThePeerHangsUp) {
  TakeChannel(1);
  DetectCallEvents();
  StartPeer();
  peer_->Command("dial", "sip:2@" + BoardAddress());
  MNT_MMB offered = AwaitEvent(MNT_EVT_CALL_OFFERED);
  EXPECT_EQ(offered.hdr.trans_id, 2u);  // the channel the request user named
  const std::uint32_t call = Word(offered, 12);

  std::vector<unsigned char> ask = CallAndReason(call, 2);
  PutWord(ask, 0x2000007);
  PutWord(ask, 0x2000002);
  Mmb info = NewMessage(MNT_MSG_GET_CALL_INFO, nettsc_, ask);
  ASSERT_EQ(mntSendMessage(sync_, info.get(), nullptr), 1);
  ASSERT_EQ(info->hdr.type, static_cast<unsigned>(MNT_MSG_CALL_INFO));
  const std::string items(reinterpret_cast<const char*>(info->body), info->hdr.body_size);
  EXPECT_NE(items.find("peer"), std::string::npos);

  SendAsync(MNT_MSG_ANSWER, CallAndReason(call, 1));
  AwaitEvent(MNT_EVT_CALL_CONNECTED);
  ASSERT_FALSE(peer_->WaitEvent("CALL_ESTABLISHED").empty());
  EXPECT_NE(Status(kFirstIpLine + 1).find("call=Connected"), std::string::npos);

  // A digit from the peer is user input; user input to it goes as telephone events.
  peer_->Command("sndcode", "5");
  MNT_MMB digit = AwaitEvent(MNT_MSG_H245_USER_INPUT);
  EXPECT_EQ(digit.body[MNT_EVT_H245_LENGTH_AT], 1);
  EXPECT_EQ(digit.body[MNT_EVT_H245_DATA_AT], '5');
  // The peer's address is known once its ACK confirmed the call, which it sent before
  // its media: by its digit, the status names it.
  const std::string status = Status(kFirstIpLine + 1);
  EXPECT_EQ(status.find("peer=none"), std::string::npos) << status;
  std::vector<unsigned char> uii;
  PutWord(uii, 3, 2);
  for (char ch : std::string("42#")) uii.push_back(static_cast<unsigned char>(ch));
  uii.resize(258, 0);
  SendAsync(MNT_MSG_H245_USER_INPUT, uii);
  for (const char* key : {"4", "2", "#"}) {
    SCOPED_TRACE(key);
    const std::string event = peer_->WaitEvent("CALL_DTMF_START");
    EXPECT_NE(event.find(std::string("\"param\":\"") + key + "\""), std::string::npos) << event;
  }

  // The peer's hangup gives a disconnect. Drop and release then take the call through Idle to
  // Null.
  peer_->Command("hangup");
  AwaitEvent(MNT_EVT_CALL_DISCONNECTED);
  SendAsync(MNT_MSG_DROP, CallAndReason(call, 0));
  AwaitEvent(MNT_EVT_CALL_IDLE);
  SendAsync(MNT_MSG_RELEASE, CallAndReason(call, 0));
  AwaitEvent(MNT_EVT_CALL_NULL);
}

// The transport address targets the peer's SIP port with :1720 appended. One text entry carries
// "peer" (length 4) under key 0x2000002. The peer must see the call and accept it. Dropping the
// call must close it on the peer, and release ends it at Null.
TEST_F(IpBoardNetworkTest, ACallOutReachesThePeerConnectsAndEndsWithADrop) {
  TakeChannel(0);
  DetectCallEvents();
  StartPeer();
  std::vector<unsigned char> body(257, 0);
  const std::string ta = "TA:127.0.0.1:" + std::to_string(sip_test::PortBlock(1)) + ":1720";
  std::copy(ta.begin(), ta.end(), body.begin());
  PutWord(body, 4610);
  PutWord(body, 14);
  PutWord(body, 0x2000002);
  body.push_back(1);
  PutWord(body, QT_DESC(QT_UINT8, 4, 0), 3);
  PutWord(body, 4, 2);
  for (char ch : std::string("peer")) body.push_back(static_cast<unsigned char>(ch));
  SendAsync(MNT_MSG_MAKE_CALL, body);
  ASSERT_FALSE(peer_->WaitEvent("CALL_INCOMING").empty());
  peer_->Command("accept");
  const std::uint32_t call = Word(AwaitEvent(MNT_EVT_CALL_CONNECTED), 12);
  SendAsync(MNT_MSG_DROP, CallAndReason(call, 0));
  AwaitEvent(MNT_EVT_CALL_IDLE);
  EXPECT_FALSE(peer_->WaitEvent("CALL_CLOSED").empty());
  SendAsync(MNT_MSG_RELEASE, CallAndReason(call, 0));
  AwaitEvent(MNT_EVT_CALL_NULL);
}

}  // namespace
