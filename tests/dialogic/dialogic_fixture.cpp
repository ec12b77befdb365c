// The simulated-board fixture of the Dialogic back-end tests.
#include "dialogic_fixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "channels/dxapi.h"
#include "channels/line_event.h"
#include "channels/scchan.h"
#include "common/binding/runtime_files.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "platform/window/window.h"

namespace dialogic_test {

namespace {

// Registered once by RegisterOwnerClass and named in each owner window's CreateWindow, so the two
// uses must agree.
constexpr const char* kWindowClass = "DialogicTestOwner";

using FarEndFn = int (*)(const char*, char*, size_t);

// The runtime's far-end entry, from the same library the binding layer loads.
FarEndFn FarEndEntry() {
  // A function-local static, so the library is opened and the symbol looked up once per process,
  // on first use; if the load throws, the static stays uninitialised and the next call tries
  // again. The handle is never closed, so the entry stays callable for the rest of the run.
  static FarEndFn fn = [] {
    const std::string path = DialAPIRuntimePath("LIBDXXMT.DLL").string();
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    if (lib == nullptr) throw std::runtime_error(std::string("cannot load ") + path);
    return reinterpret_cast<FarEndFn>(dlsym(lib, "qrvlx_farend_command"));
  }();
  return fn;
}

void RegisterOwnerClass() {
  // Registers the window class once per process, however many Owner objects the tests create; the
  // bool only carries the one-time initialisation.
  static bool done = [] {
    platform::WNDCLASS wc{};
    wc.lpszClassName = kWindowClass;
    platform::RegisterClass(wc);
    return true;
  }();
  (void)done;
}

}  // namespace

Owner::Owner() {
  RegisterOwnerClass();
  // A posted line event reaches the owner only when this window's procedure handles it, so tests
  // wait through WaitForEvents, which pumps messages.
  window = platform::CreateWindow(kWindowClass, "owner",
                                  [](platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp,
                                     platform::LPARAM lp) -> platform::LRESULT {
                                    // Only the runtime's command message with the line-event
                                    // wParam is taken, and its lParam goes to DispatchLineEvent;
                                    // every other message falls through to the default procedure.
                                    if (msg == qrvlx::QrvlCommandMessage() && wp == qrvlx::kLineEventWParam) {
                                      qrvlx::DispatchLineEvent(lp);
                                      return 0;
                                    }
                                    return platform::DefWindowProc(hwnd, msg, wp, lp);
                                  });
}

Owner::~Owner() { platform::DestroyWindow(window); }

void Owner::SetCallerData(const std::string& a, const std::string& d, const std::string& n) {
  ani = a;
  dnis = d;
  name = n;
}

// Events are kept as text so tests can compare strings: on=5 and off=3 are stored as
// "BitTransition 5 3".
void Owner::FireBitTransition(long on, long off) {
  events.push_back("BitTransition " + std::to_string(on) + " " + std::to_string(off));
}

// The fourth value is dropped: FireTelephony(2084, 7, 7, 0) is stored as "Telephony 2084 7 7".
void Owner::FireTelephony(long type, long d1, long d2, long) {
  events.push_back("Telephony " + std::to_string(type) + " " + std::to_string(d1) + " " + std::to_string(d2));
}

std::string FarEnd(const std::string& command) {
  // Zero-filled, so a reply the runtime leaves unwritten comes back as an empty string; the
  // 512-byte buffer caps the reply.
  char reply[512] = {};
  FarEndEntry()(command.c_str(), reply, sizeof reply);
  return reply;
}

void StartLines() {
  // Settings and the DX API tables are reset before the channel records are touched, so no line
  // keeps state from an earlier test.
  ResetSettings();
  qrvlx::ResetDxApiTables();
  // One table for the whole program: the runtime's event thread may still be on its
  // way out of a handler when a test ends, so the records stay alive; the fields the
  // tests change are put back.
  if (qrvlx::ScChanTable == nullptr) qrvlx::DialAlloc();
  for (int line = 1; line <= kTestLines; ++line) {
    qrvlx::ScChan& ch = *qrvlx::Chan(line);
    ch.HangupDetected.Store(0);
    ch.HangupErrorPending.Store(0);
    ch.HookState.Store(0);
    ch.AsyncMode = ch.TelephonyEventsEnabled = ch.AbortPending = 0;
    ch.BitTransitionOn.Store(0);
    ch.BitTransitionOff.Store(0);
    ch.HangupBitsOn.Store(0x0000);
    ch.HangupBitsOff.Store(0x1100);
    ch.RingBitsOn.Store(0x1100);
    ch.RingBitsOff.Store(0x0000);
    ch.OnHookBits = 0x0000;
    ch.OffHookBits = 0x1100;
    // Each line's table name goes back to kUndefinedApiName; a test then gives a line its table
    // through AssignLine or SetTelephonyType.
    qrvlx::SetDxApi(qrvlx::kUndefinedApiName, line);
  }
  FarEnd("RESET");
  config::DeviceMap& map = config::TheDeviceMap();
  map.Clear();
  config::DeviceEntry vox;
  vox.Type = config::DEV_VOX;
  vox.FirstLine = 1;
  vox.LastLine = 4;
  vox.FirstChannel = 1;
  vox.Bus = config::BUS_SC;
  config::SetDeviceName(vox, "dxxxB1");
  config::DeviceEntry lsi = vox;
  lsi.Type = config::DEV_LSI;
  (void)map.Add(vox);
  (void)map.Add(lsi);
  dialogic::ProvideDialogicOperations();
}

// Clears only the device map; the channel table stays allocated, as StartLines expects.
void StopLines() { config::TheDeviceMap().Clear(); }

bool MapTrunkLines(int first, int last, const char* trunk_board, std::int32_t trunk_type) {
  config::DeviceEntry vox;
  vox.Type = config::DEV_VOX;
  vox.FirstLine = first;
  vox.LastLine = last;
  vox.FirstChannel = 5;
  vox.Bus = config::BUS_SC;
  config::SetDeviceName(vox, "dxxxB2");
  config::DeviceEntry trunk = vox;
  trunk.Type = trunk_type;
  config::SetDeviceName(trunk, trunk_board);
  config::DeviceMap& map = config::TheDeviceMap();
  // The trunk entry is tried only if the VOX entry is taken, and a refused trunk leaves the VOX
  // entry in the map.
  return map.Add(vox) && map.Add(trunk);
}

unsigned AssignLine(Owner& owner, int line) {
  // The type is set before DxApi is read, so Assign runs on the table that this call puts on the
  // line.
  qrvlx::SetTelephonyType(qrvlx::kTelephonyWin32, &owner, line);
  return qrvlx::Chan(line)->DxApi.Assign(&owner, line);
}

unsigned UnAssignLine(Owner& owner, int line) { return qrvlx::Chan(line)->DxApi.UnAssign(&owner, line); }

bool WaitForEvents(const Owner& owner, std::size_t count, std::chrono::milliseconds limit) {
  // True only when the predicate held before the limit; any other pump result counts as a
  // time-out.
  return platform::PumpMessagesUntil([&] { return owner.events.size() >= count; }, limit) ==
         platform::PumpResult::kDone;
}

}  // namespace dialogic_test
