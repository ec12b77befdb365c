// The settings reader: key tables of [Control], [Voice] and [Signaling], their
// handlers with the value checks, the reading order and the start-up dump.
#include "common/readprof.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/log.h"
#include "common/strsave.h"
#include "platform/kernel/ini.h"

namespace {

// The values in force before any file is read; ResetSettings copies them back. A null LogDir puts
// the log in the machine root. The text defaults point at literals, while text read from the file
// comes from Strsave.
constexpr ControlSettings kControlDefaults{
    .Dialogic = 1,
    .ErrorPopup = 1,
    .HomeDir = "C:\\QRVLX",
    .LogBuffer = 1,
    .LogDir = nullptr,
    .LogFileAppend = 1,
    .LogForce = 0,
    .LogStartup = 0,
    .MaxLogFileSize = 100000,
    .Win95ScBus = 0,
    .AutoRoute = 1,
    .ShowDeviceDialog = 1,
};
constexpr VoiceSettings kVoiceDefaults{
    .FFSecs = 10,
    .MaxHandlesPerChannel = 1,
    .OneSecError = 1,
    .PausePath = "-",
    .PauseSecs = 60,
    .PlayCtlDigits = "y310286455",
    .RingsBeforeAnswer = 1,
    .RWSecs = 10,
    .SVStep = 4,
    .WinkTime = 15,
    .ZZTPath = "-",
    .aLawVoxOnWave = 0,
    .WaveMapper = 1,
};
constexpr SignalingSettings kSignalingDefaults{
    .OnHookBits = "0000",
    .OffHookBits = "1100",
    .RingBits = "0000,1100",
    .HangupBits = "1100,0000",
};

// PlayCtlDigits must have exactly this many characters; SVStep and MaxHandlesPerChannel must lie
// between 1 and these bounds.
constexpr int kPlayCtlDigitsLength = 10;
constexpr int kMaxSVStep = 10;
constexpr int kMaxHandlesPerChannel = 32;
// Room for the NUL-separated list of all key names of a section, and for one value with its
// terminator.
constexpr std::size_t kNamesSize = 4096;
constexpr std::size_t kValueSize = 255;

// One setting: where its variable sits in the section's block, and the type that decides how many
// bytes are written or read there.
struct KeyEntry {
  const char* key;
  std::size_t offset;  // of the variable in the section's block
  SettingType type;
};

// FindKey compares keys with strcmp, so a key spelled in another case, such as logdir, is not
// recognised.
constexpr KeyEntry kControlKeys[] = {
    {"Dialogic", offsetof(ControlSettings, Dialogic), kSettingYesNo},
    {"ErrorPopup", offsetof(ControlSettings, ErrorPopup), kSettingYesNo},
    {"HomeDir", offsetof(ControlSettings, HomeDir), kSettingText},
    {"LogBuffer", offsetof(ControlSettings, LogBuffer), kSettingYesNo},
    {"LogDir", offsetof(ControlSettings, LogDir), kSettingText},
    {"LogFileAppend", offsetof(ControlSettings, LogFileAppend), kSettingYesNo},
    {"LogForce", offsetof(ControlSettings, LogForce), kSettingYesNo},
    {"LogStartup", offsetof(ControlSettings, LogStartup), kSettingYesNo},
    {"MaxLogFileSize", offsetof(ControlSettings, MaxLogFileSize), kSettingLong},
    {"Win95ScBus", offsetof(ControlSettings, Win95ScBus), kSettingYesNo},
    {"AutoRoute", offsetof(ControlSettings, AutoRoute), kSettingYesNo},
    {"ShowDeviceDialog", offsetof(ControlSettings, ShowDeviceDialog), kSettingYesNo},
};

constexpr KeyEntry kVoiceKeys[] = {
    {"FFSecs", offsetof(VoiceSettings, FFSecs), kSettingShort},
    {"MaxHandlesPerChannel", offsetof(VoiceSettings, MaxHandlesPerChannel), kSettingShort},
    {"OneSecError", offsetof(VoiceSettings, OneSecError), kSettingYesNo},
    {"PausePath", offsetof(VoiceSettings, PausePath), kSettingText},
    {"PauseSecs", offsetof(VoiceSettings, PauseSecs), kSettingShort},
    {"PlayCtlDigits", offsetof(VoiceSettings, PlayCtlDigits), kSettingText},
    {"RingsBeforeAnswer", offsetof(VoiceSettings, RingsBeforeAnswer), kSettingShort},
    {"RWSecs", offsetof(VoiceSettings, RWSecs), kSettingShort},
    {"SVStep", offsetof(VoiceSettings, SVStep), kSettingShort},
    {"WinkTime", offsetof(VoiceSettings, WinkTime), kSettingShort},
    {"ZZTPath", offsetof(VoiceSettings, ZZTPath), kSettingText},
    {"aLawVoxOnWave", offsetof(VoiceSettings, aLawVoxOnWave), kSettingYesNo},
    {"WaveMapper", offsetof(VoiceSettings, WaveMapper), kSettingYesNo},
};

constexpr KeyEntry kSignalingKeys[] = {
    {"OnHookBits", offsetof(SignalingSettings, OnHookBits), kSettingText},
    {"OffHookBits", offsetof(SignalingSettings, OffHookBits), kSettingText},
    {"RingBits", offsetof(SignalingSettings, RingBits), kSettingText},
    {"HangupBits", offsetof(SignalingSettings, HangupBits), kSettingText},
};

// Linear search of a key table; returns nullptr for a key the table does not list.
template <std::size_t N>
const KeyEntry* FindKey(const KeyEntry (&table)[N], const char* key) {
  for (const KeyEntry& entry : table) {
    if (std::strcmp(entry.key, key) == 0) return &entry;
  }
  return nullptr;
}

// Stores a value by its type; false for a yes/no value that is neither.
bool Store(void* block, const KeyEntry& entry, const char* value) {
  char* field = static_cast<char*>(block) + entry.offset;
  switch (entry.type) {
    case kSettingByte: {
      auto v = static_cast<std::uint8_t>(std::atoi(value));
      std::memcpy(field, &v, sizeof v);
      return true;
    }
    case kSettingShort: {
      auto v = static_cast<std::int16_t>(std::atoi(value));
      std::memcpy(field, &v, sizeof v);
      return true;
    }
    case kSettingLong: {
      auto v = static_cast<std::int32_t>(std::atol(value));
      std::memcpy(field, &v, sizeof v);
      return true;
    }
    case kSettingText: {
      const char* copy = Strsave(value);
      std::memcpy(field, &copy, sizeof copy);
      return true;
    }
    case kSettingYesNo: {
      std::string lower(value);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::int32_t v;
      if (lower == "yes") {
        v = 1;
      } else if (lower == "no") {
        v = 0;
      } else {
        return false;
      }
      std::memcpy(field, &v, sizeof v);
      return true;
    }
  }
  return false;
}

// Writes key=value lines in table order, reading each field with the same width Store wrote. A
// text that is still null, such as the default LogDir, shows as (null).
template <std::size_t N>
void Dump(const void* block, const KeyEntry (&table)[N]) {
  for (const KeyEntry& entry : table) {
    const char* field = static_cast<const char*>(block) + entry.offset;
    switch (entry.type) {
      case kSettingByte: {
        std::uint8_t v;
        std::memcpy(&v, field, sizeof v);
        LogPrintf("%s=%d\n", entry.key, static_cast<int>(v));
        break;
      }
      case kSettingShort: {
        std::uint16_t v;  // written unsigned
        std::memcpy(&v, field, sizeof v);
        LogPrintf("%s=%d\n", entry.key, static_cast<int>(v));
        break;
      }
      case kSettingLong: {
        std::int32_t v;
        std::memcpy(&v, field, sizeof v);
        LogPrintf("%s=%ld\n", entry.key, static_cast<long>(v));
        break;
      }
      case kSettingText: {
        const char* v;
        std::memcpy(&v, field, sizeof v);
        LogPrintf("%s=%s\n", entry.key, v != nullptr ? v : "(null)");
        break;
      }
      case kSettingYesNo: {
        std::int32_t v;
        std::memcpy(&v, field, sizeof v);
        LogPrintf("%s=%s\n", entry.key, v ? "Yes" : "No");
        break;
      }
    }
  }
}

// Exactly four characters beginning with IPF: IPF7 matches, while IPF10 and IPF do not.
bool IsPromptFileKey(const char* key) {
  return std::strlen(key) == 4 && std::strncmp(key, "IPF", 3) == 0;
}

// Set only while ReadOtherSettings reads [Voice]; at any other time, prompt file keys are dropped.
SectionHandler prompt_file_handler = nullptr;

}  // namespace

