// A test of the IP board's network side: the network on a port block of the test
// process, the board harness, and baresip as the far end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runtimes/dialogic/src/sip/sip_network.h"
#include "tests/runtimes/dialogic/sip/baresip_peer.h"
#include "tests/runtimes/dialogic/sip/board_harness.h"

namespace sip_test {

class SipTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void StartNetwork(std::uint32_t no_answer_ms = 60000);
  void StartPeer(const std::filesystem::path& source_wav = {}, const std::string& codecs = "PCMU,PCMA");
  std::string PeerTransportAddress() const;
  // baresip dials user at the network; the board answers with coder. The call's id.
  std::uint32_t CallInAndAnswer(const std::string& user, int coder);

  std::filesystem::path folder_;
  std::string address_;
  BoardHarness board_;
  std::unique_ptr<dlgsim::IpNetwork> network_;
  std::unique_ptr<BaresipPeer> peer_;
};

}  // namespace sip_test
