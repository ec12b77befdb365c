// The board set, T1/E1 time slots and their signalling bits, routing, tones, and the
// far end driven from another process through the control socket.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/kernel/local_socket.h"
#include "tests/runtimes/dialogic/sim_fixture.h"
#include "tests/support/test_main.h"

namespace {

class BoardSetTest : public BoardSetSimTest {
 protected:
  std::string BoardSet() const override {
    return "; two boards\n[Voice1]\nChannels=2\nAnalog=0\n[DTI1]\nTimeSlots=24\nMode=T1\n[DTI2]\nMode=ISDN\n";
  }
};

unsigned short SigData(const SeenEvent& e) {
  unsigned short v = 0;
  std::memcpy(&v, e.data.data(), sizeof v);
  return v;
}

}  // namespace

TEST_F(BoardSetTest, BoardScanSeesTheConfiguredBoards) {
  int voice = 0, dti = 0;
  ASSERT_EQ(sr_getboardcnt("Voice", &voice), 0);
  ASSERT_EQ(sr_getboardcnt("DTI", &dti), 0);
  EXPECT_EQ(voice, 1);
  EXPECT_EQ(dti, 2);
  int board = dx_open("dxxxB1", 0);
  ASSERT_GT(board, 0);
  EXPECT_EQ(ATDV_SUBDEVS(board), 2);
  EXPECT_STREQ(ATDV_NAMEP(board), "dxxxB1");
  // Only one voice board is configured, so a second board name is refused with -1.
  EXPECT_EQ(dx_open("dxxxB2", 0), -1);
  int chan = dx_open("dxxxB1C1", 0);
  CT_DEVINFO info;
  ASSERT_EQ(dx_getctinfo(chan, &info), 0);
  // Channels of the resource board report no network type.
  EXPECT_EQ(info.ct_nettype, CT_NTNONE);  // a resource board: no phone line of its own
  int t1 = dt_open("dtiB1", 0), isdn = dt_open("dtiB2", 0);
  EXPECT_EQ(ATDV_SUBDEVS(t1), 24);
  EXPECT_EQ(ATDV_SUBDEVS(isdn), 24);
  EXPECT_EQ(ATDT_BDMODE(t1), DTMD_T1);
  EXPECT_EQ(ATDT_BDMODE(isdn), -1);
  // The far end counts 48 lines, which equals the 24 slots on each of the two DTI boards.
  EXPECT_EQ(FarEnd("LINES"), "OK 48");
  // A handle that was never opened still yields a name string rather than failing.
  EXPECT_STREQ(ATDV_NAMEP(12345), "Invalid Device");
  for (int d : {board, chan}) dx_close(d);
  for (int d : {t1, isdn}) dt_close(d);
}

TEST_F(BoardSetTest, SignallingBitsTravelBothWays) {
  int ts = dt_open("dtiB1T5", 0);
  ASSERT_GT(ts, 0);
  ASSERT_EQ(dt_setevtmsk(ts, DTG_SIGEVT, 0x1FFF, DTA_SETMSK), 0);
  // The far end addresses the slot here by device name and below by slot number. Both reach time
  // slot 5 of the first DTI board.
  FarEnd("BITS dtiB1T5 1100");
  EXPECT_EQ(SigData(WaitEvent(ts, DTEV_SIG)), DTMM_AON | DTMM_BON);
  // From 1100 to 0100 only the A bit changes, so the event reports just A going off and says
  // nothing of B.
  FarEnd("BITS 5 0100");
  EXPECT_EQ(SigData(WaitEvent(ts, DTEV_SIG)), DTMM_AOFF);
  FarEnd("WINK 5");
  EXPECT_EQ(SigData(WaitEvent(ts, DTEV_SIG)), DTMM_WINK);

  // The three calls set A and B, remove B, then add D, which leaves A and D transmitted. The far
  // end shows that as tx=1001, while rx=0100 keeps the last bits it sent.
  ASSERT_EQ(dt_settssig(ts, DTB_ABIT | DTB_BBIT, DTA_SETMSK), 0);
  ASSERT_EQ(dt_settssig(ts, DTB_BBIT, DTA_SUBMSK), 0);
  ASSERT_EQ(dt_settssig(ts, DTB_DBIT, DTA_ADDMSK), 0);
  // Transmitted A and D in the low half, received B in the high half.
  EXPECT_EQ(ATDT_TSSGBIT(ts), DTSG_XMTA | DTSG_XMTD | DTSG_RCVB);
  std::string status = FarEnd("STATUS 5");
  EXPECT_NE(status.find("tx=1001 rx=0100"), std::string::npos) << status;
  // A bit value outside the accepted signalling bits is refused, and the reason is left in the
  // device's last error.
  EXPECT_EQ(dt_settssig(ts, 0x10, DTA_SETMSK), -1);
  EXPECT_EQ(ATDV_LASTERR(ts), EDX_BADPARM);
  dt_close(ts);
}

