// The layer's shared state: the trace switches, the mode table and the handle
// table, and the lock that guards them (forms on many threads share the layer).
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/unknown.h"
#include "speech.h"
#include "tts/tts_layer.h"

namespace tts {

using platform::ComPtr;

// Class id of the system's audio destination on a Dialogic voice channel (libttsdest.so).
// {8E1C4D20-5A3B-4F61-B7C2-3D9A0E6F1B42}
inline constexpr platform::GUID CLSID_DialogicAudioDest{
    0x8E1C4D20, 0x5A3B, 0x4F61, {0xB7, 0xC2, 0x3D, 0x9A, 0x0E, 0x6F, 0x1B, 0x42}};

// One open engine.
struct HandleRecord {
  int handle = 0;  // table position + 1; 0 while the open is not finished
  long word_position = 0;
  long start_offset = 0;
  long text_length = 0;
  int tagged = 0;
  ComPtr<speech::ITTSCentralA> central;
  ComPtr<speech::ITTSBufNotifySink> buffer_sink;
  ComPtr<speech::ITTSNotifySinkA> engine_sink;
  ComPtr<speech::ITTSAttributesA> attributes;
  ComPtr<speech::ITTSDialogsA> dialogs;
  platform::DWORD sink_key = 0;
  bool sink_registered = false;
  bool speaking = false;
  TTSCallback bookmark = nullptr;
  TTSCallback complete = nullptr;
  TTSCallback word = nullptr;
  TTSCallback attribute = nullptr;
  std::array<char, kTTSMaxText + 4> text{};
  void* user = nullptr;
};

struct LayerState {
  std::recursive_mutex lock;
  bool ole_initialised = false;
  std::vector<speech::TTSMODEINFOA> modes;
  std::array<std::unique_ptr<HandleRecord>, kTTSMaxHandles> handles;
};
LayerState& Layer();

// The record of an open handle, or nullptr; the caller holds the lock.
HandleRecord* FindRecord(int handle);

// Writes a trace line while verbose is set.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Verbose();

// Fails with `code`: sets the last error and returns 1.
int Fail(long code);
// Succeeds: clears the last error and returns 0.
int Succeed();

// The callbacks an engine notification leads to, looked up under the lock and made
// without it (a callback may call back into the layer).
void OnBookMark(int handle, unsigned long mark);
void OnWordPosition(int handle, unsigned long offset);
void OnAudioStart(int handle);
void OnAudioStop(int handle);
void OnAttributeChanged(int handle, unsigned long attribute);

}  // namespace tts
