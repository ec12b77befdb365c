// The runtime binding layer, each case in a process of its own (a family binds once
// per process): no runtime, a runtime lacking a function, the trace groups, concurrent
// first calls, and the version conflict.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/binding/dialapi.h"
#include "common/binding/runtime_files.h"
#include "platform/kernel/last_error.h"
#include "tests/support/test_main.h"

namespace {

// mu guards both vectors, because the sinks run on whichever thread makes a traced call, including
// the eight threads of concurrent_bind and the event handler.
std::mutex mu;
std::vector<std::string> main_lines, secondary_lines;

void MainSink(const char* text) {
  std::lock_guard lock(mu);
  main_lines.emplace_back(text);
}
void SecondarySink(const char* text) {
  std::lock_guard lock(mu);
  secondary_lines.emplace_back(text);
}
// Given to DialAPISetSinks as its third callback; it answers true for either argument.
bool NoPrefix(bool) { return true; }

// Routes both output streams into the vectors; each child calls it before its first wrapper so no
// line is missed.
void Capture() { DialAPISetSinks(MainSink, SecondarySink, NoPrefix); }

void Clear() {
  std::lock_guard lock(mu);
  main_lines.clear();
  secondary_lines.clear();
}

// Each child returns this count as its exit status, which its TEST expects to be 0.
int failures = 0;

// On failure, every captured line is printed to stderr under mu, so callers must not hold mu when
// calling this.
void Check(bool ok, const std::string& what) {
  if (!ok) {
    ++failures;
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    std::lock_guard lock(mu);
    for (auto& l : main_lines) std::fprintf(stderr, "  main: %s", l.c_str());
    for (auto& l : secondary_lines) std::fprintf(stderr, "  secondary: %s", l.c_str());
  }
}

// Exactly one main line, which starts with `prefix` and contains `part`.
void OneLine(const std::string& prefix, const std::string& part, const std::string& what) {
  // mu is released around Check because Check locks it again on failure and std::mutex is not
  // recursive; it is retaken afterwards so the lock_guard releases a held mutex on return.
  std::lock_guard lock(mu);
  bool ok = main_lines.size() == 1 && main_lines[0].rfind(prefix, 0) == 0 &&
            main_lines[0].find(part) != std::string::npos;
  mu.unlock();
  Check(ok, what + ": one line \"" + prefix + "..." + part + "\"");
  mu.lock();
}

// Counts the lines that contain part anywhere; it takes mu itself, so callers must not hold it.
std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  std::lock_guard lock(mu);
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

}  // namespace

QRVLX_CHILD(no_runtime) {
  // args[0] is an empty temporary directory, so no runtime library is found and no family can
  // bind.
  setenv("QRVLX_RUNTIME_DIR", args.at(0).c_str(), 1);
  Capture();
  DX_IOTT iott{};
  DV_TPT tpt{};
  DV_DIGIT digits;
  int count = 0;
  struct Case {
    const char* name;
    bool failed;
  };
  // Each wrapper runs in this order while the vector is built, and the entry records whether it
  // returned its failure value: nullptr for ATDV_NAMEP and sr_getevtdatap, -1 for the other
  // eleven.
  std::vector<Case> cases = {
      {"dx_open", dx_open("dxxxB1C1", 0) == -1},
      {"dx_play", dx_play(3, &iott, &tpt, EV_ASYNC) == -1},
      {"dx_getdig", dx_getdig(3, &tpt, &digits, EV_SYNC) == -1},
      {"ATDX_TERMMSK", ATDX_TERMMSK(3) == -1},
      {"sr_enbhdlr", sr_enbhdlr(EV_ANYDEV, static_cast<unsigned long>(EV_ANYEVT), nullptr) == -1},
      {"sr_getboardcnt", sr_getboardcnt("Voice", &count) == -1},
      {"ATDV_NAMEP", ATDV_NAMEP(3) == nullptr},
      {"sr_getevtdatap", sr_getevtdatap(0) == nullptr},
      {"dt_open", dt_open("dtiB1T1", 0) == -1},
      {"ATDT_TSSGBIT", ATDT_TSSGBIT(3) == -1},
      {"ATFX_CHTYPE", ATFX_CHTYPE(3) == -1},
      {"gc_ResultMsg", gc_ResultMsg(0, 0, nullptr) == -1},
      {"dx_fileopen", dx_fileopen("/nonexistent", 0, 0) == -1},
  };
  // Read only after all thirteen calls, so the last failing wrapper must leave 120 behind.
  Check(platform::GetLastError() == 120, "last error 120");
  // Every call failed and wrote its own "@X" line.
  for (const Case& c : cases) {
    Check(c.failed, std::string(c.name) + " returned its failure value");
    // Matching "@X name(" counts only the wrapper's own line, not other lines that merely mention
    // the name.
    Check(Count(main_lines, std::string("@X ") + c.name + "(") == 1,
          std::string(c.name) + ": one @X line");
  }
  // Thirteen wrappers must give exactly thirteen lines, all carrying this text.
  Check(Count(main_lines, ": Dialogic DLL containing this function not found") == cases.size(), "all lines say so");
  Check(main_lines.size() == cases.size(), "nothing else is logged with the trace byte 0");
  // With the trace byte set, a family that never bound says where it looked.
  return failures;
}

