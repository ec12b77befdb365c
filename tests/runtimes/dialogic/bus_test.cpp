// The simulated SC bus: what a voice channel plays reaches the lines listening to it
// and no other, a caller's digits reach every voice channel listening to the line, a
// route changed during a play counts from then, what listens to nothing hears
// silence, a voice channel listening to another records its play, and a caller's tone
// reaches every channel and line listening to it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/runtimes/dialogic/sim_fixture.h"

namespace {

// Owns one POSIX descriptor and closes it when destroyed. A failed open leaves -1, which is held
// but never closed.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Resource channels dxxxB1C1..C3 transmit on slots 0..2, time slots dtiB1T1..T3 (far-end
// lines 1..3) on slots 3..5.
class BusTest : public BoardSetSimTest {
 protected:
  // One voice board with three digital channels and one T1 interface with three time slots, which
  // gives the six transmit slots the class comment lists.
  std::string BoardSet() const override { return "[Voice1]\nChannels=3\nAnalog=0\n[DTI1]\nTimeSlots=3\nMode=T1\n"; }
  // Opens channel and time slot i+1 for i = 0..2, building names such as "dxxxB1C2" and "dtiB1T2".
  // A handle of 0 or less fails the setup, and an ASSERT inside SetUp stops the test before its
  // body runs.
  void SetUp() override {
    BoardSetSimTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      vox_[i] = dx_open(("dxxxB1C" + std::to_string(i + 1)).c_str(), 0);
      dti_[i] = dt_open(("dtiB1T" + std::to_string(i + 1)).c_str(), 0);
      ASSERT_GT(vox_[i], 0);
      ASSERT_GT(dti_[i], 0);
    }
  }
  // Closes every handle before the base fixture tears down the simulated boards. A handle left at
  // 0 by a failed setup is passed to the close calls as it is.
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      dx_close(vox_[i]);
      dt_close(dti_[i]);
    }
    BoardSetSimTest::TearDown();
  }
  // Builds a one-entry SC_TSINFO that points at the local slot, so the pointer is valid only
  // during this call. Routes it through dt_listen for a time slot or dx_listen for a voice
  // channel, and returns the library's result, 0 or -1.
  static int Listen(int dev, long slot, bool dti) {
    SC_TSINFO info{1, &slot};
    return dti ? dt_listen(dev, &info) : dx_listen(dev, &info);
  }
  // Scans the far end's STATUS reply for the first whitespace-separated word that starts with key
  // followed by "=", and returns the rest of that word. The "=" stops a key from matching a longer
  // key that starts the same way. For "heard=0 from=dxxxB1C1", Word(1, "from") gives "dxxxB1C1".
  // If the key is absent, the result is an empty string.
  std::string Word(int line, const std::string& key) {
    std::istringstream status(FarEnd("STATUS " + std::to_string(line)));
    std::string word;
    while (status >> word)
      if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return {};
  }
  // Reads capture number index from the line's capture folder, named as in "/0001-play.wav" for
  // index 1. It drops the first 46 bytes so the rest compares byte for byte with the raw played
  // file. A file shorter than that is returned whole.
  std::vector<unsigned char> Capture(int line, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d-play.wav", index);
    auto file = ReadAll(Word(line, "dir") + name);
    return file.size() >= 46 ? std::vector<unsigned char>(file.begin() + 46, file.end()) : file;
  }
  // std::stoi throws if STATUS has no captures word, because Word then returns an empty string.
  int Captures(int line) { return std::stoi(Word(line, "captures")); }
  // Keeps the descriptor, transfer table and termination table in members so they outlive an
  // EV_ASYNC play. Each call replaces fd_ and so closes the previous file, which means only the
  // latest play may rely on them. io_length -1 plays to the end of the file, and the maximum-time
  // term bounds the play.
  long Play(int dev, const std::filesystem::path& path, unsigned short mode) {
    fd_ = std::make_unique<Fd>(open(path.c_str(), O_RDONLY));
    iott_ = DX_IOTT{};
    iott_.io_type = IO_DEV | IO_EOT;
    iott_.io_fhandle = fd_->fd;
    iott_.io_length = -1;
    tpt_ = {Term(DX_MAXTIME, 600, TF_MAXTIME)};
    return dx_play(dev, &iott_, Table(tpt_), mode);
  }
  // vox_ and dti_ hold the handles of channel or slot 1..3 at indexes 0..2. fd_, iott_ and tpt_
  // belong to the latest Play.
  int vox_[3] = {}, dti_[3] = {};
  std::unique_ptr<Fd> fd_;
  DX_IOTT iott_{};
  std::vector<DV_TPT> tpt_;
};

