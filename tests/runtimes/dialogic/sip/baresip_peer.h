// baresip as a test's far end: a headless user agent with a configuration folder of
// its own, driven through its TCP control socket (netstring-framed JSON).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sip_test {

struct BaresipOptions {
  std::uint16_t sip_port = 0;
  std::uint16_t control_port = 0;
  std::filesystem::path folder;       // configuration and recordings
  std::filesystem::path source_wav;   // what it sends (aufile); empty: a sine (ausine)
  std::string codecs = "PCMU,PCMA";   // its account's audio codecs
};

class BaresipPeer {
 public:
  explicit BaresipPeer(const BaresipOptions& options);
  ~BaresipPeer();  // kills the process
  BaresipPeer(const BaresipPeer&) = delete;
  BaresipPeer& operator=(const BaresipPeer&) = delete;

  // Sends a menu command ("dial sip:..", "accept", "hangup", "sndcode 1") and returns
  // the response's data; fails the test when there is none.
  std::string Command(const std::string& command, const std::string& params = "");
  // Waits for an event of that type (e.g. "CALL_INCOMING") and returns its JSON text;
  // empty after a generous real-time bound. Events before it are kept for later waits.
  std::string WaitEvent(const std::string& type);
  // The recordings of what it heard ("dec") or sent ("enc") in the last call.
  std::filesystem::path Recording(const std::string& which) const;
  std::uint16_t SipPort() const { return options_.sip_port; }
  // Its console output so far.
  std::string Log() const;

 private:
  bool ReadMessage(std::string& message, std::chrono::milliseconds patience);

  BaresipOptions options_;
  pid_t pid_ = -1;
  int control_ = -1;
  std::string buffer_;
  std::vector<std::string> events_;
};

// A port base for this test process: each process gets a block of its own, so
// parallel runs (other tests, other trees) do not collide.
std::uint16_t PortBlock(int index);

}  // namespace sip_test