// Constant-initialised, so the defaults are in place before any dynamic initialisation runs and
// before any settings are read.
constinit ControlSettings g_Control = kControlDefaults;
constinit VoiceSettings g_Voice = kVoiceDefaults;
constinit SignalingSettings g_Signaling = kSignalingDefaults;
constinit bool g_IsdnAutoAccept = false;

// Restores every default, ISDN auto accept included; text read earlier is replaced by the default
// pointers.
void ResetSettings() {
  g_Control = kControlDefaults;
  g_Voice = kVoiceDefaults;
  g_Signaling = kSignalingDefaults;
  g_IsdnAutoAccept = false;
}


// With a null key, the reader fills names with the section's key names, each ended by NUL, and
// returns their total length. The loop walks them in file order and hands each non-empty value to
// the handler. If a buffer cannot be allocated, error box 30002 shows and nothing is read.
void ReadSection(const char* section, SectionHandler handler) {
  std::unique_ptr<char[]> names(new (std::nothrow) char[kNamesSize]);
  std::unique_ptr<char[]> value(new (std::nothrow) char[kValueSize]);
  if (!names || !value) {
    ErrorBox(30002, "Out of memory, cannot read qrvlx.ini");
    return;
  }
  platform::DWORD length = platform::GetPrivateProfileString(section, nullptr, "", names.get(),
                                                             kNamesSize, kIniFileName);
  // The names[pos] test also stops the walk at an empty name.
  for (platform::DWORD pos = 0; pos < length && names[pos] != '\0';) {
    const char* key = names.get() + pos;
    pos += static_cast<platform::DWORD>(std::strlen(key)) + 1;
    platform::GetPrivateProfileString(section, key, "", value.get(), kValueSize, kIniFileName);
    if (value[0] == '\0') continue;  // an empty value keeps the default
    handler(key, value.get());
  }
}

