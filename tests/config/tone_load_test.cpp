// Loading the tone list onto a simulated voice channel: the runtime calls made (seen
// in the binding's trace), the templates working against tones the far end sends,
// and the error texts of runtime failures.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/binding/dialapi.h"
#include "common/binding/runtime_files.h"
#include "common/readprof.h"
#include "config/tone_list.h"
#include "config/tone_load.h"
#include "tests/support/test_main.h"

namespace config {
namespace {

std::mutex g_mutex;
std::condition_variable g_cv;
std::vector<std::string> g_trace;
std::vector<std::pair<long, long>> g_tone_events;  // device, tone id

void CaptureTrace(const char* text) {
  std::lock_guard lock(g_mutex);
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  g_trace.push_back(line);
}
bool NoPrefix(bool) { return false; }

long OnEvent(unsigned long) {
  if (sr_getevttype(0) != TDX_CST) return 0;
  const auto* cst = static_cast<const DX_CST*>(sr_getevtdatap(0));
  if (cst == nullptr || cst->cst_event != DE_TONEON) return 0;
  std::lock_guard lock(g_mutex);
  g_tone_events.emplace_back(sr_getevtdev(0), cst->cst_data);
  g_cv.notify_all();
  return 0;
}

// The far end of the simulated lines, reached in the runtime library itself.
std::string FarEnd(const std::string& command) {
  void* lib = dlopen(DialAPIRuntimePath("LIBDXXMT.DLL").c_str(), RTLD_NOW);
  if (lib == nullptr) return "ERR no runtime";
  auto fn = reinterpret_cast<int (*)(const char*, char*, size_t)>(dlsym(lib, "qrvlx_farend_command"));
  char reply[256] = "ERR no far end";
  if (fn) fn(command.c_str(), reply, sizeof reply);
  dlclose(lib);
  return reply;
}

class ToneLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    int boards = 0;
    ASSERT_EQ(sr_getboardcnt("Voice", &boards), 0);  // binds the runtime
    DialAPISetSinks(CaptureTrace, nullptr, NoPrefix);
    DialAPISetTraceFlags(kDialTraceResults);
    ASSERT_EQ(FarEnd("SCALE 1000").substr(0, 2), "OK");
    dev_ = dx_open("dxxxB1C1", 0);
    ASSERT_GE(dev_, 0);
    std::lock_guard lock(g_mutex);
    g_trace.clear();
    g_tone_events.clear();
  }
  void TearDown() override {
    DialAPISetTraceFlags(0);
    if (dev_ >= 0) dx_close(dev_);
  }

  // The traced calls of the tone functions, with the channel shown as "ch".
  std::vector<std::string> ToneCalls() {
    std::lock_guard lock(g_mutex);
    const std::string name = std::to_string(dev_) + "[dxxxB1C1]";
    std::vector<std::string> calls;
    for (std::string line : g_trace) {
      if (line.rfind("@D dx_", 0) != 0 && line.rfind("@X dx_", 0) != 0) continue;
      for (std::size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, name.size(), "ch");
      calls.push_back(line.substr(3));
    }
    return calls;
  }

  bool WaitToneEvent(long id) {
    std::unique_lock lock(g_mutex);
    return g_cv.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& [dev, tone] : g_tone_events) {
        if (dev == dev_ && tone == id) return true;
      }
      return false;
    });
  }

  testing_support::TempRoot root_;
  int dev_ = -1;
  std::vector<std::pair<int, std::string>> errors_;
  ToneErrorReporter report_ = [this](int code, const std::string& text) {
    errors_.emplace_back(code, text);
  };
};

