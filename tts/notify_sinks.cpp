// The notification objects; each event goes to the debug output with its time, then
// to the layer.
#include "tts/notify_sinks.h"

#include <cstdio>
#include <string>

#include "common/log.h"
#include "tts/layer_internal.h"

namespace tts {

namespace {

// The engine's time of an event as "hh:mm:ss" through its ToFileTime.
std::string TimeText(int handle, speech::QWORD time_stamp) {
  // Resolves the handle's engine under the layer lock, then drops the lock before calling into the
  // engine. An unknown handle or a failed conversion gives an empty string, so the trace line
  // still prints, only without a time.
  ComPtr<speech::ITTSCentralA> central;
  {
    std::lock_guard lock(Layer().lock);
    if (HandleRecord* record = FindRecord(handle)) central = record->central;
  }
  speech::FILETIME file_time{};
  const platform::HRESULT hr = central ? central->ToFileTime(&time_stamp, &file_time) : platform::E_FAIL;
  if (hr != platform::S_OK) {
    DebugOutputf("CGramNotify::QTimeToCString() Could not convert time. Error %s\n", TTSErrorName(hr));
    return "";
  }
  // The two 32-bit halves form one 64-bit count of 100-nanosecond ticks, and dividing by
  // 10,000,000 gives whole seconds. Only the time of day is kept: 3725 seconds print as 01:02:05,
  // and the hours wrap through % 24.
  const unsigned long long ticks =
      (static_cast<unsigned long long>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  const unsigned long long seconds = ticks / 10000000ULL;
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  return text;
}

// Shared QueryInterface of both sinks. A null out pointer gives E_POINTER. IUnknown or the sink's
// own interface id hands out this object with one more reference. Any other id clears the out
// pointer and gives E_NOINTERFACE.
template <class Interface>
platform::HRESULT Answer(Interface* self, const platform::IID& own, platform::REFIID iid, void** object) {
  if (object == nullptr) return platform::E_POINTER;
  if (iid == platform::IID_IUnknown || iid == own) {
    *object = self;
    self->AddRef();
    return platform::S_OK;
  }
  *object = nullptr;
  return platform::E_NOINTERFACE;
}

}  // namespace

BufferSink::BufferSink(int handle) : handle_(handle) {
  DebugOutputf("CTTSBufNotify::CTTSBufNotify(0x%x)\n", static_cast<unsigned>(handle));
}
BufferSink::~BufferSink() { DebugOutputf("CTTSBufNotify::~CTTSBufNotify()\n"); }

platform::HRESULT BufferSink::QueryInterface(platform::REFIID iid, void** object) {
  return Answer<speech::ITTSBufNotifySink>(this, speech::IID_ITTSBufNotifySink, iid, object);
}
// AddRef and Release only add a trace line around RefCounted's counting. The destructor is
// private, so the last Release is what destroys a sink.
platform::ULONG BufferSink::AddRef() {
  DebugOutputf("CTTSBufNotify::AddRef\n");
  return RefCounted::AddRef();
}
platform::ULONG BufferSink::Release() {
  DebugOutputf("CTTSBufNotify::Release\n");
  return RefCounted::Release();
}

// Each notification is traced with its converted time and then passed to the layer by handle only.
// The sink holds no other state and always answers S_OK, whatever the layer does with it.
platform::HRESULT BufferSink::BookMark(speech::QWORD time_stamp, speech::DWORD mark_id) {
  DebugOutputf("CTTSBufNotify::BookMark(Time:%s) Marker ID=0x%x\n", TimeText(handle_, time_stamp).c_str(), mark_id);
  OnBookMark(handle_, mark_id);
  return platform::S_OK;
}

platform::HRESULT BufferSink::WordPosition(speech::QWORD time_stamp, speech::DWORD byte_offset) {
  DebugOutputf("CTTSBufNotify::WordPosition(Time:%s) Buffer Offset=%d (%d)\n", TimeText(handle_, time_stamp).c_str(),
               static_cast<int>(byte_offset), handle_);
  OnWordPosition(handle_, byte_offset);
  return platform::S_OK;
}

EngineSink::EngineSink(int handle) : handle_(handle) {
  DebugOutputf("CTTSNotify::CTTSNotify(0x%x)\n", static_cast<unsigned>(handle));
}
EngineSink::~EngineSink() { DebugOutputf("CTTSNotify::~CTTSNotify()\n"); }

platform::HRESULT EngineSink::QueryInterface(platform::REFIID iid, void** object) {
  return Answer<speech::ITTSNotifySinkA>(this, speech::IID_ITTSNotifySinkA, iid, object);
}
platform::ULONG EngineSink::AddRef() {
  DebugOutputf("CTTSNotify::AddRef\n");
  return RefCounted::AddRef();
}
platform::ULONG EngineSink::Release() {
  DebugOutputf("CTTSNotify::Release\n");
  return RefCounted::Release();
}

// Attribute changes carry no time stamp, so only the attribute id is traced and forwarded.
platform::HRESULT EngineSink::AttribChanged(speech::DWORD attribute) {
  DebugOutputf("CTTSNotify::AttribChanged(0x%x)\n", attribute);
  OnAttributeChanged(handle_, attribute);
  return platform::S_OK;
}

platform::HRESULT EngineSink::AudioStart(speech::QWORD time_stamp) {
  DebugOutputf("CTTSNotify::AudioStart(Time:%s)\n", TimeText(handle_, time_stamp).c_str());
  OnAudioStart(handle_);
  return platform::S_OK;
}

platform::HRESULT EngineSink::AudioStop(speech::QWORD time_stamp) {
  DebugOutputf("CTTSNotify::AudioStop(Time:%s)\n", TimeText(handle_, time_stamp).c_str());
  OnAudioStop(handle_);
  return platform::S_OK;
}

}  // namespace tts
