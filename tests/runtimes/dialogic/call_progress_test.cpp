// Call progress analysis on the simulated boards: the far end's chosen outcome (once or
// standing), and without one the tones it sends, heard from the audio with the board's
// call-progress tone definitions and the dial's DX_CAP; answer supervision.
#include <cstring>
#include <fstream>

#include "platform/kernel/root.h"
#include "tests/runtimes/dialogic/sim_fixture.h"

namespace {

struct Dialled {
  long cpterm = -1;
  long conntype = -1;
  long long after_ms = 0;  // from the start of the dial to its end
};

}  // namespace

class CallProgressTest : public SimTest {
 protected:
  // Dials with call analysis on dev and waits for its end.
  Dialled Dial(int dev, const DX_CAP& cap) {
    const long long start = qrvlx_farend_now_ms();
    DX_CAP parms = cap;
    EXPECT_EQ(dx_dial(dev, "5551234", &parms, EV_ASYNC | DX_CALLP), 0);
    SeenEvent e = WaitEvent(dev, TDX_CALLP);
    return {ATDX_CPTERM(dev), ATDX_CONNTYPE(dev), e.at_ms - start};
  }
};

TEST_F(CallProgressTest, WithoutAnOutcomeTheAnalysisHearsWhatTheFarEndSends) {
  struct Case {
    const char* name;
    std::vector<std::string> far_end;  // commands before the dial
    DX_CAP cap;
    long cpterm;
    long conntype;
    long long min_ms, max_ms;  // when the analysis ends, from the start of the dial
  };
  DX_CAP two_rings{};
  two_rings.ca_nbrdna = 2;
  DX_CAP quiet_limit{};
  quiet_limit.ca_cnosig = 200;  // two seconds
  // The dial of seven digits takes 700 ms; the analysis starts 250 ms later. Tones start
  // after a second so that their first period is heard whole.
  const Case cases[] = {
      {"busy", {"TONE 3 f1=480 f2=620 on=500 off=500 count=20 after=1000"}, {}, CR_BUSY, 0, 2900, 3300},
      {"fast busy", {"TONE 3 f1=480 f2=620 on=250 off=250 count=20 after=1000"}, {}, CR_BUSY, 0, 1900, 2300},
      {"ring-back, default four rings", {"TONE 3 f1=440 f2=480 on=2000 off=4000 count=10 after=1000"}, {},
       CR_NOANS, 0, 20800, 21300},
      {"ring-back, DX_CAP two rings", {"TONE 3 f1=440 f2=480 on=2000 off=4000 count=10 after=1000"}, two_rings,
       CR_NOANS, 0, 8800, 9300},
      {"ring-back that stops: answered", {"TONE 3 f1=440 f2=480 on=2000 off=4000 count=1 after=1000"}, {},
       CR_CNCT, CON_CAD, 10800, 11300},
      {"ring-back, then an answer", {"TONE 3 f1=440 f2=480 on=2000 off=4000 count=10 after=1000",
                                     "ANSWER 3 after=9000"}, {}, CR_CNCT, CON_LPC, 8900, 9100},
      {"calling fax", {"TONE 3 f1=1100 on=500 off=3000 count=5 after=1000"}, {}, CR_FAXTONE, 0, 1400, 1800},
      {"nothing within ca_cnosig", {}, quiet_limit, CR_NORB, 0, 2900, 3000},
      {"silent far end answers", {}, {}, CR_CNCT, CON_LPC, 4700, 4800},
  };
  int dev = dx_open("dxxxB1C3", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
    for (const std::string& command : c.far_end) FarEnd(command);
    const Dialled d = Dial(dev, c.cap);
    EXPECT_EQ(d.cpterm, c.cpterm);
    EXPECT_EQ(d.conntype, c.conntype);
    EXPECT_GE(d.after_ms, c.min_ms);
    EXPECT_LE(d.after_ms, c.max_ms + kDeliverySlackMs);
    ASSERT_EQ(dx_sethook(dev, DX_ONHOOK, EV_SYNC), 0);
  }
  dx_close(dev);
}

TEST_F(CallProgressTest, TheProgramsToneDefinitionsDecideWhatIsBusy) {
  int dev = dx_open("dxxxB1C3", 0);
  // A network whose busy tone is 425 Hz, 300 ms on and off, three periods.
  ASSERT_EQ(dx_chgfreq(TID_BUSY1, 425, 30, 0, 0), 0);
  ASSERT_EQ(dx_chgdur(TID_BUSY1, 30, 5, 30, 5), 0);
  ASSERT_EQ(dx_chgrepcnt(TID_BUSY1, 3), 0);
  ASSERT_EQ(dx_initcallp(dev), 0);
  ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
  FarEnd("TONE 3 f1=425 on=300 off=300 count=20 after=1000");
  const Dialled d = Dial(dev, {});
  EXPECT_EQ(d.cpterm, CR_BUSY);
  EXPECT_GE(d.after_ms, 2750);  // three periods of 600 ms from the tone's start
  EXPECT_LE(d.after_ms, 3100 + kDeliverySlackMs);
  dx_close(dev);
}

