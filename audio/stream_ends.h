// The two ends of a sound-card stream: the source a play pulls device buffers from
// and the sink a record pushes captured buffers into. The engine gives each its
// closing call on every path (the end of the stream, a stop, a failure), so no file
// stays attached to a stream that is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace audio {

class PlaySource {
 public:
  virtual ~PlaySource() = default;
  // Fills up to out.size() bytes of device data; 0 ends the play (the end of the
  // data or a failure).
  virtual std::size_t Read(std::span<std::uint8_t> out) = 0;
  // The closing call: release what the source holds. Called once or more.
  virtual void Close() = 0;
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes captured device data (the sink may rewrite the bytes in place); false
  // when it could not store them, which stops the recording.
  virtual bool Write(std::span<std::uint8_t> captured) = 0;
  // The closing call: finish and release the file. Called once or more.
  virtual void Close() = 0;
};

}  // namespace audio
