// The layer's start and end, the engine modes, and opening and closing handles.
#include <cstring>

#include "platform/com/com.h"
#include "platform/com/malloc.h"
#include "tts/layer_internal.h"
#include "tts/notify_sinks.h"
#include "tts/tts_codes.h"

namespace tts {
namespace {

// Compared with the upper 16 bits of CoBuildVersion(); any other value makes TTSInit fail with
// TERR_WRONGOLE.
constexpr std::uint32_t kWantedOleMajor = 23;

// Traces the failure's name before Fail records the code as the last error.
int InitFailed(long code) {
  Trace("TTSInit() returns %s", TTSErrorName(code));
  return Fail(code);
}

// Only Data1, the first field of each GUID, is printed, so ids that differ further on look alike
// here.
void TraceMode(std::size_t index, const speech::TTSMODEINFOA& mode) {
  Trace(" TTSMode[%02d]: Engine ID:0x%x", static_cast<int>(index), mode.gEngineID.Data1);
  Trace("      Manufacturer Name: \"%s\"", mode.szMfgName);
  Trace("           Product Name: \"%s\"", mode.szProductName);
  Trace("                Mode ID:  %d", static_cast<int>(mode.gModeID.Data1));
  Trace("               ModeName: \"%s\"", mode.szModeName);
  Trace("            Language ID:  %d", mode.language.LanguageID);
  Trace("               Language: \"%s\"", mode.language.szDialect);
}

// Fetches every mode of the enumerator, one at a time.
std::vector<speech::TTSMODEINFOA> FetchModes(speech::ITTSEnumA& enumerator) {
  std::vector<speech::TTSMODEINFOA> modes;
  speech::TTSMODEINFOA mode{};
  // The loop ends at the first call that is not S_OK or does not deliver exactly one entry; the
  // one buffer is reused and copied into the vector each time.
  platform::ULONG fetched = 0;
  while (enumerator.Next(1, &mode, &fetched) == platform::S_OK && fetched == 1) modes.push_back(mode);
  return modes;
}

}  // namespace
}  // namespace tts

using namespace tts;

int TTSInit() {
  Trace("TTSInit()");
  // For example a build version of 0x00170000 shifts to 0x17, which is 23.
  const std::uint32_t major = platform::CoBuildVersion() >> 16;
  if (major != kWantedOleMajor) {
    Trace("OLE(%d) is not Version %d.", static_cast<int>(major), static_cast<int>(kWantedOleMajor));
    return InitFailed(TERR_WRONGOLE);
  }
  Trace("OLE Version(%d)", static_cast<int>(major));
  // Only a negative result fails, so finding COM already set up on this thread still counts as
  // success.
  if (platform::CoInitialize(nullptr) < 0) {
    Trace("CoInitialize Failed with %d.", static_cast<int>(platform::GetLastError()));
    return InitFailed(TERR_OLEINITFAILED);
  }
  // From here ole_initialised stays true even if a later step fails, so TTSExit still balances the
  // CoInitialize.
  LayerState& layer = Layer();
  std::lock_guard lock(layer.lock);
  layer.ole_initialised = true;
  Trace("OLE CoInitialize() OK");
  ComPtr<speech::ITTSEnumA> enumerator;
  const platform::HRESULT hr = platform::CoCreateInstance(speech::CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL,
                                                          speech::IID_ITTSEnumA, enumerator.PutVoid());
  if (hr != platform::S_OK) {
    Trace("CoCreateInstance TTS Enum Failed with %d", static_cast<int>(hr));
    return InitFailed(TERR_TTSENUM);
  }
  Trace("OLE CoCreateInstance(0x%lx) OK", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(enumerator.Get())));
  // This pass only counts; it leaves the enumerator at its end, so Reset must rewind it before the
  // pass that fills the table.
  const std::size_t count = FetchModes(*enumerator.Get()).size();
  Trace("OLE found %d TTS Modes %d.", static_cast<int>(count), static_cast<int>(count));
  if (count == 0) {
    Trace("There are no TTS Engine Modes available.");
    return InitFailed(TERR_NOMODES);
  }
  enumerator->Reset();
  layer.modes = FetchModes(*enumerator.Get());
  for (std::size_t i = 0; i < layer.modes.size(); ++i) TraceMode(i, layer.modes[i]);
  Trace("TTSInit() returns %s", TTSErrorName(0));
  return Succeed();
}

