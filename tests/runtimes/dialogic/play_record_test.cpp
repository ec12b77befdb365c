// Play and record on the simulated voice channels: data rates, termination reasons,
// captures of what the caller heard, recordings of what the caller said.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/runtimes/dialogic/sim_fixture.h"

namespace {

// Owns a descriptor for one scope and closes it on exit, skipping the negative value a failed open
// leaves.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Builds a captured play's path from a STATUS reply. Everything after "dir=" to the end of the
// reply is taken as the directory, and the index is zero-padded to four digits, so 3 gives
// 0003-play.wav.
std::filesystem::path CaptureOf(const std::string& status, int index) {
  auto dir = status.substr(status.find("dir=") + 4);
  char name[32];
  std::snprintf(name, sizeof name, "%04d-play.wav", index);
  return std::filesystem::path(dir) / name;
}

// Reads the number after "captures=" in a STATUS reply. atoi stops at the first non-digit, so
// fields that follow do not matter. CaptureOf(status, Captures(status)) names the capture whose
// index equals that count.
int Captures(const std::string& status) {
  return std::atoi(status.c_str() + status.find("captures=") + 9);
}

}  // namespace

TEST_F(SimTest, VoxPlayEndsAtEndOfDataAfterTheFilesDuration) {
  struct Case {
    const char* name;
    unsigned short mode;
    int bytes_per_second;
    int wave_tag;
  };
  // Each case pairs a play mode with the byte rate it implies and the WAVE format tag its capture
  // should carry.
  const Case cases[] = {
      {"adpcm 6k", MD_ADPCM | RM_SR6, 3000, 0x17},
      {"mu-law 8k", MD_PCM | RM_SR8, 8000, 7},
      {"a-law 6k", MD_PCM | RM_SR6 | RM_ALAW, 6000, 6},
  };
  int dev = dx_open("dxxxB1C1", 0);
  ASSERT_GT(dev, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two seconds of data plus 123 bytes, so the duration is not a whole number of seconds.
    auto path = MakeFile("prompt.vox", static_cast<std::size_t>(c.bytes_per_second) * 2 + 123);
    Fd f(open(path.c_str(), O_RDONLY));
    DX_IOTT iott{};
    iott.io_type = IO_DEV | IO_EOT;
    iott.io_fhandle = f.fd;
    iott.io_length = -1;
    // Neither loop current off nor a digit occurs here, so the play can only end at end of data.
    std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF), Term(DX_DIGMASK, DM_P, TF_DIGMASK)};
    // Reading the simulated clock on both sides of the call brackets the start, and the checks
    // allow one millisecond either way.
    long long before = qrvlx_farend_now_ms();
    ASSERT_EQ(dx_play(dev, &iott, Table(tpt), c.mode | EV_ASYNC), 0);
    long long after = qrvlx_farend_now_ms();
    SeenEvent e = WaitEvent(dev, TDX_PLAY);
    EXPECT_EQ(e.termmsk, TM_EOD);
    // The asynchronous completion arrives on a thread other than the test's.
    EXPECT_NE(e.thread, std::this_thread::get_id());
    // For adpcm 6k, 3000*2+123 = 6123 bytes at 3000 bytes a second gives 6123000/3000 = 2041 ms.
    long long duration_ms = (c.bytes_per_second * 2 + 123) * 1000LL / c.bytes_per_second;
    EXPECT_GE(e.at_ms, before + duration_ms - 1);
    EXPECT_LE(e.at_ms, after + duration_ms + 1);
    EXPECT_EQ(ATDX_TRCOUNT(dev), c.bytes_per_second * 2 + 123);

    // The caller heard exactly the file, in the format played.
    std::string status = FarEnd("STATUS 1");
    auto heard = ReadAll(CaptureOf(status, Captures(status)));
    auto played = ReadAll(path);
    // The capture holds the played bytes behind a 46-byte WAVE header.
    ASSERT_EQ(heard.size(), played.size() + 46);
    // Bytes 20 and 21 hold the header's little-endian format tag, which must equal the case's
    // wave_tag, for example 7 for mu-law.
    EXPECT_EQ(heard[20] | (heard[21] << 8), c.wave_tag);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), heard.begin() + 46));
  }
  EXPECT_EQ(dx_close(dev), 0);
}

