// What the board sends as tones reaches the caller as audio: the record beep, played
// tones and dialled digits, captured as 16-bit samples and checked from the samples.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/runtimes/dialogic/sim_fixture.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/logging.h>
#include <spandsp/super_tone_rx.h>
#include <spandsp/dtmf.h>
}

namespace {

std::string StatusField(const std::string& status, const std::string& key) {
  auto at = status.find(key + "=");
  if (at == std::string::npos) return {};
  at += key.size() + 1;
  return status.substr(at, status.find(' ', at) - at);
}

// The 16-bit samples of a capture WAVE file (its data chunk from byte 46).
std::vector<std::int16_t> Samples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> out;
  if (bytes.size() < 46) return out;
  out.resize((bytes.size() - 46) / 2);
  std::memcpy(out.data(), bytes.data() + 46, out.size() * 2);
  return out;
}

// Frequency of a single steady tone from its zero crossings.
double ToneHz(const std::vector<std::int16_t>& s) {
  int crossings = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return s.empty() ? 0 : crossings / 2.0 / (static_cast<double>(s.size()) / 8000.0);
}

// The digits spandsp's DTMF receiver hears in the samples.
std::string Dtmf(const std::vector<std::int16_t>& s) {
  dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
  dtmf_rx(rx, s.data(), static_cast<int>(s.size()));
  char digits[64] = {};
  dtmf_rx_get(rx, digits, sizeof digits - 1);
  dtmf_rx_free(rx);
  return digits;
}

// The last capture.log line of a kind ("tone", "dial", ...).
std::string LastLine(const std::filesystem::path& log, const std::string& kind) {
  std::ifstream in(log);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find(" " + kind + " ") != std::string::npos) last = line;
  return last;
}

}  // namespace

TEST_F(SimTest, ARecordWithToneModeBeepsBeforeItRecords) {
  int dev = dx_open("dxxxB1C2", 0);
  auto path = dir_ / "rec.vox";
  for (bool beep : {true, false}) {
    SCOPED_TRACE(beep ? "beep" : "no beep");
    const std::string before = FarEnd("STATUS 2");
    const int captures = std::stoi(StatusField(before, "captures"));
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    DX_IOTT iott{};
    iott.io_type = IO_DEV | IO_EOT;
    iott.io_fhandle = fd;
    iott.io_length = -1;
    std::vector<DV_TPT> tpt{Term(DX_MAXTIME, 10, TF_MAXTIME)};
    const long long start = qrvlx_farend_now_ms();
    ASSERT_EQ(dx_rec(dev, &iott, Table(tpt), static_cast<unsigned short>(MD_PCM | RM_SR8 | EV_ASYNC | (beep ? RM_TONE : 0))), 0);
    SeenEvent done = WaitEvent(dev, TDX_RECORD);
    close(fd);
    EXPECT_EQ(done.termmsk, TM_MAXTIME);
    // One second recorded either way; with the beep it starts a beep later.
    EXPECT_EQ(std::filesystem::file_size(path), 8000u);
    const long long took = done.at_ms - start;
    EXPECT_GE(took, 1000 + (beep ? QRVLX_FAREND_BEEP_MS : 0));
    EXPECT_LT(took, 1000 + kDeliverySlackMs + (beep ? QRVLX_FAREND_BEEP_MS : 0));
    const std::string after = FarEnd("STATUS 2");
    ASSERT_EQ(std::stoi(StatusField(after, "captures")), captures + (beep ? 1 : 0));
    if (!beep) continue;
    char name[32];
    std::snprintf(name, sizeof name, "%04d-beep.wav", captures + 1);
    const auto samples = Samples(std::filesystem::path(StatusField(after, "dir")) / name);
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(QRVLX_FAREND_BEEP_MS * 8));
    EXPECT_NEAR(ToneHz(samples), QRVLX_FAREND_BEEP_HZ, 10);
  }
  dx_close(dev);
}

TEST_F(SimTest, PlayedTonesAndDialledDigitsAreAudioTheCallerHears) {
  int dev = dx_open("dxxxB1C2", 0);
  const std::string dir = StatusField(FarEnd("STATUS 2"), "dir");
  TN_GEN tone;
  ASSERT_EQ(dx_bldtngen(&tone, 440, 0, -10, 0, 50), 0);  // 440 Hz for half a second
  ASSERT_EQ(dx_playtone(dev, &tone, nullptr, EV_SYNC), 0);
  std::istringstream words(LastLine(std::filesystem::path(dir) / "capture.log", "tone"));
  std::string ms, kind, f1, f2, length, file;
  words >> ms >> kind >> f1 >> f2 >> length >> file;
  EXPECT_EQ(kind + " " + f1 + " " + f2 + " " + length, "tone 440 0 500");
  auto samples = Samples(std::filesystem::path(dir) / file);
  EXPECT_EQ(samples.size(), 4000u);
  EXPECT_NEAR(ToneHz(samples), 440, 5);

  FarEnd("OUTCOME 2 connected");
  ASSERT_EQ(dx_sethook(dev, DX_OFFHOOK, EV_SYNC), 0);
  ASSERT_EQ(dx_dial(dev, "5551234#", nullptr, EV_SYNC), 0);
  words = std::istringstream(LastLine(std::filesystem::path(dir) / "capture.log", "dial"));
  words >> ms >> kind >> f1 >> file;
  EXPECT_EQ(kind + " " + f1, "dial 5551234#");
  samples = Samples(std::filesystem::path(dir) / file);
  EXPECT_EQ(samples.size(), 8u * 800u);  // 100 ms a digit
  EXPECT_EQ(Dtmf(samples), "5551234#");
  dx_close(dev);
}
