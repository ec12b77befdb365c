// The IP board's network side against baresip: calls both ways, answer, rejection,
// hang-up both ways, DTMF both ways, INFO, and audio through G.711 in both directions.
#include "tests/runtimes/dialogic/sip/sip_fixture.h"

namespace sip_test {
namespace {

using SipCallsTest = SipTest;

TEST_F(SipCallsTest, CallInCarriesIdentityDigitsAndAudioUntilTheFarEndHangsUp) {
  // baresip sends a known signal (padded: it hangs up at the file's end) and records
  // what it hears; the board sends another.
  auto sent_by_peer = TestSignal(8000 * 3, 7);
  // The peer's file is 1 s of silence, the 3 s signal and 20 s of silence. The trailing silence
  // keeps baresip from hanging up before the test does.
  std::vector<std::int16_t> padded(8000, 0);
  padded.insert(padded.end(), sent_by_peer.begin(), sent_by_peer.end());
  padded.resize(padded.size() + 8000 * 20, 0);
  WriteWav(folder_ / "peer.wav", padded, 8000);
  // The board's 2 s signal repeats for the whole call through PullFrame.
  auto sent_by_board = TestSignal(8000 * 2, 11);
  board_.SetSignal(sent_by_board);
  StartNetwork();
  StartPeer(folder_ / "peer.wav");

  peer_->Command("dial", "sip:7@" + address_);
  BoardEvent offered = board_.Wait("incoming");
  ASSERT_NE(offered.call, 0u);
  EXPECT_EQ(offered.who.request_user, "7");
  EXPECT_EQ(offered.who.from_user, "peer");
  EXPECT_FALSE(peer_->WaitEvent("CALL_RINGING").empty());
  // The coder passed to Answer must come back unchanged in the connected event.
  network_->Answer(offered.call, 2);
  BoardEvent connected = board_.Wait("connected");
  EXPECT_EQ(connected.call, offered.call);
  EXPECT_EQ(connected.value, 2);
  ASSERT_FALSE(peer_->WaitEvent("CALL_ESTABLISHED").empty());

  // DTMF both ways.
  peer_->Command("sndcode", "5");
  BoardEvent digit = board_.Wait("digit");
  EXPECT_EQ(digit.text, "5");
  EXPECT_EQ(digit.call, offered.call);
  network_->SendDigits(offered.call, "42#");
  // Each sent digit must appear, in order, as its own CALL_DTMF_START with that key as its param.
  for (const char* key : {"4", "2", "#"}) {
    SCOPED_TRACE(key);
    std::string event = peer_->WaitEvent("CALL_DTMF_START");
    EXPECT_NE(event.find(std::string("\"param\":\"") + key + "\""), std::string::npos) << event;
  }

  // The peer's signal has come once five seconds of audio arrived.
  ASSERT_TRUE(board_.WaitHeard(offered.call, 8000 * 5));

  peer_->Command("hangup");
  BoardEvent cleared = board_.Wait("cleared");
  EXPECT_EQ(cleared.call, offered.call);
  EXPECT_EQ(cleared.value, dlgsim::sip::kClearedByBye);
  // Waiting for CALL_CLOSED before ReadWav ensures the peer's recording is complete.
  EXPECT_FALSE(peer_->WaitEvent("CALL_CLOSED").empty());  // its recordings are closed

  // A quarter of a second out of the middle of each signal.
  std::vector<std::int16_t> peer_excerpt(sent_by_peer.begin() + 8000, sent_by_peer.begin() + 10000);
  Match heard = BestMatch(peer_excerpt, board_.Heard(offered.call));
  // Correlation of at least 0.9 and a level within 1 dB require G.711 to carry the audio's shape
  // and loudness almost unchanged in each direction.
  EXPECT_GE(heard.correlation, 0.9);
  EXPECT_NEAR(heard.level_db, 0, 1);
  std::vector<std::int16_t> board_excerpt(sent_by_board.begin() + 4000, sent_by_board.begin() + 6000);
  Match recorded = BestMatch(board_excerpt, ReadWav(peer_->Recording("dec")));
  EXPECT_GE(recorded.correlation, 0.9);
  EXPECT_NEAR(recorded.level_db, 0, 1);
}

TEST_F(SipCallsTest, CallOutCarriesIdentityAndEndsWhenTheBoardHangsUp) {
  StartNetwork();
  StartPeer();
  dlgsim::IpOutgoingCall call;
  call.channel = 2;
  call.transport_address = PeerTransportAddress();
  call.caller_id = "123";
  call.display = "Line \"three\"";
  call.uui = "order 66";
  call.called_user = "peer";
  call.coder = 3;
  // A zero id would mean MakeCall refused the call. The coder set here must come back in the
  // connected event.
  std::uint32_t id = network_->MakeCall(call);
  ASSERT_NE(id, 0u);
  std::string incoming = peer_->WaitEvent("CALL_INCOMING");
  EXPECT_NE(incoming.find("sip:123@127.0.0.1"), std::string::npos) << incoming;
  EXPECT_EQ(board_.Wait("alerting").call, id);
  peer_->Command("accept");
  BoardEvent connected = board_.Wait("connected");
  EXPECT_EQ(connected.call, id);
  EXPECT_EQ(connected.value, 3);
  ASSERT_FALSE(peer_->WaitEvent("CALL_ESTABLISHED").empty());
  network_->SendCommand(id, "a non-standard command");
  network_->HangUp(id);
  EXPECT_FALSE(peer_->WaitEvent("CALL_CLOSED").empty());
  // The board's own HangUp must raise no cleared event, so this Wait only passes by timing out,
  // which costs the full 20 real seconds.
  EXPECT_TRUE(board_.Wait("cleared").kind.empty()) << "a hang-up the board asked for is not reported";
}

TEST_F(SipCallsTest, FailedCallsClearWithTheirSipStatus) {
  struct Case {
    const char* name;
    std::string peer_codecs;
    int coder;
    bool peer_rejects;
    std::uint32_t no_answer_ms;
    int reason;
  };
  // Each case gives the peer's codec list, the board's coder, whether the peer hangs up, the
  // no-answer bound in milliseconds and the expected reason. 486 and 488 are SIP status codes.
  const Case cases[] = {
      {"rejected by the far end", "PCMU,PCMA", -1, true, 60000, 486},
      {"no common codec", "PCMA", 2, false, 60000, 488},
      {"not answered in time", "PCMU,PCMA", -1, false, 300, dlgsim::sip::kClearedNoAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its own network and peer. Resetting both at the end lets the next case
    // start fresh ones.
    StartNetwork(c.no_answer_ms);
    StartPeer({}, c.peer_codecs);
    dlgsim::IpOutgoingCall call;
    call.transport_address = PeerTransportAddress();
    call.called_user = "peer";
    call.coder = c.coder;
    std::uint32_t id = network_->MakeCall(call);
    ASSERT_NE(id, 0u);
    // In the 488 case the test does not wait for CALL_INCOMING.
    if (c.reason != 488) {
      EXPECT_FALSE(peer_->WaitEvent("CALL_INCOMING").empty());
    }
    if (c.peer_rejects) peer_->Command("hangup");
    BoardEvent cleared = board_.Wait("cleared");
    EXPECT_EQ(cleared.call, id);
    EXPECT_EQ(cleared.value, c.reason);
    network_.reset();
    peer_.reset();
  }
}

TEST_F(SipCallsTest, OfferedCallsTheBoardRefusesOrRejectsCloseAtTheFarEnd) {
  StartNetwork();
  StartPeer();
  // No channel free: 486 at once.
  board_.RingChannel(std::nullopt);
  peer_->Command("dial", "sip:1@" + address_);
  EXPECT_FALSE(board_.Wait("incoming").kind.empty());
  std::string closed = peer_->WaitEvent("CALL_CLOSED");
  EXPECT_NE(closed.find("486"), std::string::npos) << closed;
  // Rejected after ringing: 603.
  board_.RingChannel(0);
  peer_->Command("dial", "sip:1@" + address_);
  BoardEvent offered = board_.Wait("incoming");
  network_->Reject(offered.call, 0);
  closed = peer_->WaitEvent("CALL_CLOSED");
  EXPECT_NE(closed.find("603"), std::string::npos) << closed;
  // A caller that gives up first: CANCEL clears with 487.
  peer_->Command("dial", "sip:1@" + address_);
  offered = board_.Wait("incoming");
  EXPECT_FALSE(peer_->WaitEvent("CALL_RINGING").empty());
  // Hanging up while the call is still ringing must clear the board's call with kClearedByCancel.
  peer_->Command("hangup");
  BoardEvent cleared = board_.Wait("cleared");
  EXPECT_EQ(cleared.call, offered.call);
  EXPECT_EQ(cleared.value, dlgsim::sip::kClearedByCancel);
}

}  // namespace
}  // namespace sip_test
