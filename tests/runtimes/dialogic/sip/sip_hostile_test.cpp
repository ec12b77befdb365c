// Malformed SIP and RTP from a Python sender on 127.0.0.1: the network side answers
// what it must, bounds what it passes on, keeps a call's audio, and answers baresip
// afterwards.
#include <cstdio>
#include <map>

#include "tests/runtimes/dialogic/sip/sip_fixture.h"

namespace sip_test {
namespace {

using SipHostileTest = SipTest;

std::map<std::string, std::string> RunSender(std::uint16_t sip_port, std::uint16_t rtp_port) {
  const char* source = std::getenv("QRVLX_SOURCE_DIR");
  std::string command = "python3 " + std::string(source ? source : ".") +
                        "/tests/runtimes/dialogic/sip/hostile_sender.py " + std::to_string(sip_port) + " " +
                        std::to_string(rtp_port);
  std::map<std::string, std::string> results;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return results;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    auto space = text.find(' ');
    if (space == std::string::npos) continue;
    results[text.substr(0, space)] = text.substr(space + 1, text.find_first_of("\r\n") - space - 1);
  }
  EXPECT_EQ(pclose(pipe), 0);
  return results;
}

TEST_F(SipHostileTest, MalformedSipAndRtpLeaveTheCallAndTheNextCallsWhole) {
  StartNetwork();
  // baresip sends a long file, so the call has audio while the sender runs.
  std::vector<std::int16_t> speech = TestSignal(8000 * 40, 3);
  WriteWav(folder_ / "peer.wav", speech, 8000);
  StartPeer(folder_ / "peer.wav");
  std::uint32_t call = CallInAndAnswer("1", 2);
  ASSERT_TRUE(board_.WaitHeard(call, 8000));

  // Our RTP port is where baresip's media comes from.
  constexpr std::string_view kSource = "receiving from 127.0.0.1:";
  std::string log = peer_->Log();
  auto at = log.find(kSource);
  ASSERT_NE(at, std::string::npos) << log;
  auto rtp_port = static_cast<std::uint16_t>(std::stoi(log.substr(at + kSource.size())));

  board_.RingChannel(1);
  auto results = RunSender(PortBlock(0), rtp_port);
  struct Expected {
    const char* sip_case;
    const char* status;
  };
  const Expected expected[] = {
      {"no-common-codec", "488"},
      {"unknown-dialog-bye", "481"},
      {"unknown-dialog-info", "481"},
      {"long-values", "180"},
      {"static-pcmu-without-rtpmap", "180"},
      {"options", "200"},
      {"unknown-method", "405"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.sip_case);
    EXPECT_EQ(results[e.sip_case], e.status);
  }
  EXPECT_EQ(results["rtp"], "2012");

  // The offer with 1,000-character values rang with every text cut. (Every offer
  // rang before the sender saw its 180.)
  bool bounded_call_seen = false;
  for (const BoardEvent& offered : board_.TakeAll("incoming")) {
    network_->Reject(offered.call, 0);
    if (offered.who.request_user.size() < 100) continue;
    bounded_call_seen = true;
    EXPECT_EQ(offered.who.request_user.size(), dlgsim::sip::kMaxIdentityText);
    EXPECT_EQ(offered.who.from_user.size(), dlgsim::sip::kMaxIdentityText);
    EXPECT_EQ(offered.who.display.size(), dlgsim::sip::kMaxIdentityText);
    EXPECT_EQ(offered.who.uui, std::string(dlgsim::sip::kMaxIdentityText, 'A'));
  }
  EXPECT_TRUE(bounded_call_seen);

  // The call kept its audio: two more seconds arrive, still the peer's signal.
  std::size_t heard_before = board_.Heard(call).size();
  ASSERT_TRUE(board_.WaitHeard(call, heard_before + 16000));
  std::vector<std::int16_t> heard = board_.Heard(call);
  std::vector<std::int16_t> tail(heard.end() - 8000, heard.end() - 6000);
  EXPECT_GE(BestMatch(tail, speech).correlation, 0.9);
  EXPECT_GT(network_->Counters(call).packets_received, 100u);

  // And the next call is answered.
  peer_->Command("hangup");
  EXPECT_EQ(board_.Wait("cleared").call, call);
  EXPECT_FALSE(peer_->WaitEvent("CALL_CLOSED").empty());
  board_.RingChannel(2);
  std::uint32_t next = CallInAndAnswer("2", 3);
  EXPECT_NE(next, call);
}

}  // namespace
}  // namespace sip_test
