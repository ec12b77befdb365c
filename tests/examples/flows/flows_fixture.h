// A form on the simulated board for the example call flows, the far end driven
// in-process, prompt files of known bytes, and what each caller heard.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <qrvlx/qrvlx.h>
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"

namespace flows_test {

using testing_support::Bytes;

// Runs one far-end command; its reply ("OK ..." or "ERR ...").
std::string FarEnd(const std::string& command);
// One word of the far end's STATUS of a line ("from", "captures", "dir", ...).
std::string Status(int line, const std::string& field);

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Places a line control on the form and assigns it the line.
  qrvlx::app::Line& Place(const std::string& name, std::int16_t line);
  // Rings the line, waits for its IncomingCall and takes it off hook.
  void Answer(qrvlx::app::Line& line, int number);
  // A prompt (headerless VOX, 4000 bytes a second of audio time) of the given length, each
  // with bytes of its own; and whether a line's last play was that prompt.
  std::string Prompt(const std::string& name, double seconds);
  bool LastHeard(int line, const std::string& prompt);
  int Captures(int line);

  std::unique_ptr<qrvlx::app::Form> form_;
  std::vector<std::pair<std::string, std::string>> events_;  // (line name, event)
  testing_support::TempDir dir_;
};

}  // namespace flows_test