TEST_F(SimTest, WaveFilePlaysItsDataChunk) {
  // A mu-law WAVE file with a list chunk before the data.
  auto path = dir_ / "hello.wav";
  std::vector<unsigned char> data(4000);
  // Multiplying by 13 varies the byte values, so a shifted or truncated capture would not compare
  // equal.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13);
  {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size adds 4 for WAVE, 26 for the fmt chunk (8 header plus 18 body), 12 for the LIST
    // chunk (8 header plus INFO), 8 for the data header and 4000 data bytes: 4050 in all.
    u32(4 + 26 + 12 + 8 + static_cast<std::uint32_t>(data.size()));
    out.write("WAVEfmt ", 8);
    // The fmt body holds format tag 7 (the mu-law tag above), one channel, 8000 samples a second,
    // 8000 bytes a second, block align 1, 8 bits a sample and no extra bytes.
    u32(18); u16(7); u16(1); u32(8000); u32(8000); u16(1); u16(8); u16(0);
    // A LIST chunk holding only INFO, which the player must step over to reach data.
    out.write("LIST", 4); u32(4); out.write("INFO", 4);
    out.write("data", 4); u32(static_cast<std::uint32_t>(data.size()));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  int dev = dx_open("dxxxB1C2", 0);
  Fd f(open(path.c_str(), O_RDONLY));
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  DX_XPB xpb{FILE_FORMAT_WAVE, DATA_FORMAT_MULAW, DRT_8KHZ, 8};
  std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF)};
  ASSERT_EQ(dx_playiottdata(dev, &iott, Table(tpt), &xpb, EV_ASYNC), 0);
  EXPECT_EQ(WaitEvent(dev, TDX_PLAY).termmsk, TM_EOD);
  // TRCOUNT counts only the data chunk's 4000 bytes, not the headers.
  EXPECT_EQ(ATDX_TRCOUNT(dev), 4000);
  std::string status = FarEnd("STATUS 2");
  auto heard = ReadAll(CaptureOf(status, Captures(status)));
  ASSERT_EQ(heard.size(), data.size() + 46);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), heard.begin() + 46));
  dx_close(dev);
}

TEST_F(SimTest, SynchronousPlayReturnsAtTheEndWithoutEvent) {
  int dev = dx_open("dxxxB1C1", 0);
  auto path = MakeFile("short.vox", 1500);
  Fd f(open(path.c_str(), O_RDONLY));
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF)};
  // EV_SYNC blocks until the play ends, so the result is read from ATDX_TERMMSK rather than from
  // an event.
  ASSERT_EQ(dx_play(dev, &iott, Table(tpt), MD_ADPCM | RM_SR6 | EV_SYNC), 0);
  EXPECT_EQ(ATDX_TERMMSK(dev), TM_EOD);
  EXPECT_EQ(ATDX_TRCOUNT(dev), 1500);
  // The file is left after the data, as a read would leave it.
  EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), 1500);
  // A synchronous play leaves no TDX_PLAY event behind.
  EXPECT_TRUE(NoEvent(dev, TDX_PLAY));
  dx_close(dev);
}

TEST_F(SimTest, DigitInTheStopMaskEndsThePlay) {
  int dev = dx_open("dxxxB1C1", 0);
  // One minute at 3000 bytes a second, long enough that the play does not reach end of data before
  // the digit arrives.
  auto path = MakeFile("long.vox", 3000 * 60);
  Fd f(open(path.c_str(), O_RDONLY));
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF), Term(DX_DIGMASK, DM_5 | DM_P, TF_DIGMASK)};
  ASSERT_EQ(dx_play(dev, &iott, Table(tpt), RM_SR6 | EV_ASYNC), 0);
  FarEnd("DIGITS 1 15 after=1000");  // '1' is not in the mask, '5' is
  SeenEvent e = WaitEvent(dev, TDX_PLAY);
  // The mask holds 5 and #, so '1' is buffered without ending the play and '5' ends it.
  EXPECT_EQ(e.termmsk, TM_DIGIT);
  EXPECT_EQ(ATDX_BUFDIGS(dev), 2);  // both stay buffered for a later get-digits
  // At 3000 bytes a second, more than 3000 bytes means the play ran past the one-second delay
  // before the digits. Fewer than the whole file means it stopped early.
  EXPECT_GT(ATDX_TRCOUNT(dev), 3000);
  EXPECT_LT(ATDX_TRCOUNT(dev), 3000 * 60);
  dx_close(dev);
}