TEST_F(BoardSetTest, VoiceChannelRoutedToATimeSlotHearsItsCaller) {
  int ts = dt_open("dtiB1T1", 0), vox = dx_open("dxxxB1C2", 0);
  long slot = 0;
  SC_TSINFO info{1, &slot};
  // One SC_TSINFO is reused for both directions. The voice channel must listen to the slot's
  // transmit slot before the next call overwrites slot with the voice channel's own, which the
  // time slot then listens to. That gives a path each way.
  ASSERT_EQ(dt_getxmitslot(ts, &info), 0);
  ASSERT_EQ(dx_listen(vox, &info), 0);
  ASSERT_EQ(dx_getxmitslot(vox, &info), 0);
  ASSERT_EQ(dt_listen(ts, &info), 0);
  // Digits sent on slot 1 reach the voice channel only through the routing above, and the call
  // returns their count, 3.
  FarEnd("DIGITS 1 42#");
  std::vector<DV_TPT> tpt{Term(DX_MAXDTMF, 3, TF_MAXDTMF)};
  DV_DIGIT digits;
  ASSERT_EQ(dx_getdig(vox, Table(tpt), &digits, EV_SYNC), 3);
  EXPECT_STREQ(digits.dg_value, "42#");
  // Unrouted, it hears nothing.
  ASSERT_EQ(dx_unlisten(vox), 0);
  FarEnd("DIGITS 1 7");
  std::vector<DV_TPT> wait{Term(DX_MAXTIME, 10, TF_MAXTIME)};
  // With no route the call ends on its time limit and returns 0 digits, even though the far end
  // sent one.
  EXPECT_EQ(dx_getdig(vox, Table(wait), &digits, EV_SYNC), 0);
  dt_close(ts);
  dx_close(vox);
}

TEST_F(SimTest, ToneTemplatesRaiseToneOnEventsAndEndOperations) {
  int dev = dx_open("dxxxB1C1", 0);
  ASSERT_EQ(dx_deltones(dev), 0);
  // Builds template 193 from two frequencies, each with a deviation, and a cadence. dx_addtone
  // then adds the last template built to the channel, and enabling DM_TONEON makes a detection
  // arrive as a TDX_CST event.
  ASSERT_EQ(dx_blddtcad(193, 480, 30, 620, 30, 50, 12, 50, 12, 2), 0);  // a busy-like disconnect tone
  ASSERT_EQ(dx_addtone(dev, 0, 0), 0);
  ASSERT_EQ(dx_enbtone(dev, 193, DM_TONEON), 0);
  // The built template is used up by the first add, so a second add fails.
  EXPECT_EQ(dx_addtone(dev, 0, 0), -1);  // nothing built since
  // The play ends when tone 193 is heard or on the time limit, whichever comes first.
  std::vector<DV_TPT> tpt{Term(DX_TONE, 193, TF_TONE, DX_TONEON), Term(DX_MAXTIME, 600, TF_MAXTIME)};
  TN_GEN tone;
  ASSERT_EQ(dx_bldtngen(&tone, 1000, 0, -10, 0, TN_INFINITE), 0);
  ASSERT_EQ(dx_playtone(dev, &tone, Table(tpt), EV_ASYNC), 0);
  // 400 Hz matches neither template frequency. The next command's 620 and 475 fall within 620 and
  // 480 with their deviations of 30, even though they are given in the other order.
  FarEnd("TONE 1 f1=400 on=500 off=500 count=3");  // wrong frequencies: ignored
  FarEnd("TONE 1 f1=620 f2=475 on=500 off=500 count=3 after=100");
  SeenEvent cst = WaitEvent(dev, TDX_CST);
  DX_CST c;
  std::memcpy(&c, cst.data.data(), sizeof c);
  EXPECT_EQ(c.cst_event, DE_TONEON);
  EXPECT_EQ(c.cst_data, 193);
  EXPECT_EQ(WaitEvent(dev, TDX_PLAYTONE).termmsk, TM_TONE);
  // The far end sends the tone three times, yet only one tone-on event is seen.
  EXPECT_TRUE(NoEvent(dev, TDX_CST));
  dx_close(dev);
}

