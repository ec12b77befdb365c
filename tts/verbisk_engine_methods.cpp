// The engine queries and the assignment of an engine and an output.
#include <cstdint>

#include "common/log.h"
#include "platform/kernel/last_error.h"
#include "tts/tts_layer.h"
#include "tts/verbisk_common.h"
#include "tts/verbisk_members.h"

namespace verbsapi {

namespace {

long LayerError() { return static_cast<std::int32_t>(platform::GetLastError()); }

constexpr const char* kAssignHint =
    "  Please make sure your 3rd party TTS engine is installed properly and that the EngineIndex and the DeviceIndex "
    "are valid.";

}  // namespace

void VerbiskMembers::AddEngineMethods(CVerbiskCtrl& c) {
  // The engine queries skip RequireAssigned, so they work before any device is assigned. The name
  // buffer is zeroed and its full 128 bytes are passed to the layer.
  c.AddMethod({kDispGetEngineName, "GetEngineName", {platform::VT_I4}, [&c](std::span<platform::Variant> a) {
                 const int index = *a[0].ToLong();
                 c.TraceMethod("GetEngineName");
                 if (c.Logging()) LogPrintf("    Index      :%d\n", index);
                 char name[128] = {};
                 if (TTSGetEngineName(name, sizeof name, index) != 0) {
                   const long code = LayerError();
                   c.Raise(code, Format("GetEngineName(%d) returns error %d.  Please make sure your 3rd party TTS "
                                        "engine is installed properly and that the engine index is correct.",
                                        index, static_cast<int>(code)));
                 }
                 if (c.Logging()) LogPrintf("Vrbsk:Method:GetEngineName() Returns '%s'\n", name);
                 return platform::Variant(name);
               }});
  c.AddMethod({kDispGetEngineCount, "GetEngineCount", {}, [&c](std::span<platform::Variant>) {
                 c.TraceMethod("GetEngineCount");
                 int count = 0;
                 if (TTSGetEngineCount(&count) != 0) {
                   const long code = LayerError();
                   c.Raise(code, Format("GetEngineCount() returns error %d.  Please make sure your 3rd party TTS "
                                        "engine is installed properly.",
                                        static_cast<int>(code)));
                 }
                 c.Returns("GetEngineCount", count);
                 return platform::Variant(static_cast<std::int32_t>(count));
               }});
  // Shared by both assignments; the dialogic flag makes the layer open a voice channel instead of
  // a wave device.
  auto assign = [&c](const char* name, bool dialogic, std::span<platform::Variant> a) {
    const int engine = *a[0].ToLong();
    const int device = *a[1].ToLong();
    c.TraceMethod(name);
    if (c.Logging()) {
      LogPrintf("    EngineIndex:%d\n", engine);
      LogPrintf("    DeviceIndex:%d\n", device);
    }
    // A new assignment replaces the engine: the old one is closed, not left open
    // in the layer's table.
    if (c.device_handle_ != -1) (void)TTSClose(c.device_handle_);
    // On failure device_handle_ stays -1. Since the old handle was already closed, a failed
    // reassignment leaves the control unassigned, and later methods raise the not-assigned error.
    c.device_handle_ = TTSOpen(engine, device, dialogic);
    // The code is read right after the failed TTSOpen, from the last-error value the layer left.
    const long code = c.device_handle_ == -1 ? LayerError() : 0;
    // The indices are recorded even when the open failed.
    c.engine_index_ = engine;
    c.device_index_ = device;
    // The control's log setting goes to the layer after every assignment, whether or not the open
    // succeeded, before any error is raised.
    SetLog(c.log_);
    if (code != 0) {
      c.Raise(code, Format("%s(%d, %d) returns error %d.%s", name, engine, device, static_cast<int>(code), kAssignHint));
    }
    if (c.Logging()) LogPrintf("Vrbsk:Method:%s() Returns DeviceHandle = %d\n", name, c.device_handle_);
    return platform::Variant();
  };
  c.AddMethod({kDispAssignWaveDevice, "AssignWaveDevice", {platform::VT_I4, platform::VT_I4},
               [assign](std::span<platform::Variant> a) { return assign("AssignWaveDevice", false, a); }});
  c.AddMethod({kDispAssignDialogicDevice, "AssignDialogicDevice", {platform::VT_I4, platform::VT_I4},
               [assign](std::span<platform::Variant> a) { return assign("AssignDialogicDevice", true, a); }});
  c.AddMethod({kDispUnAssignDevice, "UnAssignDevice", {}, [&c](std::span<platform::Variant>) {
                 c.TraceMethod("UnAssignDevice");
                 c.TraceState();
                 c.RequireAssigned();
                 (void)TTSClose(c.device_handle_);
                 // All three fields go back to -1, the state before the first assignment. The
                 // close result is ignored, so once a device was assigned, unassigning always
                 // reports success.
                 c.device_handle_ = c.engine_index_ = c.device_index_ = -1;
                 c.ReturnsOk("UnAssignDevice");
                 return platform::Variant();
               }});
}

}  // namespace verbsapi
