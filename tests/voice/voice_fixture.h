// A form with one line control on line 1 of the simulated analog board, the far end
// of that line, and helpers for files and for what the caller heard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qrvlx/qrvlx.h>
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"

namespace voice_test {

using testing_support::Bytes;
using testing_support::DataChunk;
using testing_support::Read;
using testing_support::Wave;
using testing_support::Write;
using qrvlx::app::Value;

// Runs one far-end command; the reply ("OK ..." or "ERR ...").
std::string FarEnd(const std::string& command);
// The simulated time of the far end, in milliseconds.
long long FarEndNowMs();

Bytes Pattern(std::size_t n, unsigned seed = 7);

class VoiceLine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rings line 1, waits for IncomingCall and takes the line off hook.
  void Answer();
  // Calls a method; the error number (0 for success) and, on success, the result.
  int CallMethod(const std::string& method, std::vector<Value> args, Value* result = nullptr,
                 std::string* errorText = nullptr);

  // What the caller heard: the number of plays captured, the data of one (from 1),
  // the capture log.
  int Captures();
  Bytes Capture(int n);
  Bytes CaptureHeader(int n);  // the whole capture file
  Bytes CaptureFile(const std::string& name);  // any capture file by name (NNNN-beep.wav)
  std::string CaptureLog();

  std::unique_ptr<qrvlx::app::Form> form_;
  qrvlx::app::Line* line_ = nullptr;
  std::vector<std::string> events_;
  testing_support::TempDir dir_;
};

}  // namespace voice_test
