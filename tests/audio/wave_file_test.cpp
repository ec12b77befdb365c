// WAVE files on disk: chunk search, format records of any length, the data reader,
// board classification, and recordings that stay valid when a write fails.
#include "audio/wave_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_main.h"

namespace audio {
namespace {

using Bytes = std::vector<uint8_t>;

// These are little-endian helpers. In Get32 the top byte is widened before the 24-bit shift, so
// bytes of 0x80 and above do not overflow int.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A chunk: id, body, and the size its header claims (the body size by default).
struct Chunk {
  std::string id;
  Bytes body;
  // -1 means the header states the real body size. Any other value lets a case write a size that
  // disagrees with the body.
  int64_t claimed = -1;
};

// The RIFF size covers the form type and every chunk, including pad bytes. One 16-byte fmt chunk
// gives 4 + 8 + 16 = 28, and a 36-byte file.
Bytes Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
  Bytes b(form, form + 4);
  for (const auto& c : chunks) {
    b.insert(b.end(), c.id.begin(), c.id.end());
    Put32(b, static_cast<uint32_t>(c.claimed >= 0 ? c.claimed : static_cast<int64_t>(c.body.size())));
    b.insert(b.end(), c.body.begin(), c.body.end());
    // An odd body gets a zero pad byte that its stated size does not count.
    if (c.body.size() % 2) b.push_back(0);
  }
  Bytes file = {'R', 'I', 'F', 'F'};
  Put32(file, static_cast<uint32_t>(b.size()));
  file.insert(file.end(), b.begin(), b.end());
  return file;
}

// A format record of `size` bytes (16 = no cbSize; more = cbSize then filler).
Bytes Fmt(uint16_t tag, uint32_t rate, uint16_t bits = 8, uint16_t channels = 1, size_t size = 16,
          uint16_t cbSize = 0) {
  Bytes b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  // Byte rate and block align use integer division, so 8000 Hz 4-bit mono gives 4000 and a block
  // align of 0.
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  Put16(b, cbSize);
  // A size below 18 truncates the record, and a larger size fills with 0xEE. At 14 the bits and
  // cbSize fields are dropped; at 12 block align is also dropped.
  b.resize(size, 0xEE);
  return b;
}

Bytes Data(size_t n) {
  Bytes b(n);
  // i*7+3 does not repeat within 256 bytes, so a shifted or dropped byte shows in the comparison.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

class WaveFileTest : public testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    // Cases reuse a file name, so each write replaces the previous case's file.
    const auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Reads block-sized pieces until a read returns nothing or sets end. Each read must report 0.
  static Bytes ReadAll(WaveReader& reader, size_t block) {
    Bytes all;
    for (;;) {
      Bytes buffer(block);
      size_t got = 0;
      bool end = false;
      EXPECT_EQ(reader.Read(buffer, got, end), 0);
      all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
      if (got == 0 || end) return all;
    }
  }
  testing_support::TempDir dir_;
};

TEST_F(WaveFileTest, OpensForPlayWhereverTheChunksAre) {
  const Bytes data = Data(1001);
  const Bytes list = {'I', 'N', 'F', 'O', 'x'};  // odd size: padded
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    WaveFormat format;
  };
  // The expected formats list fields in the order Fmt writes them. The 50-byte record keeps cbSize
  // 32 and ignores its filler, and the 14-byte record reads the missing bits as 0.
  const Case cases[] = {
      {"plain", {{"fmt ", Fmt(1, 8000)}, {"data", data}}, {1, 1, 8000, 8000, 1, 8, 0}},
      {"LIST before fmt", {{"LIST", list}, {"fmt ", Fmt(7, 8000)}, {"data", data}}, {7, 1, 8000, 8000, 1, 8, 0}},
      {"LIST and fact between fmt and data",
       {{"fmt ", Fmt(6, 6000)}, {"LIST", list}, {"fact", Bytes(4, 1)}, {"data", data}, {"LIST", list}},
       {6, 1, 6000, 6000, 1, 8, 0}},
      {"fmt of 18 bytes", {{"fmt ", Fmt(1, 11025, 8, 1, 18, 0)}, {"data", data}}, {1, 1, 11025, 11025, 1, 8, 0}},
      {"fmt of 50 bytes read as 18", {{"fmt ", Fmt(2, 8000, 4, 1, 50, 32)}, {"data", data}},
       {2, 1, 8000, 4000, 0, 4, 32}},
      {"fmt of 14 bytes, rest zero", {{"fmt ", Fmt(1, 8000, 8, 1, 14)}, {"data", data}}, {1, 1, 8000, 8000, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = WaveReader::Open(Write("play.wav", Riff(c.chunks)));
    ASSERT_TRUE(reader) << reader.error().text;
    EXPECT_EQ(reader->format(), c.format);
    // The raw format bytes the reader keeps must parse back to the same format.
    EXPECT_EQ(WaveFormatFromBytes(reader->formatBytes()), c.format);
    EXPECT_EQ(reader->dataSize(), data.size());
    EXPECT_EQ(ReadAll(*reader, 100), data);
  }
}

TEST_F(WaveFileTest, OpenForPlayErrors) {
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  };
  Bytes truncatedFmt = Riff({{"fmt ", Fmt(1, 8000)}});
  // This keeps the 12-byte RIFF header, the 8-byte fmt header and 10 body bytes. A 16-byte fmt
  // read then gets only 10.
  truncatedFmt.resize(12 + 8 + 10);
  const Case cases[] = {
      {"empty file", {}, "mmDescend(RIFF/WAVE)=chunk not found"},
      {"not a WAVE form", Riff({{"fmt ", Fmt(1, 8000)}, {"data", Data(8)}}, "AVI "),
       "mmDescend(RIFF/WAVE)=chunk not found"},
      {"text file", Bytes(100, 'a'), "mmDescend(RIFF/WAVE)=chunk not found"},
      {"no fmt", Riff({{"data", Data(8)}}), "mmDescend(fmt)=265"},
      {"no data", Riff({{"fmt ", Fmt(1, 8000)}, {"LIST", Data(6)}}), "mmDescend(data)=265"},
      {"data before fmt", Riff({{"data", Data(8)}, {"fmt ", Fmt(1, 8000)}}), "mmDescend(data)=265"},
      {"fmt cut short", truncatedFmt, "mmRead(fmt,16)=10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = WaveReader::Open(Write("bad.wav", c.file));
    ASSERT_FALSE(reader);
    // Every structural failure uses code 20092; the text tells the causes apart.
    EXPECT_EQ(reader.error().code, 20092);
    EXPECT_EQ(reader.error().text, c.text);
  }
  // A missing file fails at open, with the open error in the text.
  auto missing = WaveReader::Open(dir_.path() / "missing.wav");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "mmOpen failed wErrorRet=257");
}

TEST_F(WaveFileTest, DataReaderStopsAtTheDataChunkOrTheFileEnd) {
  const Bytes data = Data(5000);
  {
    SCOPED_TRACE("chunk after data");
    auto reader = WaveReader::Open(Write("a.wav", Riff({{"fmt ", Fmt(1, 8000)}, {"data", data}, {"LIST", Data(30)}})));
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadAll(*reader, 4096), data);
    Bytes more(10);
    // got starts nonzero to show that a read past the data chunk resets it to 0 and sets end.
    size_t got = 1;
    bool end = false;
    EXPECT_EQ(reader->Read(more, got, end), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(end);
  }
  {
    SCOPED_TRACE("file shorter than its data chunk");
    Bytes file = Riff({{"fmt ", Fmt(1, 8000)}, {"data", data}});
    // Cutting 1234 bytes leaves the data chunk claiming more than the file holds; the reader still
    // opens and returns only what is present.
    file.resize(file.size() - 1234);
    auto reader = WaveReader::Open(Write("b.wav", file));
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadAll(*reader, 4096), Bytes(data.begin(), data.end() - 1234));
  }
}

