// The three interface objects of a destination object. Each keeps a count of its
// own references and forwards QueryInterface, AddRef and Release to the object,
// which owns them; every other method is the object's.
#pragma once

#include <atomic>

#include "runtimes/speech/include/speech.h"
#include "ttsdest/aout.h"

namespace ttsdest {

// The IUnknown part shared by the three.
#define TTSDEST_FORWARD_UNKNOWN                                                                    \
  HRESULT QueryInterface(REFIID iid, void** object) override { return owner_->QueryInterface(iid, object); } \
  ULONG AddRef() override {                                                                        \
    ++refs_;                                                                                       \
    return owner_->AddRef();                                                                       \
  }                                                                                                \
  ULONG Release() override {                                                                       \
    --refs_;                                                                                       \
    return owner_->Release();                                                                      \
  }

// The engine-facing side through which audio arrives. FreeSpace, DataSet and BookMark hand their
// arguments unchanged to the owning CAOut, so all destination state lives there.
class CAIAudioDest final : public speech::IAudioDest {
 public:
  // The owner pointer is not counted: the owner holds this object, so it is alive for as long as
  // this object is.
  explicit CAIAudioDest(CAOut* owner) : owner_(owner) {}
  ~CAIAudioDest() override = default;
  TTSDEST_FORWARD_UNKNOWN
  HRESULT FreeSpace(DWORD* free_bytes, speech::BOOL* eof) override { return owner_->FreeSpace(free_bytes, eof); }
  HRESULT DataSet(void* data, DWORD size) override { return owner_->DataSet(data, size); }
  HRESULT BookMark(DWORD mark_id) override { return owner_->BookMark(mark_id); }

 private:
  CAOut* const owner_;
  // This counts only references taken through this interface. Release returns the owner's count
  // and never deletes this object, so lifetime is decided by the owner alone.
  std::atomic<ULONG> refs_{0};
};

// The control side: flush, level, position, claim, start, stop and wave format. Each call forwards
// to the owner with its arguments unchanged, so any checking of them happens there.
class CAIAudio final : public speech::IAudio {
 public:
  explicit CAIAudio(CAOut* owner) : owner_(owner) {}
  ~CAIAudio() override = default;
  TTSDEST_FORWARD_UNKNOWN
  HRESULT Flush() override { return owner_->Flush(); }
  HRESULT LevelGet(DWORD* level) override { return owner_->LevelGet(level); }
  HRESULT LevelSet(DWORD level) override { return owner_->LevelSet(level); }
  HRESULT PassNotify(void* sink, speech::IID iid) override { return owner_->PassNotify(sink, iid); }
  HRESULT PosnGet(QWORD* position) override { return owner_->PosnGet(position); }
  HRESULT Claim() override { return owner_->Claim(); }
  HRESULT UnClaim() override { return owner_->UnClaim(); }
  HRESULT Start() override { return owner_->Start(); }
  HRESULT Stop() override { return owner_->Stop(); }
  HRESULT TotalGet(QWORD* total) override { return owner_->TotalGet(total); }
  // Both pointers go to the owner as they are; any conversion of position to time happens there.
  HRESULT ToFileTime(QWORD* position, speech::FILETIME* file_time) override {
    return owner_->ToFileTime(position, file_time);
  }
  HRESULT WaveFormatGet(speech::PSDATA format) override { return owner_->WaveFormatGet(format); }
  HRESULT WaveFormatSet(speech::SDATA format) override { return owner_->WaveFormatSet(format); }

 private:
  CAOut* const owner_;
  // As in CAIAudioDest, this moves with AddRef and Release but never frees anything.
  std::atomic<ULONG> refs_{0};
};

// The device side: device number and log level are forwarded to the owner.
class CAIAudioMultiMediaDevice final : public speech::IAudioMultiMediaDevice {
 public:
  explicit CAIAudioMultiMediaDevice(CAOut* owner) : owner_(owner) {}
  ~CAIAudioMultiMediaDevice() override = default;
  TTSDEST_FORWARD_UNKNOWN
  HRESULT CustomMessage(speech::UINT, speech::SDATA) override { return platform::E_NOTIMPL; }
  HRESULT DeviceNumGet(DWORD* device) override { return owner_->DeviceNumGet(device); }
  HRESULT DeviceNumSet(DWORD device) override { return owner_->DeviceNumSet(device); }
  HRESULT SetLogFunction(speech::AudioLogFunction, void*) override;
  HRESULT SetLogLevel(DWORD level) override { return owner_->SetLogLevel(level); }

 private:
  CAOut* const owner_;
  // This counts references through this interface only; the object's lifetime follows the owner's
  // count.
  std::atomic<ULONG> refs_{0};
};

#undef TTSDEST_FORWARD_UNKNOWN

}  // namespace ttsdest
