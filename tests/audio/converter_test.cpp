// The pull converter: format validation, block sizes, reader results, segment lists
// and the record-side compress step.
#include "audio/converter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/g711.h"

namespace audio {
namespace {

// A source over a list of segments that delivers at most `chunk` bytes per call.
struct Segments {
  // The segments are delivered in order as one stream; an empty segment is passed over without
  // ending it.
  std::vector<std::vector<uint8_t>> parts;
  size_t chunk = 1 << 20;
  // The reading position: the index of the current segment and the bytes already taken from it.
  // Both persist between calls, so a delivery can stop in the middle of a segment and the next one
  // resumes there.
  size_t part = 0, offset = 0;
  // Counts reader calls from 1; the call whose number equals failAtCall returns 261 without
  // touching got or end, so the default of -1 never fails.
  int calls = 0;
  int failAtCall = -1;

  SourceReader Reader() {
    return [this](std::span<uint8_t> buffer, size_t& got, bool& end) {
      if (++calls == failAtCall) return 261;
      got = 0;
      while (part < parts.size() && got < buffer.size()) {
        // Takes the least of the room left in the buffer, the bytes left in the segment and the
        // chunk budget left; e.g. a 256-byte buffer, a chunk of 64 and a 1000-byte segment give n
        // = 64.
        const size_t n = std::min({buffer.size() - got, parts[part].size() - offset, chunk - got});
        std::copy_n(parts[part].data() + offset, n, buffer.data() + got);
        got += n;
        offset += n;
        // A used-up segment moves the position to the start of the next; a zero-length segment
        // gives n = 0 and is skipped here too.
        if (offset == parts[part].size()) ++part, offset = 0;
        // Stops at chunk bytes even with room left, so one call never delivers more than chunk.
        if (got == chunk) break;
      }
      // End is reported by the same call that hands over the last bytes; with no segments it is
      // true on the first call with got 0.
      end = part == parts.size();
      return 0;
    };
  }
};

std::vector<uint8_t> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Pulls everything with the given output block size.
std::vector<uint8_t> Pull(VoxConverter& converter, size_t block, int* rc = nullptr) {
  std::vector<uint8_t> all;
  bool done = false;
  while (!done) {
    std::vector<uint8_t> out(block);
    size_t produced = 0;
    const int result = converter.fill(out, produced, done);
    // Appended before the result is checked, so the output of a failing call is kept.
    all.insert(all.end(), out.begin(), out.begin() + static_cast<long>(produced));
    if (result != 0) {
      if (rc) *rc = result;
      break;
    }
  }
  return all;
}

TEST(VoxConverter, RefusesBadFormatRecords) {
  struct Case {
    VoxFormat format;
    int rc;
  };
  // Rate codes and codings of 1 and 2 are accepted; 0 or 3 in either is refused with 3.
  const Case cases[] = {{{1, 1, 1}, 0}, {{2, 2, 3}, 0}, {{0, 1, 1}, 3}, {{3, 1, 1}, 3},
                        {{1, 0, 1}, 3}, {{1, 3, 1}, 3}};
  std::vector<uint8_t> work(16);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.rateCode << "/" << c.format.coding);
    VoxConverter converter;
    Segments source{{{1, 2}}};
    EXPECT_EQ(converter.VoxToWavInit(c.format, source.Reader(), work), c.rc);
    EXPECT_EQ(converter.active(), c.rc == 0);
  }
  VoxConverter idle;
  // Produced and done start at non-default values, so the check shows that an idle converter sets
  // produced to 0.
  size_t produced = 1;
  bool done = true;
  std::vector<uint8_t> out(8);
  EXPECT_EQ(idle.fill(out, produced, done), VoxConverter::kNotActive);
  EXPECT_EQ(produced, 0u);
}

// Any output block size and any delivery size give the same stream.
TEST(VoxConverter, OutputDoesNotDependOnBlockSizes) {
  const auto data = Random(10001, 3);
  for (int coding : {kCodingAdpcm, kCodingByte}) {
    // ADPCM pairs with the linear law and byte coding with A-law, matching how the expected stream
    // is built below.
    VoxFormat format{1, coding, coding == kCodingAdpcm ? kLawLinear : kLawAlaw};
    std::vector<uint8_t> expected;
    if (coding == kCodingAdpcm) {
      AdpcmState s;
      expected.resize(data.size() * 2);
      AdpcmDecode(s, data, expected.data());
    } else {
      for (uint8_t b : data) expected.push_back(kAlawToLinear[b]);
    }
    // Block 1 leaves one output byte per fill, which splits the two samples of an ADPCM byte
    // across calls; 70000 is larger than the whole output of 20002 bytes.
    for (size_t block : {1u, 3u, 4096u, 70000u}) {
      for (size_t chunk : {1u, 1000u, 4096u}) {
        SCOPED_TRACE(testing::Message() << "coding " << coding << " block " << block << " chunk " << chunk);
        Segments source{{data}, chunk};
        std::vector<uint8_t> work(4096);
        VoxConverter converter;
        ASSERT_EQ(converter.VoxToWavInit(format, source.Reader(), work), 0);
        EXPECT_EQ(Pull(converter, block), expected);
        EXPECT_FALSE(converter.active());
      }
    }
  }
}