TEST_F(SimTest, FarEndHangupEndsThePlayWithLoopCurrentOff) {
  int dev = dx_open("dxxxB1C1", 0);
  AnswerCall(dev);
  auto path = MakeFile("long.vox", 3000 * 60);
  Fd f(open(path.c_str(), O_RDONLY));
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF)};
  ASSERT_EQ(dx_play(dev, &iott, Table(tpt), RM_SR6 | EV_ASYNC), 0);
  FarEnd("HANGUP 1 after=500");
  SeenEvent cst = WaitEvent(dev, TDX_CST);
  // The event data must be exactly one DX_CST before it is copied out.
  ASSERT_EQ(cst.data.size(), sizeof(DX_CST));
  DX_CST c;
  std::memcpy(&c, cst.data.data(), sizeof c);
  // The hangup shows first as a loop-current-off call-status event, then as the play's termination
  // reason.
  EXPECT_EQ(c.cst_event, DE_LCOF);
  EXPECT_EQ(WaitEvent(dev, TDX_PLAY).termmsk, TM_LCOFF);

  // Level-triggered: a new play while the loop current is still off ends at once.
  ASSERT_EQ(dx_play(dev, &iott, Table(tpt), RM_SR6 | EV_ASYNC), 0);
  EXPECT_EQ(WaitEvent(dev, TDX_PLAY).termmsk, TM_LCOFF);
  // No bytes were played before that play ended.
  EXPECT_EQ(ATDX_TRCOUNT(dev), 0);
  dx_close(dev);
}

TEST_F(SimTest, RecordWritesTheBytesItsFormatImplies) {
  struct Case {
    const char* name;
    bool wave;
    unsigned short mode;
    DX_XPB xpb;
    int seconds;
    long expected_size;
  };
  // Sizes follow from rate times time. adpcm 6k is 3000 bytes a second, so 2 s gives 6000, and
  // mu-law 8k for 3 s gives 24000. 8-bit PCM at 8 kHz for 1 s and 4-bit adpcm at 8 kHz for 2 s
  // both give 8000 data bytes, plus a 46-byte header for WAVE.
  const Case cases[] = {
      {"vox adpcm 6k", false, MD_ADPCM | RM_SR6, {}, 2, 6000},
      {"vox mu-law 8k", false, MD_PCM | RM_SR8, {}, 3, 24000},
      {"wave pcm 8k", true, 0, {FILE_FORMAT_WAVE, DATA_FORMAT_PCM, DRT_8KHZ, 8}, 1, 46 + 8000},
      {"wave adpcm 8k", true, 0, {FILE_FORMAT_WAVE, DATA_FORMAT_DIALOGIC_ADPCM, DRT_8KHZ, 4}, 2, 46 + 8000},
  };
  int dev = dx_open("dxxxB1C3", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = dir_ / "rec.out";
    // All cases share one path, so O_TRUNC empties the file each time.
    Fd f(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    DX_IOTT iott{};
    iott.io_type = IO_DEV | IO_EOT;
    iott.io_fhandle = f.fd;
    iott.io_length = -1;
    std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF),
                            Term(DX_MAXTIME, static_cast<unsigned short>(c.seconds * 10), TF_MAXTIME)};
    DX_XPB xpb = c.xpb;
    // WAVE cases pass their format in the DX_XPB to dx_reciottdata, and VOX cases pass mode bits
    // to dx_rec.
    int r = c.wave ? dx_reciottdata(dev, &iott, Table(tpt), &xpb, EV_ASYNC)
                   : dx_rec(dev, &iott, Table(tpt), c.mode | EV_ASYNC);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(WaitEvent(dev, TDX_RECORD).termmsk, TM_MAXTIME);
    EXPECT_EQ(static_cast<long>(std::filesystem::file_size(path)), c.expected_size);
    if (c.wave) {
      auto bytes = ReadAll(path);
      EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
      std::uint32_t data_size;
      // The data chunk's size field occupies bytes 42 to 45, just before the data at 46, and must
      // equal the data bytes written.
      std::memcpy(&data_size, bytes.data() + 42, 4);
      EXPECT_EQ(static_cast<long>(data_size), c.expected_size - 46);
    }
  }
  dx_close(dev);
}