TEST_F(ToneLoad, EveryToneReachesTheChannel) {
  ToneList list;
  const char* entries[][2] = {
      {"Busy", "f=480+30, f=620+30, on=500, off=500, repeat=2"},
      {"Dialtone", "f=350, on=300"},
      {"FaxModem", "f=2100"},
      {"Disconnect1", "f=425"},
      {"Disconnect2", "f=480, f=620, on=250, off=250, repeat=2"},
      {"DigitZ", "f=1000"},
      {"DigitY", "f=1300, on=250"},
      {"Disconnect3", "f=440, f=480, on=100"},
  };
  for (const auto& e : entries) ASSERT_FALSE(list.AddEntry(e[0], e[1])) << e[0];

  DX_CAP cap;
  std::memset(&cap, 0xff, sizeof cap);
  ASSERT_EQ(sr_enbhdlr(dev_, EV_ANYEVT, OnEvent), 0);
  EXPECT_EQ(LoadTones(list, dev_, 1, &cap, report_), 0);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(cap.ca_intflg, 8);
  EXPECT_EQ(cap.ca_nbrdna, 0);

  // From the head of the list, that is in the reverse order of the entries. Times
  // are in 10 ms units; a continuous tone's minimum duration is halved, rounded up,
  // with the negative as its deviation.
  const std::vector<std::string> expected = {
      "dx_deltones(ch)=0",
      "dx_blddtcad(193, 440, 50, 480, 50, 5, 4294967291, 0, 0, 0)=0",
      "dx_addtone(ch, 0, 0)=0",
      "dx_enbtone(ch, 193, 0x1)=0",
      "dx_bldstcad(2, 1300, 50, 13, 4294967283, 0, 0, 0)=0",
      "dx_addtone(ch, 89, 5)=0",
      "dx_enbtone(ch, 2, 0x1)=0",
      "dx_bldst(1, 1000, 50, 1)=0",
      "dx_addtone(ch, 90, 5)=0",
      "dx_enbtone(ch, 1, 0x1)=0",
      "dx_blddtcad(192, 480, 50, 620, 50, 25, 6, 25, 6, 2)=0",
      "dx_addtone(ch, 0, 0)=0",
      "dx_enbtone(ch, 192, 0x1)=0",
      "dx_bldst(191, 425, 50, 1)=0",
      "dx_addtone(ch, 0, 0)=0",
      "dx_enbtone(ch, 191, 0x1)=0",
      "dx_chgfreq(258, 2100, 50, 0, 0)=0",
      "dx_chgfreq(250, 350, 50, 0, 0)=0",
      "dx_chgdur(250, 15, -15, 0, 0)=0",
      "dx_chgrepcnt(250, 0)=0",
      "dx_chgfreq(253, 480, 30, 620, 30)=0",
      "dx_chgdur(253, 50, 12, 50, 12)=0",
      "dx_chgrepcnt(253, 2)=0",
      "dx_initcallp(ch)=0",
  };
  EXPECT_EQ(ToneCalls(), expected);

  // The templates work: the caller's 425 Hz tone is Disconnect1, and the dual
  // cadence of Disconnect2 is recognised.
  ASSERT_EQ(FarEnd("TONE 1 f1=425 on=1000").substr(0, 2), "OK");
  EXPECT_TRUE(WaitToneEvent(191));
  ASSERT_EQ(FarEnd("TONE 1 f1=480 f2=620 on=250 off=250 count=3").substr(0, 2), "OK");
  EXPECT_TRUE(WaitToneEvent(192));
  sr_dishdlr(dev_, EV_ANYEVT, OnEvent);

  // Loading again replaces the templates rather than failing on them.
  errors_.clear();
  EXPECT_EQ(LoadTones(list, dev_, 1, nullptr, report_), 0);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ToneLoad, RuntimeFailuresAreReportedPerTone) {
  ToneList list;
  Tone bad_template;  // a disconnect tone the runtime refuses to build
  bad_template.Use = TONEUSE_DISCONNECT;
  bad_template.Id = 195;
  bad_template.Type = TONE_SINGLE_CONTINUOUS;
  bad_template.F1Tol = 50;
  list.PushFront(bad_template);
  Tone bad_cpa;  // a call-progress tone the runtime refuses to change
  bad_cpa.Use = TONEUSE_CALLPROGRESS;
  bad_cpa.Id = 250;
  bad_cpa.Type = TONE_SINGLE_CONTINUOUS;
  list.PushFront(bad_cpa);
  Tone unknown_cpa = bad_cpa;
  unknown_cpa.Id = 257;
  list.PushFront(unknown_cpa);

  EXPECT_EQ(LoadTones(list, dev_, 3, nullptr, report_), 5);
  const std::string ch = std::to_string(dev_);
  // The runtime refuses to add a template it could not build.
  const std::string why = "Error " + std::to_string(EDX_TONEID) + " 'Bad tone template ID'";
  const std::vector<std::pair<int, std::string>> expected = {
      {30049, "Internal error 1 -- InitPCPATone id=257"},
      {30049, "[Line 3] Error in setting the frequency for Tone 'Dialtone' (id=250). Error = -1"},
      {30051, "[Line 3] dx_bldst(195, 0, 50, TN_LEADING)=-1"},
      {30055, "[Line 3] dx_addtone(" + ch + ") failed. " + why},
      {30055, "[Line 3] dx_enbtone(" + ch + ", 195, DM_TONEON) failed. " + why},
  };
  EXPECT_EQ(errors_, expected);
  EXPECT_EQ(ToneCalls().back(), "dx_initcallp(ch)=0");

  // A tone of no known type stops the loading before call analysis.
  Tone odd;
  odd.Use = TONEUSE_DIGIT;
  odd.Id = 7;
  odd.Type = 9;
  list.PushFront(odd);
  errors_.clear();
  {
    std::lock_guard lock(g_mutex);
    g_trace.clear();
  }
  EXPECT_EQ(LoadTones(list, dev_, 3, nullptr, report_), 1);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], (std::pair<int, std::string>{30049, "Internal error -- Tone->Type=9"}));
  EXPECT_EQ(ToneCalls(), std::vector<std::string>{"dx_deltones(ch)=0"});

  // A channel that cannot drop its tones gets nothing more.
  const int closed = dev_;
  ASSERT_EQ(dx_close(dev_), 0);
  dev_ = -1;
  errors_.clear();
  EXPECT_EQ(LoadTones(list, closed, 3, nullptr, report_), 1);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].first, 30050);
  EXPECT_EQ(errors_[0].second.rfind("[Line 3] dl_deltones(" + std::to_string(closed) + ") failed. Error ", 0), 0u)
      << errors_[0].second;
}

}  // namespace
}  // namespace config