// A list of segments decodes as one stream: the second segment starts from the state
// the first one left.
TEST(VoxConverter, SegmentListCarriesStateAcrossSegments) {
  const auto first = Random(777, 1), second = Random(500, 2);
  Segments source{{first, second}};
  std::vector<uint8_t> work(4096);
  VoxConverter converter;
  ASSERT_EQ(converter.VoxToWavInit({1, kCodingAdpcm, kLawLinear}, source.Reader(), work), 0);
  const auto out = Pull(converter, 4096);
  // ADPCM yields two output bytes per input byte: 2 × 1277 = 2554.
  ASSERT_EQ(out.size(), 2 * (first.size() + second.size()));

  AdpcmState carried, fresh;
  std::vector<uint8_t> a(first.size() * 2), b(second.size() * 2), fromReset(second.size() * 2);
  AdpcmDecode(carried, first, a.data());
  AdpcmDecode(carried, second, b.data());
  AdpcmDecode(fresh, second, fromReset.data());
  EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin() + static_cast<long>(a.size())));
  // A state reset at the segment boundary would give these bytes instead; their mismatch shows the
  // state carries over.
  EXPECT_FALSE(std::equal(fromReset.begin(), fromReset.end(), out.begin() + static_cast<long>(a.size())));
}

TEST(VoxConverter, EndsOnReaderFailureEmptyDeliveryOrZeroLength) {
  std::vector<uint8_t> work(64);
  std::vector<uint8_t> out(256);
  size_t produced = 0;
  bool done = false;
  {
    SCOPED_TRACE("reader failure");
    // With a chunk of 64, filling 256 output bytes needs two deliveries of 64 ADPCM bytes; the
    // first yields 128 samples and the second call fails.
    Segments source{{Random(1000, 4)}, 64};
    source.failAtCall = 2;
    VoxConverter converter;
    ASSERT_EQ(converter.VoxToWavInit({1, kCodingAdpcm, kLawLinear}, source.Reader(), work), 0);
    EXPECT_EQ(converter.fill(out, produced, done), 261);
    EXPECT_TRUE(done);
    EXPECT_EQ(produced, 128u) << "what the first delivery gave is kept";
    EXPECT_FALSE(converter.active());
    // After a failure the converter is inactive, so a further fill reports kNotActive.
    EXPECT_EQ(converter.fill(out, produced, done), VoxConverter::kNotActive);
  }
  {
    SCOPED_TRACE("empty source");
    // No segments at all: the first delivery already reports the end.
    Segments source{{}};
    VoxConverter converter;
    ASSERT_EQ(converter.VoxToWavInit({1, kCodingByte, kLawMulaw}, source.Reader(), work), 0);
    EXPECT_EQ(converter.fill(out, produced, done), 0);
    EXPECT_TRUE(done);
    EXPECT_EQ(produced, 0u);
  }
  {
    SCOPED_TRACE("zero length");
    Segments source{{Random(10, 5)}};
    VoxConverter converter;
    ASSERT_EQ(converter.VoxToWavInit({1, kCodingByte, kLawMulaw}, source.Reader(), work), 0);
    // An empty output span ends the conversion with result 0, although the source still holds 10
    // bytes.
    EXPECT_EQ(converter.fill({}, produced, done), 0);
    EXPECT_TRUE(done);
    EXPECT_FALSE(converter.active());
  }
}

TEST(VoxConverter, CompressForRecording) {
  struct Case {
    const char* name;
    VoxFormat format;
    size_t seconds, rate, bytes;
  };
  // A 5-second ADPCM recording at 6000 Hz is 15000 bytes; mu-law at 8000 Hz 40000.
  const Case cases[] = {{"ADPCM 6k", {1, kCodingAdpcm, kLawLinear}, 5, 6000, 15000},
                        {"mu-law 8k", {1, kCodingByte, kLawMulaw}, 5, 8000, 40000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoxConverter converter;
    // Reset with only a format prepares the record side; no reader is involved.
    converter.Reset(c.format);
    // 5 × 6000 = 30000 ADPCM samples pack two per byte into 15000; the 4096-byte blocks are all
    // even-sized, so no sample is left pending.
    auto captured = Random(c.seconds * c.rate, 6);
    // The copy is needed because byte coding compands the captured buffer in place.
    const auto original = captured;
    std::vector<uint8_t> file;
    for (size_t at = 0; at < captured.size(); at += 4096) {
      const size_t n = std::min<size_t>(4096, captured.size() - at);
      std::vector<uint8_t> out(n);
      out.resize(converter.compress({captured.data() + at, n}, out.data()));
      file.insert(file.end(), out.begin(), out.end());
    }
    EXPECT_EQ(file.size(), c.bytes);
    if (c.format.coding == kCodingByte) {
      EXPECT_EQ(file[0], kLinearToMulaw[original[0]]);
      EXPECT_EQ(captured[0], kLinearToMulaw[original[0]]) << "companded in place";
    }
  }
}

}  // namespace
}  // namespace audio