// An unknown key, or a yes/no value that is neither, shows error 30019, and the setting keeps its
// earlier value.
void ControlHandler(const char* key, const char* value) {
  const KeyEntry* entry = FindKey(kControlKeys, key);
  if (entry == nullptr || !Store(&g_Control, *entry, value)) {
    ErrorBox(30019, "qrvlx.ini, [Control]: Don't understand entry %s=%s", key, value);
  }
}

// The checks run in order. Each rejected value shows its own error box and leaves the setting
// unchanged. Range checks use atoi, so SVStep=abc reads as 0 and is refused.
void VoiceHandler(const char* key, const char* value) {
  if (std::strcmp(key, "PlayCtlDigits") == 0 &&
      std::strlen(value) != static_cast<std::size_t>(kPlayCtlDigitsLength)) {
    ErrorBox(30020, "qrvlx.ini, [Voice]: PlayCtlDigits=%s, must be %d characters in string\n",
             value, kPlayCtlDigitsLength);
    return;
  }
  if (std::strcmp(key, "SVStep") == 0) {
    int step = std::atoi(value);
    if (step < 1 || step > kMaxSVStep) {
      ErrorBox(30021, "qrvlx.ini, [Voice]: SVStep=%s, must be in range 1 .. %d", value, kMaxSVStep);
      return;
    }
  }
  // Keys such as IPF3 go to the prompt file hook and are never stored here, so they never reach
  // the "Don't understand" error, even when no hook is set.
  if (IsPromptFileKey(key)) {
    if (prompt_file_handler != nullptr) prompt_file_handler(key, value);
    return;
  }
  if (std::strcmp(key, "MaxHandlesPerChannel") == 0) {
    int handles = std::atoi(value);
    if (handles < 1 || handles > kMaxHandlesPerChannel) {
      ErrorBox(30022, ".ini, [Voice]: MaxHandlesPerChannel=%s, must be 1 .. %d", value,
               kMaxHandlesPerChannel);
      return;
    }
  }
  const KeyEntry* entry = FindKey(kVoiceKeys, key);
  if (entry == nullptr || !Store(&g_Voice, *entry, value)) {
    ErrorBox(30019, "qrvlx.ini, [Voice]: Don't understand entry %s=%s", key, value);
  }
}

// All four signaling keys are text, which Store always accepts, so only an unknown key is
// reported.
void SignalingHandler(const char* key, const char* value) {
  const KeyEntry* entry = FindKey(kSignalingKeys, key);
  if (entry == nullptr) {
    ErrorBox(30019, "qrvlx.ini, [Signaling]: Don't understand entry %s=%s", key, value);
    return;
  }
  Store(&g_Signaling, *entry, value);
}

// Reads only [Control], the section LogInit takes the log settings from.
void ReadControlSettings() { ReadSection("Control", ControlHandler); }

// Fixed order: [Voice] with the prompt file hook installed, then the tones hook, [Signaling], ISDN
// AutoAccept and the device map hook. Hooks that are absent are skipped.
void ReadOtherSettings(const OtherSettingsHooks& hooks) {
  prompt_file_handler = hooks.prompt_file;
  ReadSection("Voice", VoiceHandler);
  prompt_file_handler = nullptr;
  if (hooks.read_tones != nullptr) hooks.read_tones();
  ReadSection("Signaling", SignalingHandler);
  char value[kValueSize];
  // AutoAccept defaults to No and is compared after upper-casing, so yes or Yes turns it on and
  // any other text turns it off.
  platform::GetPrivateProfileString("ISDN", "AutoAccept", "No", value, sizeof value, kIniFileName);
  std::string upper(value);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  g_IsdnAutoAccept = upper == "YES";
  if (hooks.read_device_map != nullptr) hooks.read_device_map();
}

// Writes the [Control] block in the order of kControlKeys.
void DumpControlSettings() {
  LogPrintf("[Control]\n");
  Dump(&g_Control, kControlKeys);
}

// The leading blank line separates this block from the [Control] block when both are dumped.
void DumpVoiceSettings() {
  LogPrintf("\n[Voice]\n");
  Dump(&g_Voice, kVoiceKeys);
}