int TTSExit() {
  Trace("TTSExit()");
  LayerState& layer = Layer();
  std::lock_guard lock(layer.lock);
  long result = 0;
  // Handles are released before CoUninitialize, since COM objects have to be released while COM is
  // still initialised.
  for (auto& record : layer.handles) {
    if (!record) continue;
    if (record->central) {
      const platform::ULONG left = record->central.Detach()->Release();
      Trace("OLE Central->Release(0x%x) OK", static_cast<unsigned>(left));
      result = 0;
    }
    record.reset();
  }
  // The flag keeps a repeated TTSExit from calling CoUninitialize a second time.
  if (layer.ole_initialised) {
    platform::CoUninitialize();
    layer.ole_initialised = false;
    Trace("OLE CoUninitialize() OK");
  }
  // Afterwards TTSGetEngineCount reports 0 and every engine index fails until TTSInit runs again.
  layer.modes.clear();
  Trace("TTSExit() returns %s", TTSErrorName(result));
  return result == 0 ? Succeed() : Fail(result);
}

int TTSGetEngineCount(int* count) {
  if (count == nullptr) {
    Trace("TTSGetEngineCount(0x%x) - Bad parameter.", 0u);
    return Fail(TERR_BADPARAMETER);
  }
  std::lock_guard lock(Layer().lock);
  *count = static_cast<int>(Layer().modes.size());
  return Succeed();
}

int TTSGetEngineName(char* buffer, int size, int engine_index) {
  const auto address = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer));
  if (buffer == nullptr || size <= 0) {
    Trace("TTSGetEngineName(0x%x, %d, %d) - Bad parameter.", address, size, engine_index);
    return Fail(TERR_BADPARAMETER);
  }
  std::lock_guard lock(Layer().lock);
  const auto& modes = Layer().modes;
  if (engine_index < 0 || static_cast<std::size_t>(engine_index) >= modes.size()) {
    Trace("TTSGetEngineName(0x%x, %d, %d) - Bad index.", address, size, engine_index);
    return Fail(TERR_NOSUCHMODE);
  }
  // strncpy does not terminate a name it cuts short, so the next line writes the terminator; with
  // size 8 and a 10-character name the buffer holds the first 7 characters, and with size 1 an
  // empty string.
  std::strncpy(buffer, modes[static_cast<std::size_t>(engine_index)].szModeName, static_cast<std::size_t>(size) - 1);
  buffer[size - 1] = '\0';
  return Succeed();
}

namespace tts {
namespace {

// One open attempt; on failure the caller frees the entry, and with it everything
// this attempt made (a failed open leaves nothing behind).
long OpenRecord(HandleRecord& record, int handle, const speech::TTSMODEINFOA& mode, int engine_index,
                int device_index, bool dialogic) {
  // Each failing step returns its own layer code at once; find and audio are locals, so only what
  // is stored in record outlives the call.
  ComPtr<speech::ITTSFindA> find;
  platform::HRESULT hr = platform::CoCreateInstance(speech::CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL,
                                                    speech::IID_ITTSFindA, find.PutVoid());
  if (hr != platform::S_OK) {
    Trace("Error %s in CoCreateInstance(TTSEnumFind).", TTSErrorName(hr));
    return TERR_CREATETTSFIND;
  }
  ComPtr<speech::IAudioMultiMediaDevice> audio;
  // The flag only picks the audio class; every later step is the same for both kinds of device.
  hr = platform::CoCreateInstance(dialogic ? CLSID_DialogicAudioDest : speech::CLSID_MMAudioDest, nullptr,
                                  platform::CLSCTX_ALL, speech::IID_IAudioMultiMediaDevice, audio.PutVoid());
  if (hr != platform::S_OK) {
    Trace(dialogic ? "Error %s in creating instance of the Dialogic Audio Object on device %d."
                   : "Error %s in creating instance of the Wave Audio Object on device %d.",
          TTSErrorName(hr), device_index);
    return TERR_CREATEMMAUDIO;
  }
  hr = audio->DeviceNumSet(static_cast<platform::DWORD>(device_index));
  if (hr != platform::S_OK) {
    Trace("Error %s in assigning the Wave Device %d.", TTSErrorName(hr), device_index);
    return TERR_ASSIGNMMAUDIO;
  }
  // An S_OK that leaves record.central empty counts as a failure as well.
  hr = find->Select(mode.gModeID, record.central.Put(), audio.Get());
  if (hr != platform::S_OK || !record.central) {
    Trace("Error %s in Selecting the Wave Device %d for EngineModeIndex = %d.", TTSErrorName(hr), device_index,
          engine_index);
    return TERR_CREATETTS;
  }
  // The sinks carry the candidate handle while record.handle is still 0, so FindRecord does not
  // find the record until TTSOpen finishes.
  record.buffer_sink = ComPtr<speech::ITTSBufNotifySink>::Attach(new BufferSink(handle));
  record.engine_sink = ComPtr<speech::ITTSNotifySinkA>::Attach(new EngineSink(handle));
  hr = record.central->Register(record.engine_sink.Get(), speech::IID_ITTSNotifySinkA, &record.sink_key);
  if (hr != platform::S_OK) {
    Trace("The TTSCentral->ITTSNotifySink failed to Register. Error %s while assigning the Wave Device %d for "
          "EngineModeIndex = %d.",
          TTSErrorName(hr), device_index, engine_index);
    return TERR_REGISTERSINK;
  }
  // Set only after Register succeeds, so ReleaseRecord unregisters only a sink the engine
  // accepted.
  record.sink_registered = true;
  // Both optional: the attribute and dialog functions answer 25518 without them.
  (void)record.central->QueryInterface(speech::IID_ITTSAttributesA, record.attributes.PutVoid());
  (void)record.central->QueryInterface(speech::IID_ITTSDialogsA, record.dialogs.PutVoid());
  return 0;
}

// Takes everything out of a record, in the order the engine expects.
void ReleaseRecord(HandleRecord& record) {
  // Every step tests its own member, so a record left half built by OpenRecord can be released
  // too; central goes last because UnRegister is called through it.
  if (record.attributes) Trace("OLE Attributes->Release(0x%x)", static_cast<unsigned>(record.attributes.Detach()->Release()));
  if (record.dialogs) Trace("OLE Dialogs->Release(0x%x)", static_cast<unsigned>(record.dialogs.Detach()->Release()));
  if (record.sink_registered) {
    record.engine_sink.Reset();
    (void)record.central->UnRegister(record.sink_key);
    record.sink_registered = false;
    Trace("OLE TTSNotify->UnRegister()");
  }
  // Covers a sink that was made but never registered.
  record.engine_sink.Reset();
  record.buffer_sink.Reset();
  if (record.central) Trace("OLE Central->Release(0x%x)", static_cast<unsigned>(record.central.Detach()->Release()));
}

}  // namespace
}  // namespace tts

