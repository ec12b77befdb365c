// The TTS control CVerbiskCtrl: speaks text on a sound card's wave device or on a
// voice channel through the TTS engine layer, reports words, bookmarks, completion
// and attribute changes as events, and logs under "Vrbsk:" in the shared log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/control/control.h"
#include "platform/kernel/mutex.h"

namespace verbsapi {

inline constexpr const char* kVerbiskProgID = "VERBSK.VerbiskCtrl.1";
inline constexpr const char* kModuleTitle = "Verbisk/SAPI";

// Dispatch ids of _DVerbisk and _DVerbiskEvents.
enum VerbiskDispid : platform::DISPID {
  kDispLog = 1, kDispGetEngineName, kDispGetEngineCount, kDispAssignWaveDevice, kDispAssignDialogicDevice,
  kDispUnAssignDevice, kDispSpeak, kDispSpeakAsync, kDispStop, kDispPause, kDispResume, kDispGetBookMark,
  kDispWaitBookMark, kDispGetWord, kDispWaitWord, kDispIsSpeaking, kDispWaitComplete, kDispGetPitch, kDispSetPitch,
  kDispGetRealTime, kDispSetRealTime, kDispGetSpeed, kDispSetSpeed, kDispGetVolume, kDispSetVolume, kDispDlgAbout,
  kDispDlgGeneral, kDispDlgLexicon, kDispDlgTranslate, kDispSpeakFile, kDispSpeakFileAsync,
};
enum VerbiskEventDispid : platform::DISPID {
  kEventWordPosition = 1, kEventBookMark, kEventComplete, kEventAttributeChange,
};

// The error every method but the engine queries and the assignments raises before
// an engine is assigned.
inline constexpr int kErrNotAssigned = 25511;
inline constexpr const char* kNotAssignedText =
    "A successful call to AssignDevice() has not been made. A TTS Engine and Wave Device must be assigned before "
    "calling this function.";

class CVerbiskCtrl : public platform::Control {
 public:
  CVerbiskCtrl();
  ~CVerbiskCtrl() override;

  std::string ProgID() const override { return kVerbiskProgID; }
  // Instances that ran their start-up in this process.
  static int RunningInstances();

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnAboutBox() override;
  std::string WindowClassName() const override { return "VerbiskCtrl"; }

 private:
  friend struct VerbiskMembers;  // tts/verbisk_members.h

  void Start();
  void Stop();
  void ReleaseInitMutex();

  // The common steps of the methods (tts/verbisk_methods.cpp).
  bool Logging() const { return log_ != 0; }
  void TraceMethod(const char* name) const;
  void TraceState() const;
  void RequireAssigned();
  [[noreturn]] void Raise(long code, const std::string& text);
  void ReturnsOk(const char* name) const;
  void Returns(const char* name, long value) const;
  void SetLogProperty(std::int32_t value);
  // Dispatches messages until done() or a close request; the flags are set by the
  // events that this dispatching delivers.
  void WaitUntil(const bool& first, const bool* second = nullptr);

  // The layer's callbacks; `user` is the control.
  static void CompleteCallback(int handle, long value, void* user);
  static void BookMarkCallback(int handle, long value, void* user);
  static void WordCallback(int handle, long value, void* user);
  static void AttributeCallback(int handle, long value, void* user);

  std::int32_t log_ = 0;
  int device_handle_ = -1;
  int engine_index_ = -1;
  int device_index_ = -1;
  bool started_ = false;
  int init_result_ = 0;
  bool complete_ = false;
  bool bookmark_seen_ = false;
  bool word_seen_ = false;
  long last_bookmark_ = 0;
  long last_word_ = 0;
  int number_ = 0;  // this object's number, for the debug output
  std::optional<platform::Mutex> init_mutex_;
};

}  // namespace verbsapi