// Runs in its own process: it connects to the far-end control socket and sends three commands in a
// single write. It then reads until three newline-ended replies have arrived, looping because one
// read may return only part of them. Each failing stage returns its own exit code, 2 to 5. args[0]
// is the caller number to ring with.
QRVLX_CHILD(farend_client) {
  const int fd = platform::ConnectLocalService("dialogic.farend");
  if (fd < 0) return 2;
  std::string request = "LINES\nRING 1 rings=2 ani=" + args.at(0) + "\nBOGUS 1\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return 3;
  std::string replies;
  char buf[256];
  while (std::count(replies.begin(), replies.end(), '\n') < 3) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return 4;
    replies.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  // rfind at position 0 is a prefix test, so bytes after the three expected replies still pass.
  // LINES answers OK 4 under the board set SimTest uses.
  return replies.rfind("OK 4\nOK\nERR unknown command BOGUS\n", 0) == 0 ? 0 : 5;
}

TEST_F(SimTest, AnotherProcessDrivesTheFarEndThroughTheControlSocket) {
  int dev = dx_open("dxxxB1C1", 0);
  // Ring events must be enabled before the child rings, or the wait below has nothing to receive.
  ASSERT_EQ(dx_setevtmsk(dev, DM_RINGS), 0);
  pid_t child = testing_support::SpawnChild("farend_client", {"2125550000"});
  // WaitChild gives the child's exit code, and 0 means all three replies matched.
  ASSERT_EQ(testing_support::WaitChild(child), 0);
  // The ring arrives as a call-status event, after which the number the child sent can be read
  // back.
  WaitEvent(dev, TDX_CST);
  unsigned char ani[81];
  ASSERT_EQ(dx_gtcallid(dev, ani), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(ani), "2125550000");
  dx_close(dev);
}

TEST_F(SimTest, TheFarendToolRingsALineAndPressesKeys) {
  // The farend command-line tool is located through this variable, and the test stops without it.
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::string tool = std::string(bin) + "/farend";
  int dev = dx_open("dxxxB1C2", 0);
  ASSERT_EQ(dx_setevtmsk(dev, DM_RINGS), 0);
  // The single quotes make the shell pass the name, space included, as one argument. Output goes
  // to out.txt, which the second command overwrites.
  std::string command = tool + " RING 2 rings=1 'name=Ann Lee' ani=555 > " + dir_.string() + "/out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  WaitEvent(dev, TDX_CST);
  unsigned char name[81];
  ASSERT_EQ(dx_gtextcallid(dev, CLIDINFO_NAME, name), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "Ann Lee");
  // Commands from standard input; a bad one makes the exit status 1.
  command = "printf 'DIGITS 2 12\\nNOPE\\n' | " + tool + " > " + dir_.string() + "/out.txt";
  // The valid DIGITS line is still carried out although a later line fails, as the get-digits call
  // below shows.
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream out(dir_ / "out.txt");
  std::string first, second;
  std::getline(out, first);
  std::getline(out, second);
  EXPECT_EQ(first, "OK");
  EXPECT_EQ(second, "ERR unknown command NOPE");
  std::vector<DV_TPT> tpt{Term(DX_MAXDTMF, 2, TF_MAXDTMF)};
  DV_DIGIT digits;
  // The two digits sent through the tool are buffered on the channel, so the call returns 2, its
  // MAXDTMF limit.
  ASSERT_EQ(dx_getdig(dev, Table(tpt), &digits, EV_SYNC), 2);
  EXPECT_STREQ(digits.dg_value, "12");
  dx_close(dev);
}