TEST_F(WaveFileTest, ClassifiesForBoards) {
  struct Case {
    const char* name;
    Bytes file;
    BoardWaveFormat board;
    int code;
    const char* text;
  };
  // The A-law case shows classification needs only the fmt chunk. Rates of 16000 and 22050 and
  // unknown tags fail with 20024. Structural problems, including a fmt record under 14 bytes, fail
  // with 20092.
  const Case cases[] = {
      {"7350 Hz mu-law", Riff({{"fmt ", Fmt(7, 7350)}, {"data", Data(10)}}), {2, 7, 64, 8}, 0, ""},
      {"16-bit PCM reads as 8-bit", Riff({{"fmt ", Fmt(1, 8000, 16)}, {"data", Data(10)}}), {2, 8, 64, 8}, 0, ""},
      {"OKI ADPCM", Riff({{"LIST", Data(3)}, {"fmt ", Fmt(0x17, 6000, 4)}, {"data", Data(10)}}), {2, 1, 48, 4}, 0, ""},
      {"11025 A-law without data chunk", Riff({{"fmt ", Fmt(6, 11025)}}), {2, 3, 88, 8}, 0, ""},
      {"16000 Hz", Riff({{"fmt ", Fmt(1, 16000)}, {"data", Data(10)}}), {}, 20024,
       "Unsupported WAVE format. nSamplesPerSec = 16000"},
      {"22050 Hz", Riff({{"fmt ", Fmt(1, 22050)}, {"data", Data(10)}}), {}, 20024,
       "Unsupported WAVE format. nSamplesPerSec = 22050"},
      {"unknown tag", Riff({{"fmt ", Fmt(0x55, 8000)}, {"data", Data(10)}}), {}, 20024,
       "Unsupported WAVE format. wFormatTag = 85"},
      {"fmt of 12 bytes", Riff({{"fmt ", Fmt(1, 8000, 8, 1, 12)}, {"data", Data(10)}}), {}, 20092,
       "mmRead(fmt,14)=12"},
      {"not RIFF", Bytes(64, 0), {}, 20092, "mmDescend(RIFF/WAVE)=265"},
      {"no fmt", Riff({{"data", Data(10)}}), {}, 20092, "mmDescend(fmt)=265"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto board = ClassifyWaveFile(Write("board.wav", c.file));
    if (c.code == 0) {
      ASSERT_TRUE(board) << board.error().text;
      EXPECT_EQ(*board, c.board);
    } else {
      ASSERT_FALSE(board);
      EXPECT_EQ(board.error().code, c.code);
      EXPECT_EQ(board.error().text, c.text);
    }
  }
  // Unlike the reader, the classifier's open error text carries no error code.
  const auto missing = ClassifyWaveFile(dir_.path() / "missing.wav");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "mmOpen failed");
}

