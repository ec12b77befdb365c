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

// Class id of the system's audio destination on a Dialogic voice channel, the one
// class of libttsdest.so: {8E4C2D1A-5B7F-4C3E-9A61-2F0D7B3C9E58}.
inline constexpr platform::GUID CLSID_DialogicAudioDest{
    0x8E4C2D1A, 0x5B7F, 0x4C3E, {0x9A, 0x61, 0x2F, 0x0D, 0x7B, 0x3C, 0x9E, 0x58}};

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
