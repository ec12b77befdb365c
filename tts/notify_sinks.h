// The two notification objects of an open handle: the buffer sink that each spoken
// text reports its bookmarks and word positions to, and the engine sink that hears
// audio start, audio stop and attribute changes. Both know only their handle; what
// a notification does to the handle's record is in the layer (layer_internal.h).
#pragma once

#include "platform/com/ref_counted.h"
#include "speech.h"

namespace tts {

class BufferSink final : public platform::RefCounted<speech::ITTSBufNotifySink> {
 public:
  explicit BufferSink(int handle);
  platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
  platform::ULONG AddRef() override;
  platform::ULONG Release() override;
  platform::HRESULT TextDataDone(speech::QWORD, speech::DWORD) override { return platform::S_OK; }
  platform::HRESULT TextDataStarted(speech::QWORD) override { return platform::S_OK; }
  platform::HRESULT BookMark(speech::QWORD time_stamp, speech::DWORD mark_id) override;
  platform::HRESULT WordPosition(speech::QWORD time_stamp, speech::DWORD byte_offset) override;

 private:
  ~BufferSink() override;
  int handle_;
};

class EngineSink final : public platform::RefCounted<speech::ITTSNotifySinkA> {
 public:
  explicit EngineSink(int handle);
  platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
  platform::ULONG AddRef() override;
  platform::ULONG Release() override;
  platform::HRESULT AttribChanged(speech::DWORD attribute) override;
  platform::HRESULT AudioStart(speech::QWORD time_stamp) override;
  platform::HRESULT AudioStop(speech::QWORD time_stamp) override;
  platform::HRESULT Visual(speech::QWORD, speech::CHAR, speech::CHAR, speech::DWORD, speech::PTTSMOUTH) override {
    return platform::S_OK;
  }

 private:
  ~EngineSink() override;
  int handle_;
};

}  // namespace tts