TEST_F(WaveFileTest, RecordingsKeepAValidHeaderAfterEveryAppend) {
  const auto path = dir_.path() / "rec.wav";
  auto writer = WaveWriter::Create(path, kWaveTagOkiAdpcm, 8000);
  ASSERT_TRUE(writer);
  Bytes file = Load(path);
  // A new recording is a bare 44-byte header. The RIFF size is 36 (44 - 8), the fmt size at offset
  // 16 is 16, and the data size at 40 is 0.
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(Get32(file, 4), 36u);
  EXPECT_EQ(Get32(file, 16), 16u);
  EXPECT_EQ(Get32(file, 40), 0u);
  // The 16 fmt bytes at offsets 20 to 35 must hold the recording format for the tag and rate.
  EXPECT_EQ(WaveFormatFromBytes(Bytes(file.begin() + 20, file.begin() + 36)), RecordFormat(0x17, 8000));

  const Bytes first = Data(4096), second = Data(333);
  ASSERT_EQ(writer->Append(first), 0);
  file = Load(path);
  // Both sizes are rewritten after each append, so the file is valid even if nothing more is
  // written.
  EXPECT_EQ(Get32(file, 4), file.size() - 8);
  EXPECT_EQ(Get32(file, 40), file.size() - 44);
  ASSERT_EQ(writer->Append(second), 0);
  // An empty append succeeds.
  ASSERT_EQ(writer->Append({}), 0);
  EXPECT_EQ(writer->Close(), 0u);

  auto reader = WaveReader::Open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->format(), RecordFormat(0x17, 8000));
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(ReadAll(*reader, 1000), expected);
}

// File operations whose writes cannot take the file past g_limit bytes (a full disk).
off_t g_limit = 0;
// Writes are shortened to the room left before g_limit. At or past the limit the write fails with
// ENOSPC. With a limit of 5044 and the offset at 4140, only 904 bytes go through.
ssize_t LimitedWrite(int fd, const void* buffer, size_t count) {
  const off_t at = lseek(fd, 0, SEEK_CUR);
  const size_t room = at < g_limit ? static_cast<size_t>(g_limit - at) : 0;
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  return write(fd, buffer, std::min(count, room));
}
WaveFileOps LimitedOps() {
  WaveFileOps ops = PosixWaveFileOps();
  ops.write = LimitedWrite;
  return ops;
}

TEST_F(WaveFileTest, AFailedWriteLeavesAValidFileOfWhatWasWritten) {
  static const WaveFileOps ops = LimitedOps();
  const Bytes captured = Data(4096);
  struct Case {
    const char* name;
    off_t limit;
    int appends;
    size_t dataKept;
  };
  // With a limit of 5044 the first append writes 4096 bytes and the second only 904, keeping 5000.
  // With a limit of 44 the first append writes nothing.
  const Case cases[] = {
      {"nothing captured", 1 << 20, 0, 0},
      {"disk full in the second buffer", 44 + 5000, 2, 5000},
      {"disk full right after the header", 44, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_limit = c.limit;
    const auto path = dir_.path() / "full.wav";
    auto writer = WaveWriter::Create(path, kWaveTagPcm, 6000, ops);
    ASSERT_TRUE(writer);
    int failures = 0;
    for (int i = 0; i < c.appends; ++i) failures += writer->Append(captured);
    // All appends succeed only when all data is kept; otherwise exactly one append reports
    // failure.
    EXPECT_EQ(failures, c.dataKept == 4096u * c.appends ? 0 : 1);
    EXPECT_EQ(writer->Close(), 0u);

    const Bytes file = Load(path);
    // Bytes from a partly failed append stay in the file and are counted in both header sizes.
    ASSERT_EQ(file.size(), 44 + c.dataKept);
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    EXPECT_EQ(Get32(file, 40), c.dataKept);
    auto reader = WaveReader::Open(path);
    ASSERT_TRUE(reader);
    Bytes expected;
    while (expected.size() < c.dataKept) expected.insert(expected.end(), captured.begin(), captured.end());
    expected.resize(c.dataKept);
    EXPECT_EQ(ReadAll(*reader, 4096), expected);
  }

  // A 20-byte limit is smaller than the 44-byte header, so Create itself fails, reporting the 20
  // bytes it wrote.
  g_limit = 20;
  const auto header = WaveWriter::Create(dir_.path() / "header.wav", kWaveTagPcm, 6000, ops);
  ASSERT_FALSE(header);
  EXPECT_EQ(header.error().code, 20092);
  EXPECT_EQ(header.error().text, "mmWrite=20 (WAVE header)");
}

}  // namespace
}  // namespace audio
