// A fixture for tests of the simulated board runtime: a fresh board set, a fast
// simulated clock and a handler that collects every event.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dtilib.h"
#include "dxxxlib.h"
#include <qrvlx/farend.h>
#include "srllib.h"

// An event's time is read when it reaches the test's thread, so a loaded machine (or
// a sanitizer) adds its delivery delay, scaled up by the time scale. Upper bounds on
// simulated durations allow for it.
constexpr long long kDeliverySlackMs = 1000;

struct SeenEvent {
  long dev = 0;
  long type = 0;
  std::vector<unsigned char> data;
  long long at_ms = 0;  // simulated time of the event
  long termmsk = 0;     // ATDX_TERMMSK read inside the handler
  std::thread::id thread;
};

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a far-end command and expects "OK".
  std::string FarEnd(const std::string& command);
  // Waits (up to a generous real-time bound) for the next event of dev with that type.
  SeenEvent WaitEvent(long dev, long type);
  // True when no event of dev with that type has arrived so far.
  bool NoEvent(long dev, long type);

  // Writes a file of n bytes whose content is a counting pattern; returns its path.
  std::filesystem::path MakeFile(const std::string& name, std::size_t n, unsigned char seed = 1);
  static std::vector<unsigned char> ReadAll(const std::filesystem::path& p);

  // Rings line 1 and answers it on dev (analog): afterwards the call is up.
  void AnswerCall(int dev);

  std::filesystem::path dir_;
};

// A test on a board set of its own: BoardSet() is the dialogic.ini text, written before
// the runtime starts and removed, with the far end reset, after it stops.
class BoardSetSimTest : public SimTest {
 protected:
  virtual std::string BoardSet() const = 0;
  void SetUp() override;
  void TearDown() override;
};

DV_TPT* Table(std::vector<DV_TPT>& t);  // marks the last entry and returns the array
DV_TPT Term(unsigned short termno, unsigned short length, unsigned short flags, unsigned short data = 0);