TEST_F(BusTest, APlayIsHeardByEveryLineListeningAndNoOther) {
  EXPECT_EQ(Word(1, "heard"), "none");
  ASSERT_EQ(Listen(dti_[0], 0, true), 0);
  ASSERT_EQ(Listen(dti_[1], 0, true), 0);
  EXPECT_EQ(Word(1, "heard"), "0");
  EXPECT_EQ(Word(2, "from"), "dxxxB1C1");
  const auto path = MakeFile("prompt.vox", 1500);
  ASSERT_EQ(Play(vox_[0], path, MD_ADPCM | RM_SR6 | EV_SYNC), 0);
  const auto played = ReadAll(path);
  for (int line : {1, 2}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Captures(line), 1);
    EXPECT_EQ(Capture(line, 1), played);
  }
  EXPECT_EQ(Captures(3), 0);
}

TEST_F(BusTest, ACallersDigitReachesEveryVoiceChannelListeningToTheLine) {
  ASSERT_EQ(Listen(vox_[0], 5, false), 0);
  ASSERT_EQ(Listen(vox_[1], 5, false), 0);
  ASSERT_EQ(Listen(vox_[2], 4, false), 0);
  std::vector<DV_TPT> tpt{Term(DX_MAXDTMF, 1, TF_MAXDTMF)};
  DV_DIGIT got[2] = {};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(dx_getdig(vox_[i], Table(tpt), &got[i], EV_ASYNC), 0);
  FarEnd("DIGITS 3 7");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    WaitEvent(vox_[i], TDX_GETDIG);
    EXPECT_STREQ(got[i].dg_value, "7");
  }
  // Delivered in the same moment: the channel listening to line 2 has nothing.
  EXPECT_EQ(ATDX_BUFDIGS(vox_[2]), 0);
}

TEST_F(BusTest, ARouteChangedDuringAPlayCountsFromThen) {
  ASSERT_EQ(FarEnd("SCALE 20"), "OK 20");
  ASSERT_EQ(Listen(dti_[0], 0, true), 0);
  // The caller on line 3 presses a key 700 ms into the play: its event marks the moment.
  ASSERT_EQ(Listen(vox_[0], 5, false), 0);
  ASSERT_EQ(dx_setevtmsk(vox_[0], DM_DIGITS), 0);
  const auto path = MakeFile("long.vox", 6000);  // two seconds
  ASSERT_EQ(FarEnd("DIGITS 3 1 after=700"), "OK");
  ASSERT_EQ(Play(vox_[0], path, MD_ADPCM | RM_SR6 | EV_ASYNC), 0);
  WaitEvent(vox_[0], TDX_CST);
  ASSERT_EQ(dt_unlisten(dti_[0]), 0);
  ASSERT_EQ(Listen(dti_[1], 0, true), 0);
  EXPECT_EQ(WaitEvent(vox_[0], TDX_PLAY).termmsk, TM_EOD);

  const auto played = ReadAll(path);
  const auto before = Capture(1, 1), after = Capture(2, 1);
  ASSERT_GT(before.size(), 0u);
  ASSERT_GT(after.size(), 0u);
  ASSERT_LE(before.size() + after.size(), played.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), played.begin()));
  EXPECT_TRUE(std::equal(after.rbegin(), after.rend(), played.rbegin()));
}

