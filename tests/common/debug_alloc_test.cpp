// The debug allocator: its size limit, its dump, and every fault it reports, with the
// error box's text and the dump of the damaged list.
#include "common/debug_alloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "platform/ui/prompter.h"

namespace {

// Collects every debug output string; SetUp clears it, and tests clear it again right before the
// output they check.
std::vector<std::string> g_debug_output;

void CaptureDebugOutput(const char* text) { g_debug_output.emplace_back(text); }

// Lowercase hexadecimal with no prefix or padding, the form the allocator prints in its boxes and
// dumps.
std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

// The header lies directly before the user pointer, so stepping back one header reaches it; user
// steps forward one header to go the other way.
DebugBlockHeader* HeaderOf(void* p) { return static_cast<DebugBlockHeader*>(p) - 1; }

struct Box {
  std::string caption;
  std::string text;
  bool operator==(const Box&) const = default;
};

void PrintTo(const Box& box, std::ostream* out) { *out << box.caption << " / " << box.text; }

class DebugAllocator : public testing::Test {
 protected:
  void SetUp() override {
    // The module name begins each box caption, as "name: Error N"; TearDown puts back the name
    // other tests expect.
    ErrorBoxSetModule("Verbisk/SAPI");
    previous_sink_ = SetDebugOutputSink(&CaptureDebugOutput);
    g_debug_output.clear();
  }
  void TearDown() override {
    SetDebugOutputSink(previous_sink_);
    ErrorBoxSetModule("QRVLX.OCX");
  }

  // Each dialog the scripted prompter showed, as caption and text, in the order shown.
  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (const auto& dialog : prompter_->Shown()) boxes.push_back({dialog.title, dialog.Text()});
    return boxes;
  }
  // True when a dump with this title was written, whatever its rows.
  bool DumpedAs(const std::string& title) const {
    for (const auto& line : g_debug_output)
      if (line == "DmpMem(" + title + ")\n") return true;
    return false;
  }

  std::shared_ptr<platform::ui::ScriptedPrompter> prompter_ = std::make_shared<platform::ui::ScriptedPrompter>();
  // Declared after prompter_ so that it is built from an initialized pointer; it installs the
  // scripted prompter for the test's lifetime.
  platform::ui::ScopedPrompter scope_{prompter_};
  DebugOutputSink previous_sink_ = nullptr;
};

