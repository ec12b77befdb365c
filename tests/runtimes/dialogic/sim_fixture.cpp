// The shared fixture of the simulated runtime's tests.
#include "tests/runtimes/dialogic/sim_fixture.h"

#include <chrono>
#include <fstream>

#include "platform/kernel/root.h"

namespace {

// mu guards events and cv. Collect appends to events from whatever thread invokes the handler, and
// the test's waits scan and erase entries under the same lock. notify_all on each append wakes
// every waiter, so each waiter re-checks for its own device and type.
std::mutex mu;
std::condition_variable cv;
std::deque<SeenEvent> events;

// Copies the current event into a SeenEvent: device, type, a copy of its data bytes, the simulated
// time and the calling thread. It reads the termination mask only for types from TDX_PLAY to
// TDX_PLAYTONE, excluding TDX_CST. Returning 0 is all the handler reports back.
long Collect(unsigned long) {
  SeenEvent e;
  e.dev = sr_getevtdev(0);
  e.type = sr_getevttype(0);
  auto* p = static_cast<unsigned char*>(sr_getevtdatap(0));
  // A null data pointer leaves data empty; otherwise the record owns its own copy of
  // sr_getevtlen(0) bytes.
  if (p != nullptr) e.data.assign(p, p + sr_getevtlen(0));
  e.at_ms = qrvlx_farend_event_time_ms();
  if (e.type >= TDX_PLAY && e.type <= TDX_PLAYTONE && e.type != TDX_CST) e.termmsk = ATDX_TERMMSK(static_cast<int>(e.dev));
  e.thread = std::this_thread::get_id();
  std::lock_guard lock(mu);
  events.push_back(std::move(e));
  cv.notify_all();
  return 0;
}

}  // namespace

void SimTest::SetUp() {
  char reply[256];
  // Resetting the far end first gives each test a fresh board state; a failing reply is printed
  // with the assertion.
  ASSERT_EQ(qrvlx_farend_command("RESET", reply, sizeof reply), 0) << reply;
  qrvlx_farend_set_time_scale(50);
  {
    std::lock_guard lock(mu);
    // Clearing before the handler is enabled keeps a previous test's leftover events from
    // satisfying this test's waits.
    events.clear();
  }
  ASSERT_EQ(sr_enbhdlr(EV_ANYDEV, static_cast<unsigned long>(EV_ANYEVT), Collect), 0);
  // The process id in the name keeps test processes running in parallel out of each other's
  // directories.
  dir_ = std::filesystem::temp_directory_path() / ("qrvlx-sim-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir_);
}

void SimTest::TearDown() {
  sr_dishdlr(EV_ANYDEV, static_cast<unsigned long>(EV_ANYEVT), Collect);
  std::filesystem::remove_all(dir_);
}

std::string SimTest::FarEnd(const std::string& command) {
  char reply[512];
  EXPECT_EQ(qrvlx_farend_command(command.c_str(), reply, sizeof reply), 0) << command << ": " << reply;
  return reply;
}

// Takes the first queued event that matches both dev and type, and removes only that one; other
// events stay queued. After 20 real seconds the expectation fails and a default SeenEvent (dev 0,
// type 0) is returned.
SeenEvent SimTest::WaitEvent(long dev, long type) {
  std::unique_lock lock(mu);
  SeenEvent found;
  bool ok = cv.wait_for(lock, std::chrono::seconds(20), [&] {
    for (auto it = events.begin(); it != events.end(); ++it) {
      if (it->dev == dev && it->type == type) {
        found = *it;
        events.erase(it);
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(ok) << "no event 0x" << std::hex << type << " on device " << std::dec << dev;
  return found;
}

// Neither waits nor consumes, so it only reflects events already collected and not yet taken by
// WaitEvent.
bool SimTest::NoEvent(long dev, long type) {
  std::lock_guard lock(mu);
  for (auto& e : events)
    if (e.dev == dev && e.type == type) return false;
  return true;
}

std::filesystem::path SimTest::MakeFile(const std::string& name, std::size_t n, unsigned char seed) {
  auto p = dir_ / name;
  std::ofstream out(p, std::ios::binary);
  // Byte i is (i*7+seed) mod 256; with seed 1 the file starts 1, 8, 15, 22.
  for (std::size_t i = 0; i < n; ++i) out.put(static_cast<char>((i * 7 + seed) & 0xFF));
  return p;
}

std::vector<unsigned char> SimTest::ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SimTest::AnswerCall(int dev) {
  // The ring and loop-current-off mask must be set before RING, or the TDX_CST event would not
  // arrive. A timeout in WaitEvent is only reported, and the code still goes off-hook.
  ASSERT_EQ(dx_setevtmsk(dev, DM_RINGS | DM_LCOFF), 0);
  FarEnd("RING 1 rings=3 ani=5551234");
  WaitEvent(dev, TDX_CST);
  ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
}

// t must not be empty, because back() is used. The returned pointer stays valid only while the
// vector is not resized.
DV_TPT* Table(std::vector<DV_TPT>& t) {
  for (auto& e : t) e.tp_type = IO_CONT;
  t.back().tp_type = IO_EOT;
  return t.data();
}

DV_TPT Term(unsigned short termno, unsigned short length, unsigned short flags, unsigned short data) {
  DV_TPT t{};
  t.tp_termno = termno;
  t.tp_length = length;
  t.tp_flags = flags;
  t.tp_data = data;
  return t;
}

void BoardSetSimTest::SetUp() {
  // The file is written before the base SetUp, so the RESET and handler registration there happen
  // with this board set in place.
  std::ofstream(platform::WindowsDirectory() / "dialogic.ini") << BoardSet();
  SimTest::SetUp();
}

void BoardSetSimTest::TearDown() {
  SimTest::TearDown();
  // The far end is reset again after the file is gone, so a later test does not start on this
  // board set; the reply is ignored.
  std::filesystem::remove(platform::WindowsDirectory() / "dialogic.ini");
  char reply[64];
  qrvlx_farend_command("RESET", reply, sizeof reply);
}

