// Digits, dialling with call progress, and incoming rings with caller identity.
#include <cstdint>
#include <cstring>

#include "tests/runtimes/dialogic/sim_fixture.h"

// Each case clears the digit buffer, then collects digits with loop-current-off, maximum-time,
// maximum-digit and digit-mask terms. DM_P makes "#" a terminating digit. With four digits
// allowed, "1234#" ends on TM_MAXDTMF before the "#", which stays buffered. With two digits
// allowed, "9#" meets both conditions on its second digit, so both bits are set.
TEST_F(SimTest, GetDigitsEndsOnMaximumDigitsOrATerminationDigit) {
  struct Case {
    const char* pressed;
    unsigned short maxdigits;
    unsigned short mask;
    long termmsk;
    const char* got;
    long left;  // digits still buffered afterwards
  };
  const Case cases[] = {
      {"1234", 4, 0, TM_MAXDTMF, "1234", 0},
      {"12#", 4, DM_P, TM_DIGIT, "12#", 0},
      {"1234#", 4, DM_P, TM_MAXDTMF, "1234", 1},
      {"9#", 2, DM_P, TM_MAXDTMF | TM_DIGIT, "9#", 0},
  };
  int dev = dx_open("dxxxB1C1", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    ASSERT_EQ(dx_clrdigbuf(dev), 0);
    std::vector<DV_TPT> tpt{Term(DX_LCOFF, 1, TF_LCOFF), Term(DX_MAXTIME, 600, TF_MAXTIME),
                            Term(DX_MAXDTMF, c.maxdigits, TF_MAXDTMF), Term(DX_DIGMASK, c.mask, TF_DIGMASK)};
    DV_DIGIT digits;
    ASSERT_EQ(dx_getdig(dev, Table(tpt), &digits, EV_ASYNC), 0);
    FarEnd(std::string("DIGITS 1 ") + c.pressed + " after=200");
    EXPECT_EQ(WaitEvent(dev, TDX_GETDIG).termmsk, c.termmsk);
    EXPECT_STREQ(digits.dg_value, c.got);
    // The rest of the digits may still be on their way to the buffer.
    if (c.left > 0) {
      std::vector<DV_TPT> one{Term(DX_MAXDTMF, 1, TF_MAXDTMF)};
      DV_DIGIT rest;
      ASSERT_EQ(dx_getdig(dev, Table(one), &rest, EV_SYNC), 1);
      EXPECT_STREQ(rest.dg_value, "#");
    }
  }
  dx_close(dev);
}

// Digits sent before any get-digits wait in the buffer. A five-digit read with a maximum-time term
// takes the two buffered digits and ends on TM_MAXTIME. The same table is reused for the single
// "7".
TEST_F(SimTest, GetDigitsTakesTypedAheadDigitsAndTimesOut) {
  int dev = dx_open("dxxxB1C2", 0);
  FarEnd("DIGITS 2 98");
  // Collect them through a get-digits that ends on maximum time.
  std::vector<DV_TPT> wait{Term(DX_MAXTIME, 10, TF_MAXTIME), Term(DX_MAXDTMF, 5, TF_MAXDTMF)};
  DV_DIGIT first;
  ASSERT_EQ(dx_getdig(dev, Table(wait), &first, EV_SYNC), 2);
  EXPECT_EQ(ATDX_TERMMSK(dev), TM_MAXTIME);
  EXPECT_STREQ(first.dg_value, "98");
  EXPECT_EQ(first.dg_type[0], DG_DTMF);

  // Digits keep arriving between operations and wait in the buffer.
  FarEnd("DIGITS 2 7");
  ASSERT_EQ(dx_getdig(dev, Table(wait), &first, EV_SYNC), 1);
  EXPECT_EQ(ATDX_BUFDIGS(dev), 0);
  FarEnd("DIGITS 2 55");
  // This read asks for exactly two digits, so it ends on TM_MAXDTMF once "55" is in, before its
  // longer time limit runs out.
  std::vector<DV_TPT> two{Term(DX_MAXTIME, 50, TF_MAXTIME), Term(DX_MAXDTMF, 2, TF_MAXDTMF)};
  DV_DIGIT second;
  ASSERT_EQ(dx_getdig(dev, Table(two), &second, EV_SYNC), 2);
  EXPECT_EQ(ATDX_TERMMSK(dev), TM_MAXDTMF);
  EXPECT_STREQ(second.dg_value, "55");
  dx_close(dev);
}