TEST_F(SimTest, RecordingHoldsWhatTheCallerSaid) {
  int dev = dx_open("dxxxB1C1", 0);
  auto speech = MakeFile("speech.ulaw", 8000, 5);
  auto path = dir_ / "rec.ulaw";
  Fd f(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  // A slower clock here: the caller must start speaking within the first silence.
  qrvlx_farend_set_time_scale(5);
  // DX_MAXSIL 20 is the two seconds of silence that end the recording. DX_MAXTIME 600 is a bound
  // it should not reach.
  std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF), Term(DX_MAXSIL, 20, TF_MAXSIL),
                          Term(DX_MAXTIME, 600, TF_MAXTIME)};
  // Silence on and off events are enabled, so the speech's start and end produce call-status
  // events, checked below.
  ASSERT_EQ(dx_setevtmsk(dev, DM_SILON | DM_SILOF), 0);
  ASSERT_EQ(dx_rec(dev, &iott, Table(tpt), MD_PCM | RM_SR8 | EV_ASYNC), 0);
  FarEnd("SPEAK 1 " + speech.string() + " rate=8000 after=500");
  // Half a second of silence, one second of speech, then two seconds of silence end it.
  EXPECT_EQ(WaitEvent(dev, TDX_RECORD).termmsk, TM_MAXSIL);
  EXPECT_FALSE(NoEvent(dev, TDX_CST));
  auto rec = ReadAll(path);
  auto said = ReadAll(speech);
  auto pos = std::search(rec.begin(), rec.end(), said.begin(), said.end());
  ASSERT_NE(pos, rec.end()) << "the speech is not in the recording";
  // Everything before the speech is 0xFF, the mu-law byte for silence, and so is everything after
  // its 8000 bytes.
  EXPECT_TRUE(std::all_of(rec.begin(), pos, [](unsigned char b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(pos + 8000, rec.end(), [](unsigned char b) { return b == 0xFF; }));
  // Two seconds at 8000 bytes a second is 16000 bytes, with one byte of slack either way.
  EXPECT_NEAR(rec.end() - (pos + 8000), 16000, 1);  // the two seconds of silence
  dx_close(dev);
}

TEST_F(SimTest, SecondOperationOnABusyChannelFailsWithError9) {
  int dev = dx_open("dxxxB1C4", 0);
  auto path = MakeFile("long.vox", 3000 * 60);
  Fd f(open(path.c_str(), O_RDONLY));
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF)};
  ASSERT_EQ(dx_play(dev, &iott, Table(tpt), RM_SR6 | EV_ASYNC), 0);
  DV_DIGIT digits;
  // While the play runs, a get-digits call is refused and the play goes on.
  EXPECT_EQ(dx_getdig(dev, Table(tpt), &digits, EV_ASYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(dev), EDX_BUSY);
  // EDX_BUSY is also checked against its numeric value, the 9 in the test name.
  EXPECT_EQ(ATDV_LASTERR(dev), 9);
  EXPECT_STREQ(ATDV_ERRMSGP(dev), "Device is already busy");
  // The stop ends the play with TM_USRSTOP, after which a new play starts and clears the last
  // error to 0.
  ASSERT_EQ(dx_stopch(dev, EV_SYNC), 0);
  EXPECT_EQ(WaitEvent(dev, TDX_PLAY).termmsk, TM_USRSTOP);
  EXPECT_EQ(dx_play(dev, &iott, Table(tpt), RM_SR6 | EV_ASYNC), 0);
  EXPECT_EQ(ATDV_LASTERR(dev), 0);
  // The second play is stopped and its event drained before the channel is closed.
  dx_stopch(dev, EV_SYNC);
  WaitEvent(dev, TDX_PLAY);
  dx_close(dev);
}