int TTSOpen(int engine_index, int device_index, bool dialogic) {
  Trace("TTSOpen(%d, %d, %s)", engine_index, device_index, dialogic ? "Dialogic" : "Wave");
  LayerState& layer = Layer();
  std::lock_guard lock(layer.lock);
  long code = 0;
  int handle = -1;
  // Before TTSInit the mode table is empty, so every index fails here.
  if (engine_index < 0 || static_cast<std::size_t>(engine_index) >= layer.modes.size()) {
    Trace("TTSOpen(%d, %d) Invalid Engine Mode", engine_index, device_index);
    code = TERR_NOSUCHMODE;
  } else {
    // The first empty entry is taken and the handle is its position plus one: with entries 0 and 1
    // in use, the new handle is 3. A full table reports TERR_CREATETTS.
    std::size_t slot = 0;
    while (slot < layer.handles.size() && layer.handles[slot]) ++slot;
    if (slot == layer.handles.size()) {
      Trace("TTSOpen(%d, %d) No more handles.", engine_index, device_index);
      code = TERR_CREATETTS;
    } else {
      auto& entry = layer.handles[slot];
      entry = std::make_unique<HandleRecord>();
      const int candidate = static_cast<int>(slot) + 1;
      code = OpenRecord(*entry, candidate, layer.modes[static_cast<std::size_t>(engine_index)], engine_index,
                        device_index, dialogic);
      if (code == 0) {
        entry->handle = candidate;
        handle = candidate;
      } else {
        // A failed open gives its entry back, so failures never use up the table.
        ReleaseRecord(*entry);
        entry.reset();
      }
    }
  }
  if (Verbose() || code != 0) {
    Trace("TTSOpen(%d, %d) returns %d. %s", engine_index, device_index, handle, TTSErrorName(code));
  }
  // The 1 or 0 from Fail or Succeed is dropped: the caller gets the handle or -1, and the reason
  // in the last error.
  if (code == 0) {
    Succeed();
  } else {
    Fail(code);
  }
  return handle;
}

int TTSClose(int handle) {
  LayerState& layer = Layer();
  std::unique_ptr<HandleRecord> record;
  {
    std::lock_guard lock(layer.lock);
    if (FindRecord(handle) == nullptr) {
      Trace("TTSClose(%d) returns %s.", handle, TTSErrorName(TERR_BADPARAMETER));
      return Fail(TERR_BADPARAMETER);
    }
    // Moving the record out empties its entry for reuse, and the cleared handle hides it from
    // FindRecord while its interfaces are released under the lock.
    record = std::move(layer.handles[static_cast<std::size_t>(handle - 1)]);
    record->handle = 0;
    ReleaseRecord(*record);
  }
  // The HandleRecord itself is destroyed at return, after the lock has been released.
  Trace("TTSClose(%d) returns %s.", handle, TTSErrorName(0));
  return Succeed();
}
