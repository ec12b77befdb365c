// The fixture of the audio destination's tests: a board set of the test's choosing,
// the destination registered and created through COM, a sink that records what the
// destination reports, and the far end's captures of line 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/ref_counted.h"
#include "speech.h"

namespace ttsdest_test {

using namespace speech;
using platform::ComPtr;
using platform::HRESULT;

// Records the destination's notifications; they come from the creating thread and
// from the playing thread.
class RecordingSink final : public platform::RefCounted<IAudioDestNotifySink> {
 public:
  struct Mark {
    DWORD id;
    bool flushed;
  };
  HRESULT QueryInterface(REFIID iid, void** object) override;
  HRESULT AudioStop(WORD) override;
  HRESULT AudioStart() override;
  HRESULT FreeSpace(DWORD free_bytes, BOOL) override;
  HRESULT BookMark(DWORD mark_id, BOOL flushed) override;

  int starts() const;
  int stops() const;
  int free_space_reports() const;
  std::vector<Mark> marks() const;

 private:
  ~RecordingSink() override = default;
  mutable std::mutex mutex_;
  int starts_ = 0, stops_ = 0, free_space_ = 0;
  std::vector<Mark> marks_;
};

// The far end's command interface (the runtime the destination loaded).
std::string FarEnd(const std::string& command);
std::string StatusField(int line, const std::string& field);
// The data chunk of the line's latest play capture and its capture-log format word
// (empty while that play runs).
std::vector<std::uint8_t> LatestPlay(int line, std::string* format = nullptr);
// The data chunk of the longest play the line's capture log tells of, and its format.
std::vector<std::uint8_t> LongestPlay(int line, std::string* format);

WaveFormat Pcm(DWORD rate, WORD bits);

class DestinationTest : public ::testing::Test {
 protected:
  // The board set's dialogic.ini text; the default is the runtime's own.
  virtual std::string BoardSet() const { return ""; }
  void SetUp() override;
  void TearDown() override;

  // A new destination object (its IAudioMultiMediaDevice), or the failure.
  HRESULT Create(ComPtr<IAudioMultiMediaDevice>* device);
  // A destination on channel `channel` with the format negotiated, the sink passed.
  struct Dest {
    ComPtr<IAudioMultiMediaDevice> device;
    ComPtr<IAudio> audio;
    ComPtr<IAudioDest> dest;
    ComPtr<RecordingSink> sink;
  };
  Dest Negotiated(DWORD channel, const WaveFormat& format);
  // Dispatches this thread's messages until done() or a minute has passed.
  void PumpUntil(const std::function<bool()>& done);

  // Writes a string value under the class key.
  void SetClassValue(const std::string& sub_key, const std::string& name, const std::string& value);
};

}  // namespace ttsdest_test