TEST_F(CallProgressTest, AnOutcomeHoldsForOneDialAStandingOneForAll) {
  struct Step {
    const char* command;  // before the dial, or null
    long cpterm;
  };
  const Step steps[] = {
      {"OUTCOME 3 busy delay=100", CR_BUSY},
      {nullptr, CR_CNCT},  // the silent far end answers by itself
      {"OUTCOME 3 noanswer delay=100 standing", CR_NOANS},
      {nullptr, CR_NOANS},
      {"OUTCOME 3 fax delay=100", CR_FAXTONE},  // this dial's own outcome first
      {nullptr, CR_NOANS},
      {"OUTCOME 3 none standing", CR_CNCT},
  };
  int dev = dx_open("dxxxB1C3", 0);
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++i);
    if (s.command != nullptr) FarEnd(s.command);
    ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
    EXPECT_EQ(Dial(dev, {}).cpterm, s.cpterm);
    ASSERT_EQ(dx_sethook(dev, DX_ONHOOK, EV_SYNC), 0);
  }
  dx_close(dev);
}

TEST_F(CallProgressTest, ABlindlyDialledCallIsUpOnceAnsweredAndEndsOnHangUp) {
  struct Case {
    const char* name;
    std::vector<std::string> far_end;  // before the dial
  };
  const Case cases[] = {
      {"its chosen outcome", {"OUTCOME 3 connected delay=500"}},
      {"no outcome, silent", {}},
      {"ring-back, then ANSWER", {"TONE 3 f1=440 f2=480 on=2000 off=4000 count=10", "ANSWER 3 after=7000"}},
  };
  int dev = dx_open("dxxxB1C3", 0);
  ASSERT_EQ(dx_setevtmsk(dev, DM_LCREV | DM_LCOFF), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
    for (const std::string& command : c.far_end) FarEnd(command);
    ASSERT_EQ(dx_dial(dev, "123", nullptr, EV_SYNC), 0);
    // Answer supervision of an analog line: the polarity reverses.
    SeenEvent answered = WaitEvent(dev, TDX_CST);
    DX_CST cst;
    std::memcpy(&cst, answered.data.data(), sizeof cst);
    EXPECT_EQ(cst.cst_event, DE_LCREV);
    EXPECT_NE(FarEnd("STATUS 3").find("state=connected"), std::string::npos);
    FarEnd("HANGUP 3");
    SeenEvent dropped = WaitEvent(dev, TDX_CST);
    std::memcpy(&cst, dropped.data.data(), sizeof cst);
    EXPECT_EQ(cst.cst_event, DE_LCOF);
    ASSERT_EQ(dx_sethook(dev, DX_ONHOOK, EV_SYNC), 0);
  }
  dx_close(dev);
}

namespace {

class T1CallProgressTest : public BoardSetSimTest {
 protected:
  std::string BoardSet() const override {
    return "[Voice1]\nChannels=2\nAnalog=0\n[DTI1]\nTimeSlots=24\nMode=T1\n";
  }
};

}  // namespace

TEST_F(T1CallProgressTest, AT1FarEndAnswersWithItsSignallingBits) {
  int ts = dt_open("dtiB1T1", 0), vox = dx_open("dxxxB1C1", 0);
  long slot = 0;
  SC_TSINFO info{1, &slot};
  ASSERT_EQ(dt_getxmitslot(ts, &info), 0);
  ASSERT_EQ(dx_listen(vox, &info), 0);
  ASSERT_EQ(dt_setevtmsk(ts, DTG_SIGEVT, 0x1FFF, DTA_SETMSK), 0);
  ASSERT_EQ(dt_settssig(ts, DTB_ABIT | DTB_BBIT, DTA_SETMSK), 0);  // seize
  FarEnd("OUTCOME 1 connected delay=500");
  ASSERT_EQ(dx_dial(vox, "123", nullptr, EV_SYNC), 0);
  unsigned short bits = 0;
  SeenEvent answered = WaitEvent(ts, DTEV_SIG);
  std::memcpy(&bits, answered.data.data(), sizeof bits);
  EXPECT_EQ(bits, DTMM_AON | DTMM_BON);
  FarEnd("HANGUP 1");
  SeenEvent dropped = WaitEvent(ts, DTEV_SIG);
  std::memcpy(&bits, dropped.data.data(), sizeof bits);
  EXPECT_EQ(bits, DTMM_AOFF | DTMM_BOFF);
  dt_close(ts);
  dx_close(vox);
}