// A second handle on dxxxB1C1 is closed while the first handle's asynchronous play runs. The play
// must still end on TM_EOD with all 3000 bytes transferred.
TEST_F(BusTest, ClosingAnotherHandleOfTheChannelLeavesItsPlayRunning) {
  const int second = dx_open("dxxxB1C1", 0);
  ASSERT_GT(second, 0);
  const auto path = MakeFile("prompt.vox", 3000);
  ASSERT_EQ(Play(vox_[0], path, MD_ADPCM | RM_SR6 | EV_ASYNC), 0);
  ASSERT_EQ(dx_close(second), 0);
  EXPECT_EQ(WaitEvent(vox_[0], TDX_PLAY).termmsk, TM_EOD);
  EXPECT_EQ(ATDX_TRCOUNT(vox_[0]), 3000);
}

// The six transmit slots are 0..5, so 6 is the first unused slot, and -1, 1L << 31 and 100000 are
// outside as well. Valid routes are set first so the final check can show that a refused listen
// keeps the old route. Each refusal must return -1 with EDX_BADPARM.
TEST_F(BusTest, ListeningToASlotNobodyTransmitsOnIsRefused) {
  ASSERT_EQ(Listen(dti_[0], 0, true), 0);
  ASSERT_EQ(Listen(vox_[0], 3, false), 0);
  for (const long slot : {6L, -1L, 1L << 31, 100000L}) {
    for (const bool dti : {true, false}) {
      SCOPED_TRACE(std::to_string(slot) + (dti ? " dt_listen" : " dx_listen"));
      const int dev = dti ? dti_[0] : vox_[0];
      EXPECT_EQ(Listen(dev, slot, dti), -1);
      EXPECT_EQ(ATDV_LASTERR(dev), EDX_BADPARM);
    }
  }
  EXPECT_EQ(Word(1, "heard"), "0");  // the route stays as it was
}

TEST_F(BusTest, AVoiceChannelRecordsOnlyWhatItListensTo) {
  struct Case {
    const char* name;
    long slot;  // -1: listens to nothing
    bool hears;
  };
  const Case cases[] = {{"the speaking line", 3, true}, {"another line", 4, false}, {"nothing", -1, false}};
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  const auto speech = MakeFile("speech.vox", 3000, 5);
  const auto said = ReadAll(speech);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.slot < 0 ? dx_unlisten(vox_[0]) : Listen(vox_[0], c.slot, false), 0);
    ASSERT_EQ(FarEnd("SPEAK 1 " + speech.string() + " rate=3000 after=1000"), "OK");
    const auto target = dir_ / "message.vox";
    Fd out(open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    DX_IOTT iott{};
    iott.io_type = IO_DEV | IO_EOT;
    iott.io_fhandle = out.fd;
    iott.io_length = -1;
    std::vector<DV_TPT> tpt{Term(DX_MAXTIME, 30, TF_MAXTIME)};
    ASSERT_EQ(dx_rec(vox_[0], &iott, Table(tpt), MD_ADPCM | RM_SR6 | EV_SYNC), 0);
    const auto recorded = ReadAll(target);
    ASSERT_EQ(recorded.size(), 9000u);
    const bool found = std::search(recorded.begin(), recorded.end(), said.begin(), said.end()) != recorded.end();
    EXPECT_EQ(found, c.hears);
    if (!c.hears) {
      EXPECT_EQ(std::count(recorded.begin(), recorded.end(), 0x80), 9000);
    }
  }
}