QRVLX_CHILD(missing_function) {
  setenv("QRVLX_RUNTIME_DIR", FAKE_RUNTIME_DIR, 1);
  Capture();
  // The fake voice library exports only dx_open, which returns 7, so the family binds and only
  // dx_close is missing.
  Check(dx_open("dxxxB1C1", 0) == 7, "dx_open reaches the library");
  Check(main_lines.empty(), "a success is not logged with the trace byte 0");
  Clear();
  Check(dx_close(7) == -1, "dx_close fails");
  // The device name appears in brackets after 7, so only the text before and after it is fixed.
  OneLine("@X dx_close(7[", "]) : This function was not found in the Dialogic DLL", "missing function");
  Check(platform::GetLastError() == 120, "last error 120");
  return failures;
}

QRVLX_CHILD(global_call_failure) {
  setenv("QRVLX_RUNTIME_DIR", FAKE_RUNTIME_DIR, 1);
  Capture();
  int net = 0;
  // The fake library fails every gc_GetNetworkH; the expected line joins the values gc_ErrorValue
  // reports (library 4, 0x12, 0x345) with the text gc_ResultMsg gives for library 4 and 0x345.
  Check(gc_GetNetworkH(5, &net) == -1, "gc_GetNetworkH fails");
  OneLine("@X gc_GetNetworkH(5, 0x", "[0])=-1, lib 4 gen_error 0x12 loc_error 0x345, Fake line failure\n",
          "the Global Call error");
  return failures;
}

QRVLX_CHILD(isdn_failures) {
  setenv("QRVLX_RUNTIME_DIR", FAKE_RUNTIME_DIR, 1);
  Capture();
  Check(cc_Close(3) == -1, "cc_Close fails");
  // A request on line device 3 takes cause 44 and its text straight from that device.
  OneLine("@X cc_Close(3[", "])=-1, cc_CauseValue(3)=44, Fake cause text\n", "a request on a line device");
  Clear();
  Check(cc_DropCall(0x10, 16, EV_ASYNC) == -1, "cc_DropCall fails");
  // For a call, the line shows the cause of line device 3, the device the fake cc_CRN2LineDev
  // returns for 0x10.
  OneLine("@X cc_DropCall(0x10, 16, EV_ASYNC)=-1, cc_CauseValue(3)=44, Fake cause text\n", "", "a request on a call");
  Clear();
  cc_DropCall(0x99, 16, EV_ASYNC);
  // cc_CRN2LineDev fails for 0x99, shown in decimal as 153, so the line reports that failure
  // instead of a cause.
  OneLine("@X cc_DropCall(0x99, 16, EV_ASYNC)=-1 cc_CRN2LineDev(153)=-1\n", "", "a call without a line device");
  return failures;
}