// Times and counts that would overflow the simulated clock are refused, not scheduled.
TEST_F(SimTest, OutOfRangeTimesAreRefused) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"RING 1 after=9223372036854775807", "ERR after must be 0 to 31622400000 ms"},
      {"HANGUP 1 after=-1", "ERR after must be 0 to 31622400000 ms"},
      {"TONE 1 f1=400 on=9223372036854775807 off=1", "ERR on and off must be 0 to 31622400000 ms"},
      {"TONE 1 f1=400 on=500 off=500 count=99999999999", "ERR count must be 0 to 10000"},
      {"OUTCOME 1 busy delay=31622400001", "ERR delay must be 0 to 31622400000 ms"},
      {"TONE 1 f1=400 on=500 off=500 count=10000 after=31622400000", "OK"},
      {"SCALE 1e108", "ERR scale must be above 0 and at most 1000000"},
  };
  // Each command goes through the in-process call rather than the socket, and its reply must match
  // exactly. The sixth case shows both limits are inclusive: count=10000 and after at the maximum
  // are accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    char reply[256];
    qrvlx_farend_command(c.command, reply, sizeof reply);
    EXPECT_STREQ(reply, c.reply);
  }
}

// The time scale set through the call is bounded like SCALE; one from the
// environment beyond the bound runs at the bound.
TEST_F(SimTest, TimeScaleIsBoundedByTheClock) {
  // The current scale is saved so it can be restored, and each refused setting must leave it
  // unchanged.
  const double before = qrvlx_farend_time_scale();
  // Zero, a negative value, just over the limit and far over it are each refused with -1.
  for (double factor : {0.0, -1.0, 1e6 + 1, 1e108}) {
    SCOPED_TRACE(factor);
    EXPECT_EQ(qrvlx_farend_set_time_scale(factor), -1);
    EXPECT_EQ(qrvlx_farend_time_scale(), before);
  }
  // The limit itself, 1e6, is accepted.
  EXPECT_EQ(qrvlx_farend_set_time_scale(1e6), 0);
  EXPECT_EQ(qrvlx_farend_time_scale(), 1e6);
  EXPECT_EQ(qrvlx_farend_set_time_scale(before), 0);

  struct Case {
    const char* environment;
    const char* scale;
  } cases[] = {{"1e108", "1e+06"}, {"1000000", "1e+06"}, {"250", "250"}, {"-3", "1"}, {"abc", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    // Each environment value runs in a fresh child process with the reply it should give, so
    // setenv never touches this process. An over-limit value is clamped to 1e+06, while a negative
    // or unparsable one falls back to 1.
    EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("time_scale", {c.environment, c.scale})), 0);
  }
}

// In a process of its own, the time scale QRVLX_TIME_SCALE=args[0] gives, as SCALE prints it.
QRVLX_CHILD(time_scale) {
  ::setenv("QRVLX_TIME_SCALE", args.at(0).c_str(), 1);
  char reply[64];
  qrvlx_farend_command("SCALE", reply, sizeof reply);
  // Compares the whole SCALE reply with "OK " plus the expected text, and exit code 1 reports a
  // mismatch.
  return reply == "OK " + args.at(1) ? 0 : 1;
}

// A WAVE chunk whose size nearly fills 32 bits ends the chunk walk of SPEAK instead of
// wrapping back onto itself.
TEST_F(SimTest, SpeakWalksPastAChunkOfAlmostFourGigabytes) {
  const std::filesystem::path file = dir_ / "huge-chunk.wav";
  // The explicit length 20 makes std::string keep the header's embedded NUL bytes instead of
  // stopping at the first one. Sixteen bytes of 0xFF follow the chunk header.
  std::ofstream(file, std::ios::binary) << std::string("RIFF\x64\0\0\0WAVEJUNK\xf7\xff\xff\xff", 20)
                                        << std::string(16, '\xff');
  char reply[512];
  qrvlx_farend_command(("SPEAK 1 " + file.string()).c_str(), reply, sizeof reply);
  // The chunk walk must stop and report that no data chunk was found.
  EXPECT_EQ(std::string(reply), "ERR no data chunk in " + file.string());
}