TEST_F(SimTest, AFailingWriteEndsTheRecordingInAnErrorEvent) {
  int dev = dx_open("dxxxB1C2", 0);
  auto path = MakeFile("readonly.vox", 10);
  Fd f(open(path.c_str(), O_RDONLY));  // writes to it fail
  DX_IOTT iott{};
  iott.io_type = IO_DEV | IO_EOT;
  iott.io_fhandle = f.fd;
  iott.io_length = -1;
  // The time limit is a backstop, because the first write to the read-only descriptor fails before
  // it is reached.
  std::vector<DV_TPT> tpt{Term(DX_MAXTIME, 10, TF_MAXTIME)};
  ASSERT_EQ(dx_rec(dev, &iott, Table(tpt), RM_SR8 | EV_ASYNC), 0);
  // Asynchronously the failure arrives as TDX_ERROR with TM_ERROR and EDX_SYSTEM, and no
  // TDX_RECORD follows.
  SeenEvent e = WaitEvent(dev, TDX_ERROR);
  EXPECT_EQ(ATDX_TERMMSK(dev), TM_ERROR);
  EXPECT_EQ(ATDV_LASTERR(dev), EDX_SYSTEM);
  EXPECT_TRUE(NoEvent(dev, TDX_RECORD));
  // Synchronously, the call itself fails.
  EXPECT_EQ(dx_rec(dev, &iott, Table(tpt), RM_SR8 | EV_SYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(dev), EDX_SYSTEM);
  dx_close(dev);
}

namespace {

// State shared by the user-IO callbacks and the test: the thread expected to read, the number of
// reads made on any other thread, and the bytes handed out so far.
std::thread::id reader_thread;
int reads_elsewhere = 0;
std::size_t served = 0;

// Serves at most 3000 bytes in total, whatever cnt asks for, with each byte being its offset
// masked to seven bits. Once 3000 are served it returns 0, which the test expects to end the play
// at end of data. The handle argument is ignored.
int UioRead(int, char* ptr, unsigned cnt) {
  if (std::this_thread::get_id() != reader_thread) ++reads_elsewhere;
  std::size_t n = std::min<std::size_t>(cnt, 3000 - served);
  for (std::size_t i = 0; i < n; ++i) ptr[i] = static_cast<char>((served + i) & 0x7F);
  served += n;
  return static_cast<int>(n);
}
// Writes fail and seeks report the requested offset, since this play only reads.
int UioWrite(int, char*, unsigned) { return -1; }
long UioSeek(int, long offset, int) { return offset; }

}  // namespace

TEST_F(SimTest, SynchronousUserIoPlayReadsOnTheCallingThread) {
  int dev = dx_open("dxxxB1C3", 0);
  // Registers the three callbacks, so the IO_UIO entry below reads through UioRead rather than a
  // file descriptor.
  ASSERT_EQ(dx_setuio(DX_UIO{UioRead, UioWrite, UioSeek}), 0);
  // Set before the play so UioRead can compare each call's thread with the caller's.
  reader_thread = std::this_thread::get_id();
  DX_IOTT iott{};
  iott.io_type = IO_UIO | IO_EOT;
  // The callbacks ignore their handle argument, so its value is not checked.
  iott.io_fhandle = 77;
  iott.io_length = -1;
  // No digits are sent, so the one-digit limit never fires and the play ends at end of data.
  std::vector<DV_TPT> tpt{Term(DX_MAXDTMF, 1, TF_MAXDTMF)};
  DX_XPB xpb{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};
  ASSERT_EQ(dx_playiottdata(dev, &iott, Table(tpt), &xpb, EV_SYNC), 0);
  EXPECT_EQ(ATDX_TERMMSK(dev), TM_EOD);
  EXPECT_EQ(ATDX_TRCOUNT(dev), 3000);
  EXPECT_EQ(served, 3000u);
  // Every read was made on the calling thread.
  EXPECT_EQ(reads_elsewhere, 0);
  dx_close(dev);
}
