// The settings of qrvlx.ini: the reader and the process-wide settings variables.
//
// qrvlx.ini lives in the Windows directory of the machine root. Sections and keys
// are matched exactly as written, case included. Each known key of [Control],
// [Voice] and [Signaling] has a type and a built-in default; unknown keys and bad
// values are reported with an error box and leave the previous value in force.
// A missing file, a missing section or an empty value changes nothing.
#pragma once

#include <cstdint>

inline constexpr const char* kIniFileName = "qrvlx.ini";

// Value types of the key tables.
enum SettingType : std::uint8_t {
  kSettingByte = 0,   // atoi, low 8 bits
  kSettingShort = 1,  // atoi, 16 bits
  kSettingLong = 2,   // atol, 32 bits
  kSettingText = 3,   // private copy (common/strsave.h)
  kSettingYesNo = 4,  // "yes" 1 / "no" 0 after lower-casing
};

struct ControlSettings {
  std::int32_t Dialogic;
  std::int32_t ErrorPopup;
  const char* HomeDir;
  std::int32_t LogBuffer;
  const char* LogDir;  // nullptr: not set
  std::int32_t LogFileAppend;
  std::int32_t LogForce;
  std::int32_t LogStartup;
  std::int32_t MaxLogFileSize;
  std::int32_t Win95ScBus;
  std::int32_t AutoRoute;
  std::int32_t ShowDeviceDialog;
};

struct VoiceSettings {
  std::int16_t FFSecs;
  std::int16_t MaxHandlesPerChannel;
  std::int32_t OneSecError;
  const char* PausePath;
  std::int16_t PauseSecs;
  const char* PlayCtlDigits;
  std::int16_t RingsBeforeAnswer;
  std::int16_t RWSecs;
  std::int16_t SVStep;
  std::int16_t WinkTime;
  const char* ZZTPath;
  std::int32_t aLawVoxOnWave;
  std::int32_t WaveMapper;
};

struct SignalingSettings {
  const char* OnHookBits;
  const char* OffHookBits;
  const char* RingBits;
  const char* HangupBits;
};

// The process-wide settings, defaults until read.
extern ControlSettings g_Control;
extern VoiceSettings g_Voice;
extern SignalingSettings g_Signaling;
extern bool g_IsdnAutoAccept;  // [ISDN] AutoAccept=YES

// Puts every setting back to its built-in default.
void ResetSettings();

// Called with each key and its (non-empty, trimmed) value in file order.
using SectionHandler = void (*)(const char* key, const char* value);

// Reads every key of a section of qrvlx.ini (names up to 4096 bytes, values up to
// 255 characters), skipping empty values.
void ReadSection(const char* section, SectionHandler handler);

// [Control]; read before the log is opened.
void ReadControlSettings();

// The readers that other parts of the system contribute to ReadOtherSettings.
struct OtherSettingsHooks {
  SectionHandler prompt_file = nullptr;  // [Voice] keys "IPF?"
  void (*read_tones)() = nullptr;        // [Tones]
  void (*read_device_map)() = nullptr;   // [Devices], else [Boards]
};

// [Voice], [Tones], [Signaling], [ISDN] AutoAccept and the device map, in that order.
void ReadOtherSettings(const OtherSettingsHooks& hooks = {});

// The handlers themselves (for callers that read a section on their own).
void ControlHandler(const char* key, const char* value);
void VoiceHandler(const char* key, const char* value);
void SignalingHandler(const char* key, const char* value);

// The start-up dump of [Control] and [Voice] into the log.
void DumpControlSettings();
void DumpVoiceSettings();