QRVLX_CHILD(trace_groups) {
  setenv("QRVLX_TIME_SCALE", "50", 1);
  Capture();
  // The return value is read as the byte in force before the call, here the initial 0.
  Check(DialAPISetTraceFlags(0) == 0, "the trace byte starts at 0");
  int dev = dx_open("dxxxB1C1", 0);
  Check(dev > 0, "dx_open");
  Check(main_lines.empty() && secondary_lines.empty(), "flags 0: nothing");

  // Plain group with results on; quiet calls stay out of the log.
  DialAPISetTraceFlags(kDialTraceResults);
  Clear();
  int dev2 = dx_open("dxxxB1C2", 0);
  OneLine("@D dx_open(0x", "[\"dxxxB1C2\"], 0)=" + std::to_string(dev2), "plain result");
  Clear();
  ATDV_LASTERR(dev);
  Check(main_lines.empty() && secondary_lines.empty(), "quiet without 0x08");
  DialAPISetTraceBits(kDialTraceQuiet);
  ATDV_LASTERR(dev);
  Check(main_lines.empty() && Count(secondary_lines, "@D ATDV_LASTERR(" + std::to_string(dev) + "[dxxxB1C1])=0") == 1,
        "quiet with 0x08 goes to the secondary sink");

  // A device operation that fails is logged whatever the byte, with the device's error.
  DialAPISetTraceFlags(0);
  Clear();
  // Device 999 was never opened, so its bracket reads "Invalid Device" and the line adds that
  // device's ATDV_LASTERR, even with the byte at 0.
  Check(dx_play(999, nullptr, nullptr, EV_ASYNC) == -1, "dx_play on a bad device");
  OneLine("@X dx_play(999[Invalid Device], NULL, NULL, EV_ASYNC)=-1", " ATDV_LASTERR(999)=7 Invalid device descriptor",
          "device failure");

  // Entry lines.
  DialAPISetTraceFlags(kDialTraceEntry);
  Clear();
  dx_clrdigbuf(dev);
  OneLine("@O dx_clrdigbuf(" + std::to_string(dev) + "[dxxxB1C1]) ON ENTRY", "", "entry line");

  // Structure dumps.
  DialAPISetTraceFlags(kDialTraceDumps);
  Clear();
  TN_GEN tone;
  dx_bldtngen(&tone, 440, 0, -10, 0, 100);
  Check(Count(main_lines, "@S TN_GEN = 0x") == 1 && Count(main_lines, "@S   tg_dflag = TN_SINGLE") == 1 &&
            Count(main_lines, "@S   tg_freq1 = 440 Hz") == 1,
        "TN_GEN dump");
  Clear();
  std::vector<DV_TPT> tpt(2);
  // Two termination entries, the last marked IO_EOT; exactly one dump line is expected for each.
  tpt[0] = DV_TPT{IO_CONT, DX_MAXDTMF, 4, TF_MAXDTMF, 0, 0, nullptr};
  tpt[1] = DV_TPT{IO_EOT, DX_MAXTIME, 1, TF_MAXTIME, 0, 0, nullptr};
  DV_DIGIT digits;
  dx_getdig(dev, tpt.data(), &digits, EV_SYNC);
  Check(Count(main_lines, "@S DV_TPT[0] IO_CONT DX_MAXDTMF length=4 flags=TF_LEVEL|TF_USE") == 1 &&
            Count(main_lines, "@S DV_TPT[1] IO_EOT DX_MAXTIME length=1") == 1,
        "DV_TPT dump");
  Clear();
  // Address 8 cannot be read, so the dump gives the pointer and "BadPtr" instead of fields;
  // dx_stopch then stops the asynchronous dial before the next case.
  dx_dial(dev, "1", reinterpret_cast<DX_CAP*>(8), EV_ASYNC);
  Check(Count(main_lines, "@S DX_CAP = 0x8 : BadPtr") == 1,
        "unreadable structure");
  dx_stopch(dev, EV_SYNC);
  Clear();
  cc_SetParm(999, 0x403, CC_PARM{-2});
  // The integer is dumped both in decimal and as its 32-bit hexadecimal form, -2 and 0xfffffffe.
  Check(Count(main_lines, "@S CC_PARM = 0x") == 1 && Count(main_lines, "@S   intvalue = -2 (0xfffffffe)") == 1,
        "CC_PARM dump");

  // Event descriptions, written when a handler fetches the event type.
  static std::atomic<int> seen{0};
  sr_enbhdlr(dev, TDX_WINK, [](unsigned long) -> long {
    sr_getevttype(0);
    seen = 1;
    return 0;
  });
  DialAPISetTraceFlags(kDialTraceEvents);
  Clear();
  dx_wink(dev, EV_ASYNC);
  // Polls every 5 ms for up to 2000 rounds, about 10 seconds, until the handler has run.
  for (int i = 0; i < 2000 && seen == 0; ++i) usleep(5000);
  Check(Count(main_lines, "@D Dev " + std::to_string(dev) + " dxxxB1C1 Evt 0x88 Data 0x0 Wink completed \n") == 1,
        "event description");

  // A function the runtime lacks fails alone.
  DialAPISetTraceFlags(0);
  Clear();
  Check(gc_ResultMsg(0, 0, nullptr) == -1, "gc_ResultMsg");
  OneLine("@X gc_ResultMsg(", " : This function was not found in the Dialogic DLL", "function missing from the runtime");
  // The call text shows the arguments as the call got them, not as they are after it.
  DialAPISetTraceFlags(kDialTraceResults);
  Clear();
  Check(dx_close(dev2) == 0, "other functions still work");
  // dev2 is closed by this very call, yet its line still shows dxxxB1C2, so the name is read
  // before the call runs.
  OneLine("@D dx_close(" + std::to_string(dev2) + "[dxxxB1C2])=0", "", "a closed device keeps its name");
  return failures;
}