// Each Recording keeps its descriptor, transfer table and termination table alive while its
// EV_ASYNC record runs. The records sit in a fixed array, so their addresses do not move. Both
// records start before the synchronous play.
TEST_F(BusTest, AVoiceChannelListeningToAnotherHearsItsPlay) {
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  // The second channel listens to the first, the third to nothing.
  ASSERT_EQ(Listen(vox_[1], 0, false), 0);
  ASSERT_EQ(dx_unlisten(vox_[2]), 0);
  const auto path = MakeFile("prompt.vox", 1500, 9);
  const auto played = ReadAll(path);
  struct Recording {
    std::filesystem::path target;
    std::unique_ptr<Fd> out;
    DX_IOTT iott{};
    std::vector<DV_TPT> tpt;
  };
  Recording recordings[2];
  for (int i = 0; i < 2; ++i) {
    Recording& r = recordings[i];
    r.target = dir_ / ("heard" + std::to_string(i) + ".vox");
    r.out = std::make_unique<Fd>(open(r.target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    r.iott.io_type = IO_DEV | IO_EOT;
    r.iott.io_fhandle = r.out->fd;
    r.iott.io_length = -1;
    r.tpt = {Term(DX_MAXTIME, 20, TF_MAXTIME)};
    ASSERT_EQ(dx_rec(vox_[i + 1], &r.iott, Table(r.tpt), MD_ADPCM | RM_SR6 | EV_ASYNC), 0);
  }
  ASSERT_EQ(Play(vox_[0], path, MD_ADPCM | RM_SR6 | EV_SYNC), 0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "listening to the player" : "listening to nothing");
    WaitEvent(vox_[i + 1], TDX_RECORD);
    const auto recorded = ReadAll(recordings[i].target);
    ASSERT_EQ(recorded.size(), 6000u);
    const bool found = std::search(recorded.begin(), recorded.end(), played.begin(), played.end()) != recorded.end();
    EXPECT_EQ(found, i == 0);
    // Silence around it (the played data holds some silence bytes of its own).
    const auto silent = [](const std::vector<unsigned char>& v) {
      return static_cast<std::size_t>(std::count(v.begin(), v.end(), 0x80));
    };
    // For the listener, every byte outside the play is 0x80, and the play adds its own 0x80 bytes.
    // With 1500 played bytes of which k are 0x80, that is 6000 - 1500 + k = 4500 + k. The channel
    // listening to nothing records 6000 bytes of 0x80.
    EXPECT_EQ(silent(recorded), i == 0 ? 6000u - played.size() + silent(played) : 6000u);
  }
}

TEST_F(BusTest, AFarEndsToneReachesEveryoneListeningToItsLine) {
  // Line 1's slot is heard by the first channel and by line 2; line 3 listens elsewhere.
  ASSERT_EQ(Listen(vox_[0], 3, false), 0);
  ASSERT_EQ(Listen(dti_[1], 3, true), 0);
  ASSERT_EQ(Listen(dti_[2], 1, true), 0);
  ASSERT_EQ(Listen(vox_[1], 4, false), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(dx_bldst(101, 1000, 30, TN_LEADING), 0) << i;
    ASSERT_EQ(dx_addtone(vox_[i], 0, 0), 0) << i;
  }
  ASSERT_EQ(FarEnd("TONE 1 f1=1000 on=600"), "OK");
  const SeenEvent heard = WaitEvent(vox_[0], TDX_CST);
  DX_CST cst{};
  ASSERT_EQ(heard.data.size(), sizeof cst);
  std::memcpy(&cst, heard.data.data(), sizeof cst);
  EXPECT_EQ(cst.cst_event, DE_TONEON);
  EXPECT_EQ(cst.cst_data, 101);
  // The tone reached every listener in one step; a far-end command waits for it.
  ASSERT_EQ(FarEnd("NOW").rfind("OK ", 0), 0u);
  const auto log = [&](int line) {
    const auto text = ReadAll(Word(line, "dir") + "/capture.log");
    return std::string(text.begin(), text.end());
  };
  EXPECT_NE(log(2).find("heard line1 tone 1000 0 600 0 1"), std::string::npos) << log(2);
  EXPECT_EQ(log(3).find("tone"), std::string::npos) << log(3);
  EXPECT_TRUE(NoEvent(vox_[1], TDX_CST));
}

}  // namespace