TEST_F(DebugAllocator, RequestsBelowTheLimitAreServedAndDumped) {
  // The dump below shows this block as 65511 bytes, so the limit is 65512 and a request of exactly
  // the limit returns nullptr.
  void* largest = DebugMalloc(kDebugMallocLimit - 1, "voice/settings.cpp", 41);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(DebugMalloc(kDebugMallocLimit, "voice/settings.cpp", 42), nullptr);
  void* text = DebugMalloc(5, "rd.cpp", 7);
  ASSERT_NE(text, nullptr);
  // The literal is split so \x01 does not absorb "cd" as hex digits; the dump prints that byte as
  // ^01 within the text.
  std::memcpy(text, "ab\x01" "cd", 5);
  // Zeroes only the 16 bytes the dump shows, printed as 32 hexadecimal digits.
  std::memset(largest, 0, 16);

  g_debug_output.clear();
  DmpMem("two");
  ASSERT_EQ(g_debug_output.size(), 5u);
  EXPECT_EQ(g_debug_output[0], "DmpMem(two)\n");
  EXPECT_EQ(g_debug_output[1], " Pointer  Block    Fwd      Bwd      Bytes LineNr   FileName     Data\n");
  // The newest block first; mostly printable data as text, the rest in hexadecimal.
  char expected[256];
  // Newest first: text's forward link is largest's header and its backward link is 0, while
  // largest has the reverse; the file column keeps only the part after the last slash.
  std::snprintf(expected, sizeof expected, "%-8s  %-8s %-8s %-8s %5u %6u   %12s %s\n", Hex(text).c_str(),
                Hex(HeaderOf(text)).c_str(), Hex(HeaderOf(largest)).c_str(), "0", 5u, 7u, "rd.cpp",
                "ab^01cd");
  EXPECT_EQ(g_debug_output[2], expected);
  std::snprintf(expected, sizeof expected, "%-8s  %-8s %-8s %-8s %5u %6u   %12s %s\n", Hex(largest).c_str(),
                Hex(HeaderOf(largest)).c_str(), "0", Hex(HeaderOf(text)).c_str(), 65511u, 41u, "settings.cpp",
                "00000000000000000000000000000000");
  EXPECT_EQ(g_debug_output[3], expected);
  // 65516 is 65511 plus 5.
  EXPECT_EQ(g_debug_output[4], "2 blocks, 65516 bytes, 2 mallocs, 0 frees\n");

  DebugFree(text, "x.cpp", 1);
  DebugFree(largest, "x.cpp", 2);
  EXPECT_EQ(ChkMem(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DebugAllocator, APointerThatIsNoLiveBlockIsRefusedUnread) {
  void* block = DebugMalloc(8, "a.cpp", 1);
  DebugFree(block, "a.cpp", 2);
  // Read in front of, these would be a use after free and a stack underflow.
  char on_stack[4] = {};
  // Neither the freed block nor the stack array is in the list, so both are refused with 30030
  // without their headers being read; null gets the same box, printed as 0.
  DebugFree(block, "a.cpp", 3);
  DebugFree(on_stack, "b.cpp", 4);
  DebugFree(nullptr, "c.cpp", 5);
  EXPECT_EQ(Boxes(), (std::vector<Box>{
                         {"Verbisk/SAPI: Error 30030", "free(" + Hex(block) + ", a.cpp, 3): Bad pointer"},
                         {"Verbisk/SAPI: Error 30030", "free(" + Hex(on_stack) + ", b.cpp, 4): Bad pointer"},
                         {"Verbisk/SAPI: Error 30030", "free(0, c.cpp, 5): Bad pointer"},
                     }));
  EXPECT_EQ(ChkMem(), 0);
}

TEST_F(DebugAllocator, ThreadsAllocatingAndFreeingAtOnceLeaveASoundList) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      std::vector<void*> held;
      for (int i = 0; i < 200; ++i) {
        // Sizes cycle from 1 to 50, and every third round frees the oldest held block, so the four
        // threads interleave allocations and frees on the shared list.
        held.push_back(DebugMalloc(static_cast<std::size_t>(1 + i % 50), "thread.cpp", static_cast<unsigned>(t)));
        if (i % 3 == 2) {
          DebugFree(held.front(), "thread.cpp", 1);
          held.erase(held.begin());
        }
      }
      for (void* p : held) DebugFree(p, "thread.cpp", 2);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ChkMem(), 0);
  EXPECT_TRUE(Boxes().empty());
}

