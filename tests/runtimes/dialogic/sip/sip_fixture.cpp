// A test of the IP board's network side.
#include "tests/runtimes/dialogic/sip/sip_fixture.h"

#include <unistd.h>

namespace sip_test {

void SipTest::SetUp() {
  // The folder name joins the process id and the test name, so parallel test processes and
  // different tests in one run each get their own folder.
  folder_ = std::filesystem::temp_directory_path() /
            ("sip_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // An earlier run with the same process id and test name may have left files, so the folder is
  // cleared before it is made again.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  // The network listens on loopback at the first port of the block; StartPeer uses ports 1 and 4
  // of the same block for baresip.
  address_ = "127.0.0.1:" + std::to_string(PortBlock(0));
}

void SipTest::TearDown() {
  // The network and the peer are destroyed before the folder is touched, the network first.
  network_.reset();
  peer_.reset();
  // After a failure the folder and baresip's files are kept for inspection.
  if (!HasFailure()) std::filesystem::remove_all(folder_);
}

void SipTest::StartNetwork(std::uint32_t no_answer_ms) {
  dlgsim::sip::SipOptions options;
  options.no_answer_ms = no_answer_ms;
  network_ = dlgsim::sip::CreateSipNetwork(options);
  ASSERT_TRUE(network_->Start(address_, &board_));
}

void SipTest::StartPeer(const std::filesystem::path& source_wav, const std::string& codecs) {
  BaresipOptions options;
  options.sip_port = PortBlock(1);
  options.control_port = PortBlock(4);  // baresip takes the SIP port + 1 for TLS
  options.folder = folder_ / "baresip";
  options.source_wav = source_wav;
  options.codecs = codecs;
  peer_ = std::make_unique<BaresipPeer>(options);
}

std::string SipTest::PeerTransportAddress() const {
  // The middle field is the peer's SIP port, as ParseTransportAddress reads it; the trailing 1720
  // follows the board's address form.
  return "TA:127.0.0.1:" + std::to_string(PortBlock(1)) + ":1720";
}

std::uint32_t SipTest::CallInAndAnswer(const std::string& user, int coder) {
  peer_->Command("dial", "sip:" + user + "@" + address_);
  // The board must report the offer before Answer can be given its call id.
  BoardEvent offered = board_.Wait("incoming");
  EXPECT_NE(offered.call, 0u);
  network_->Answer(offered.call, coder);
  // Connection is checked on both sides: the board's connected event for the same call, then
  // baresip's CALL_ESTABLISHED.
  EXPECT_EQ(board_.Wait("connected").call, offered.call);
  EXPECT_FALSE(peer_->WaitEvent("CALL_ESTABLISHED").empty());
  return offered.call;
}

}  // namespace sip_test