QRVLX_CHILD(concurrent_bind) {
  Capture();
  DialAPISetTraceFlags(kDialTraceResults);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  // All eight threads wait on go so their first calls start together: even threads bind event
  // management through sr_getboardcnt, odd threads bind voice through dx_open, and each family
  // must report "found" once.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (!go) std::this_thread::yield();
      int count = 0;
      bool good = i % 2 == 0 ? sr_getboardcnt("Voice", &count) == 0 && count == 1 : dx_open("dxxxB1C1", 0) > 0;
      if (good) ++ok;
    });
  }
  while (ready < 8) std::this_thread::yield();
  go = true;
  for (auto& t : threads) t.join();
  Check(ok == 8, "every first call succeeded");
  Check(Count(main_lines, "libsrlmt.so found.") == 1, "event management bound once");
  Check(Count(main_lines, "libdxxmt.so found.") == 1, "voice bound once");
  return failures;
}

// Started by hand, without QRVLX_RUNTIME_DIR: the runtime lies in the libraries' private folder.
QRVLX_CHILD(default_runtime_dir) {
  // With the variable removed, the layer must fall back to the folder the libraries were built
  // into.
  unsetenv("QRVLX_RUNTIME_DIR");
  Capture();
  std::error_code ec;
  Check(std::filesystem::equivalent(DialAPIRuntimeDirectory(), BUILT_RUNTIME_DIR, ec), "the private folder of the libraries");
  int count = 0;
  Check(sr_getboardcnt("Voice", &count) == 0 && count > 0, "the simulated runtime answers");
  return failures;
}

QRVLX_CHILD(version_conflict) {
  // args[0] holds libdxxx.so and libgc.so, both links to the simulated runtime.
  setenv("QRVLX_RUNTIME_DIR", args.at(0).c_str(), 1);
  Capture();
  int count = 0;
  dx_open("dxxxB1C1", 0);  // the 4.1 voice library
  Check(DialAPIOldVersion(), "old version noticed");
  int net = 0;
  // Binding Global Call by its newer name after voice bound through the older one must produce one
  // conflict line.
  gc_GetNetworkH(1, &net);  // Global Call has only the new name
  Check(Count(main_lines, "DIALOGIC VERSION CONFLICT: 4.1 and newer version found.\n") == 1, "conflict line");
  (void)count;
  return failures;
}

namespace {

// The simulated runtime in the default folder; the version test links to it under two other names.
std::filesystem::path RuntimeLib() {
  return DialAPIRuntimeDirectory() / "libqrvlx_dialogic.so";
}

}  // namespace

TEST(DialApiBinding, WithNoRuntimeEveryWrapperFailsWithOneLine) {
  // The empty directory must outlive the child, so it stays in scope until WaitChild returns.
  testing_support::TempDir empty;
  // The child's exit status is its failure count, so 0 means every Check passed.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("no_runtime", {empty.path().string()})), 0);
}

TEST(DialApiBinding, ALibraryLackingAFunctionFailsOnlyThatFunction) {
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("missing_function")), 0);
}

TEST(DialApiBinding, AFailedIsdnRequestIsLoggedWithTheCauseOfItsLineDevice) {
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("isdn_failures")), 0);
}

TEST(DialApiBinding, AFailedGlobalCallFunctionIsLoggedWithTheLibrarysError) {
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("global_call_failure")), 0);
}

TEST(DialApiBinding, TraceBitsProduceTheLinesOfEachGroup) {
  // Stops early when the simulated runtime was not built, since every traced call in the child
  // depends on it.
  ASSERT_TRUE(std::filesystem::exists(RuntimeLib()));
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("trace_groups")), 0);
}

TEST(DialApiBinding, WithoutTheVariableTheRuntimeIsFoundBesideTheLibraries) {
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("default_runtime_dir")), 0);
}

TEST(DialApiBinding, ConcurrentFirstCallsBindOnce) {
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("concurrent_bind")), 0);
}

TEST(DialApiBinding, OldAndNewVersionsTogetherAreReported) {
  testing_support::TempDir dir;
  std::filesystem::create_symlink(RuntimeLib(), dir.path() / "libdxxx.so");
  std::filesystem::create_symlink(RuntimeLib(), dir.path() / "libgc.so");
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("version_conflict", {dir.path().string()})), 0);
}