// Three blocks, newest first: c -> b -> a. Each case damages the list as a stray
// write would, runs `act` and repairs the damage so that the blocks can be freed.
TEST_F(DebugAllocator, DamagedListsAreReportedWithTheirErrorAndADump) {
  struct Blocks {
    DebugBlockHeader* a;
    DebugBlockHeader* b;
    DebugBlockHeader* c;
  };
  struct Case {
    const char* name;
    std::function<void(Blocks&)> damage;
    int checked;  // act: check the heap, expecting this error; 0: free b instead
    std::function<std::vector<Box>(const Blocks&)> boxes;
  };
  auto box = [](int number, const std::string& text) {
    return Box{"Verbisk/SAPI: Error " + std::to_string(number), text};
  };
  // User pointer of a header, as it appears in a free box.
  auto user = [](const DebugBlockHeader* h) { return Hex(h + 1); };
  const std::vector<Case> cases = {
      {"a block loses its magic", [](Blocks& x) { x.b->magic = 0x1234; }, 30033,
       [&](const Blocks& x) { return std::vector{box(30033, "Invalid heap MB=" + Hex(x.b) + " Magic=1234")}; }},
      {"the head's backward link points into the list", [](Blocks& x) { x.c->backward = x.b; }, 30034,
       [&](const Blocks& x) { return std::vector{box(30034, "Invalid heap bwd/fwd MB=" + Hex(x.c))}; }},
      {"the next block does not point back", [](Blocks& x) { x.b->backward = x.a; }, 30035,
       [&](const Blocks& x) { return std::vector{box(30035, "Invalid heap fwd/bwd MB=" + Hex(x.c))}; }},
      {"a forward link leaves the heap", [](Blocks& x) { x.b->forward = reinterpret_cast<DebugBlockHeader*>(16); },
       30035, [&](const Blocks& x) { return std::vector{box(30035, "Invalid heap fwd/bwd MB=" + Hex(x.b))}; }},
      {"the list is closed into a ring",
       [](Blocks& x) {
         // a's forward link back to c and c's backward link to a close the ring, so a walk never
         // reaches an end and the check fails on the block count.
         x.a->forward = x.c;
         x.c->backward = x.a;
       },
       30036, [&](const Blocks&) { return std::vector{box(30036, "Block count")}; }},
      {"freeing a block whose header is damaged", [](Blocks& x) { x.b->magic = 0; }, 0,
       [&](const Blocks& x) {
         // Freeing b with its magic gone reports the heap check's 30033 first, then refuses b
         // itself with 30030.
         return std::vector{box(30033, "Invalid heap MB=" + Hex(x.b) + " Magic=0000"),
                            box(30030, "free(" + user(x.b) + ", t.cpp, 9): Bad pointer")};
       }},
      {"freeing a block whose next block is damaged", [](Blocks& x) { x.a->magic = 0; }, 0,
       [&](const Blocks& x) {
         // Damage to a, the block after b, shows as 30031 against b.
         return std::vector{box(30033, "Invalid heap MB=" + Hex(x.a) + " Magic=0000"),
                            box(30031, "free(" + user(x.b) + ", t.cpp, 9): Bad Fwd pointer")};
       }},
      {"freeing a block whose previous block is damaged", [](Blocks& x) { x.c->magic = 0xB0BF; }, 0,
       [&](const Blocks& x) {
         return std::vector{box(30033, "Invalid heap MB=" + Hex(x.c) + " Magic=b0bf"),
                            box(30032, "free(" + user(x.b) + ", t.cpp, 9): Bad Bwd pointer")};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blocks blocks{HeaderOf(DebugMalloc(1, "t.cpp", 1)), HeaderOf(DebugMalloc(2, "t.cpp", 2)),
                  HeaderOf(DebugMalloc(3, "t.cpp", 3))};
    // Headers are copied before the damage and restored after, so each case ends with a sound list
    // that can be freed normally.
    const DebugBlockHeader saved[] = {*blocks.a, *blocks.b, *blocks.c};
    prompter_->Clear();
    g_debug_output.clear();

    c.damage(blocks);
    if (c.checked != 0) {
      EXPECT_EQ(ChkMem(), c.checked);
    } else {
      // b + 1 is b's user pointer.
      DebugFree(blocks.b + 1, "t.cpp", 9);
    }
    EXPECT_EQ(Boxes(), c.boxes(blocks));
    // Each fault, whether found by ChkMem or by free, also writes a dump titled ChkMem.
    EXPECT_TRUE(DumpedAs("ChkMem"));

    *blocks.a = saved[0];
    *blocks.b = saved[1];
    *blocks.c = saved[2];
    prompter_->Clear();
    // Freed newest first: c, then b, then a.
    for (DebugBlockHeader* h : {blocks.c, blocks.b, blocks.a}) DebugFree(h + 1, "t.cpp", 10);
    EXPECT_EQ(ChkMem(), 0);
    EXPECT_TRUE(Boxes().empty());
  }
}

}  // namespace