// Each outcome is set before going off-hook. conntype 3 and 4 come back as CON_PVD and CON_PAMD,
// as the table expects. The far end reports connected only for CR_CNCT and idle otherwise, and
// going on-hook ends each case.
TEST_F(SimTest, DialWithCallProgressReturnsWhatTheFarEndChose) {
  struct Case {
    const char* outcome;
    long cpterm;
    long conntype;
  };
  const Case cases[] = {
      {"busy", CR_BUSY, 0},
      {"noanswer delay=30000", CR_NOANS, 0},
      {"connected conntype=3", CR_CNCT, CON_PVD},
      {"connected conntype=4", CR_CNCT, CON_PAMD},
      {"fax", CR_FAXTONE, 0},
  };
  int dev = dx_open("dxxxB1C3", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    FarEnd(std::string("OUTCOME 3 ") + c.outcome);
    ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
    DX_CAP cap{};
    ASSERT_EQ(dx_dial(dev, "5551234", &cap, EV_ASYNC | DX_CALLP), 0);
    WaitEvent(dev, TDX_CALLP);
    EXPECT_EQ(ATDX_CPTERM(dev), c.cpterm);
    EXPECT_EQ(ATDX_CONNTYPE(dev), c.conntype);
    std::string status = FarEnd("STATUS 3");
    EXPECT_NE(status.find("dialled=5551234"), std::string::npos) << status;
    EXPECT_NE(status.find(c.cpterm == CR_CNCT ? "state=connected" : "state=idle"), std::string::npos) << status;
    ASSERT_EQ(dx_sethook(dev, DX_ONHOOK, EV_SYNC), 0);
  }
  // Dialling on an established call sends digits to the far end.
  FarEnd("OUTCOME 3 connected");
  ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
  ASSERT_EQ(dx_dial(dev, "123", nullptr, EV_ASYNC | DX_CALLP), 0);
  WaitEvent(dev, TDX_CALLP);
  // A plain dial without call analysis on a connected call adds to the far end's dialled digits:
  // "123" followed by "9#" gives "1239#".
  ASSERT_EQ(dx_dial(dev, "9#", nullptr, EV_SYNC), 0);
  EXPECT_NE(FarEnd("STATUS 3").find("dialled=1239#"), std::string::npos);
  dx_close(dev);
}

// With the ring count set to 2 and DM_RINGS enabled, each RING raises one DE_RINGS event, and bit
// 0 of cst_data is set when caller identity came with it. A ring with no ani gives EDX_CLIDINFO,
// ani=P gives EDX_CLIDBLK and ani=O gives EDX_CLIDOOA. HANGUP ends each call before the next case.
TEST_F(SimTest, RingsCarryCallerIdentity) {
  struct Case {
    const char* ring;
    bool callid;
    long error;  // of dx_gtcallid, 0 for success
    const char* ani;
  };
  const Case cases[] = {
      {"RING 1 rings=2 ani=5551234 dnis=800 name=Smith", true, 0, "5551234"},
      {"RING 1 rings=2", false, EDX_CLIDINFO, ""},
      {"RING 1 rings=2 ani=P", true, EDX_CLIDBLK, ""},
      {"RING 1 rings=2 ani=O", true, EDX_CLIDOOA, ""},
  };
  int dev = dx_open("dxxxB1C1", 0);
  std::uint16_t ring_count = 2;
  ASSERT_EQ(dx_setparm(dev, DXCH_RINGCNT, &ring_count), 0);
  ASSERT_EQ(dx_setevtmsk(dev, DM_RINGS), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ring);
    FarEnd(c.ring);
    SeenEvent e = WaitEvent(dev, TDX_CST);
    DX_CST cst;
    std::memcpy(&cst, e.data.data(), sizeof cst);
    EXPECT_EQ(cst.cst_event, DE_RINGS);
    EXPECT_EQ((cst.cst_data & 1) != 0, c.callid);
    // The zeroed 81-byte buffer receives each caller-identity string; it is reused for the number,
    // the dialled number and the name.
    unsigned char buf[81] = {};
    if (c.error == 0) {
      ASSERT_EQ(dx_gtcallid(dev, buf), 0);
      EXPECT_STREQ(reinterpret_cast<char*>(buf), c.ani);
      ASSERT_EQ(dx_gtextcallid(dev, CLIDINFO_DIALEDNUM, buf), 0);
      EXPECT_STREQ(reinterpret_cast<char*>(buf), "800");
      ASSERT_EQ(dx_gtextcallid(dev, CLIDINFO_NAME, buf), 0);
      EXPECT_STREQ(reinterpret_cast<char*>(buf), "Smith");
    } else {
      EXPECT_EQ(dx_gtcallid(dev, buf), -1);
      EXPECT_EQ(ATDV_LASTERR(dev), c.error);
    }
    FarEnd("HANGUP 1");
  }
  dx_close(dev);
}
