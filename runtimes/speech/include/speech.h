// The speech library's interface: a SAPI-4-shaped text-to-speech API.
//
// libspeech.so (the Linux form of "SPEECH.DLL") is an in-process COM server with two
// classes, written into the registry stand-in by its DllRegisterServer:
//   CLSID_TTSEnumerator  the engine enumerator: ITTSEnumA lists the engine modes (one
//                        per libespeak-ng voice), ITTSFindA selects one; Select binds a
//                        mode to an audio destination and hands back its ITTSCentralA.
//   CLSID_MMAudioDest    the multimedia audio destination over the platform's wave
//                        devices (IAudio, IAudioDest, IAudioMultiMediaDevice).
// A program may also give Select an audio destination of its own: any object that
// answers IAudio and IAudioDest and reports through IAudioDestNotifySink.
//
// How an engine speaks. TextData queues a text and returns at once. The engine's text
// is synthesised, clause by clause, on one thread of the library that serves every
// engine of the process, so a long text on one engine never holds up another. Its
// audio is 16-bit mono PCM at one of 11025, 8000 or 6000 Hz, the first that the
// destination's WaveFormatSet accepts at Select. Everything the engine does with the
// destination (Claim, Start, DataSet, BookMark, Flush, UnClaim), and every
// notification it makes, happens on the thread that called Select, from that
// thread's message dispatching: a thread that owns an engine must pump messages.
//
// Notifications, per text given to TextData:
//   ITTSNotifySinkA::AudioStart   once, when the text's turn comes (also for an empty
//                                 text), then ITTSBufNotifySink::TextDataStarted;
//   ITTSBufNotifySink::WordPosition(offset)  as each word is heard: the engine puts a
//                                 destination BookMark before each word's audio and
//                                 reports the word when the destination reports that
//                                 bookmark reached; a flushed bookmark is no word;
//   ITTSBufNotifySink::BookMark(id)  likewise for each tag <mark name="id"/>;
//   ITTSBufNotifySink::TextDataDone, then ITTSNotifySinkA::AudioStop  once, when the
//                                 text's last audio has been played, or when
//                                 AudioReset discards it.
// Offsets are UTF-8 byte offsets in the text as given, tags included.
//
// Texts. The character set is CHARSET_TEXT: UTF-8, at most kMaxTextBytes bytes up to
// the first zero byte. Invalid UTF-8 gives TTSERR_INVALIDCHAR, a longer text
// TTSERR_QUEUEFULL. With TTSDATAFLAG_TAGGED the only tag is <mark name="N"/> (N a
// decimal number below 2^32, quotes single or double, blanks allowed before "/>");
// any other '<' or a broken tag gives TTSERR_INVALIDPARAM and nothing is spoken.
// Without the flag the text is spoken as it stands.
//
// Attributes (ITTSAttributesA), out-of-range values give TTSERR_VALUEOUTOFRANGE:
//   pitch      kPitchMin..kPitchMax, default kPitchDefault (the voice's base pitch
//              at 50; each step is about 1/50 of an octave's span)
//   speed      kSpeedMin..kSpeedMax words per minute, default kSpeedDefault
//   volume     low word left, high word right, 0..0xFFFF each; the louder of the two
//              is used; default 0xFFFFFFFF (the voice's full level)
//   real time  kRealTimeMin..kRealTimeMax, default 100: kept and reported; synthesis
//              always runs as fast as the machine allows
// A change takes effect with the next text and is reported by AttribChanged.
//
// Synthesised audio is cached (with its word and mark positions), keyed by mode,
// text, tags flag, attributes and format: a repeated text is handed over without
// being synthesised again. The cache's size in KiB is the decimal string value
// "SizeKB" of the key kCacheSettingsKey (HKEY_LOCAL_MACHINE), read when an engine is
// selected; default kCacheDefaultKiB; 0 turns the cache off.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"
#include "platform/kernel/last_error.h"
#include "platform/window/types.h"

namespace speech {

using platform::BOOL;
using platform::DWORD;
using platform::GUID;
using platform::HRESULT;
using platform::HWND;
using platform::IID;
using platform::IUnknown;
using platform::REFIID;
using platform::UINT;
using platform::ULONG;
using WORD = std::uint16_t;
using QWORD = std::uint64_t;
using LANGID = std::uint16_t;
using CHAR = char;

// ---- sizes and records ----

inline constexpr int TTSI_NAMELEN = 262;
inline constexpr int TTSI_STYLELEN = 262;
inline constexpr int LANG_LEN = 64;

struct LANGUAGEA {
  LANGID LanguageID;
  CHAR szDialect[LANG_LEN];
};

// One engine mode.
struct TTSMODEINFOA {
  GUID gEngineID;
  CHAR szMfgName[TTSI_NAMELEN];
  CHAR szProductName[TTSI_NAMELEN];
  GUID gModeID;
  CHAR szModeName[TTSI_NAMELEN];
  LANGUAGEA language;
  CHAR szSpeaker[TTSI_NAMELEN];
  CHAR szStyle[TTSI_STYLELEN];
  WORD wGender;
  WORD wAge;
  DWORD dwFeatures;
  DWORD dwInterfaces;
  DWORD dwEngineFeatures;
};
static_assert(sizeof(TTSMODEINFOA) == 1424, "TTSMODEINFOA is a fixed 1424-byte record");
using PTTSMODEINFOA = TTSMODEINFOA*;

// Ranks given to ITTSFindA::Find with a wanted mode: how much each field counts.
struct TTSMODEULONGS {
  ULONG gEngineID, szMfgName, szProductName, gModeID, szModeName, LanguageID, szDialect, szSpeaker, szStyle,
      wGender, wAge, dwFeatures, dwInterfaces, dwEngineFeatures;
};
using PTTSMODEULONGS = TTSMODEULONGS*;

// A block of data and its size in bytes.
struct SDATA {
  void* pData;
  DWORD dwSize;
};
using PSDATA = SDATA*;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// The mouth shape of a visual notification (this engine sends none).
struct TTSMOUTH {
  std::uint8_t bMouthHeight, bMouthWidth, bMouthUpturn, bJawOpen, bTeethUpperVisible, bTeethLowerVisible,
      bTonguePosn, bLipTension;
};
using PTTSMOUTH = TTSMOUTH*;

enum VOICECHARSET : int { CHARSET_TEXT = 0, CHARSET_IPAPHONETIC = 1, CHARSET_ENGINEPHONETIC = 2 };

inline constexpr DWORD TTSDATAFLAG_TAGGED = 0x1;

inline constexpr WORD GENDER_NEUTRAL = 0;
inline constexpr WORD GENDER_FEMALE = 1;
inline constexpr WORD GENDER_MALE = 2;

// dwInterfaces bits of a mode.
inline constexpr DWORD TTSI_ILEXPRONOUNCE = 0x1;
inline constexpr DWORD TTSI_ITTSATTRIBUTES = 0x2;
inline constexpr DWORD TTSI_ITTSCENTRAL = 0x4;
inline constexpr DWORD TTSI_ITTSDIALOGS = 0x8;

// dwFeatures bits of a mode.
inline constexpr DWORD TTSFEATURE_ANYWORD = 0x1;
inline constexpr DWORD TTSFEATURE_VOLUME = 0x2;
inline constexpr DWORD TTSFEATURE_SPEED = 0x4;
inline constexpr DWORD TTSFEATURE_PITCH = 0x8;
inline constexpr DWORD TTSFEATURE_TAGGED = 0x10;
inline constexpr DWORD TTSFEATURE_WORDPOSITION = 0x1000;

// AttribChanged codes.
inline constexpr DWORD TTSNSAC_REALTIME = 0;
inline constexpr DWORD TTSNSAC_PITCH = 1;
inline constexpr DWORD TTSNSAC_SPEED = 2;
inline constexpr DWORD TTSNSAC_VOLUME = 3;

// Attribute ranges of this engine.
inline constexpr WORD kPitchMin = 0;
inline constexpr WORD kPitchMax = 100;
inline constexpr WORD kPitchDefault = 50;
inline constexpr DWORD kSpeedMin = 80;
inline constexpr DWORD kSpeedMax = 450;
inline constexpr DWORD kSpeedDefault = 175;
inline constexpr DWORD kVolumeDefault = 0xFFFFFFFF;
inline constexpr DWORD kRealTimeMin = 10;
inline constexpr DWORD kRealTimeMax = 1000;
inline constexpr DWORD kRealTimeDefault = 100;

// The multimedia destination holds this much audio: its FreeSpace with nothing queued.
inline constexpr DWORD kMMAudioDestQueueSeconds = 2;

// Texts and queue.
inline constexpr DWORD kMaxTextBytes = 65536;

// The cache's setting.
inline constexpr const char* kCacheSettingsKey = "SOFTWARE\\Speech\\Cache";
inline constexpr DWORD kCacheDefaultKiB = 8192;

// ---- result codes ----

inline constexpr HRESULT MakeSpeechError(unsigned code) {
  return platform::MAKE_HRESULT(1, platform::FACILITY_ITF, code);
}

// Audio destinations.
inline constexpr HRESULT AUDERR_NONE = platform::S_OK;
inline constexpr HRESULT AUDERR_BADDEVICEID = MakeSpeechError(0x301);
inline constexpr HRESULT AUDERR_NEEDWAVEFORMAT = MakeSpeechError(0x302);
inline constexpr HRESULT AUDERR_NOTSUPPORTED = platform::E_NOTIMPL;
inline constexpr HRESULT AUDERR_NOTENOUGHDATA = MakeSpeechError(0x201);
inline constexpr HRESULT AUDERR_NOTIMPLEMENTED = platform::E_NOTIMPL;
inline constexpr HRESULT AUDERR_WAVEFORMATNOTSUPPORTED = MakeSpeechError(0x202);
inline constexpr HRESULT AUDERR_WAVEDEVICEBUSY = MakeSpeechError(0x203);
inline constexpr HRESULT AUDERR_INVALIDPARAM = platform::E_INVALIDARG;
inline constexpr HRESULT AUDERR_INVALIDNOTIFYSINK = MakeSpeechError(0x319);
inline constexpr HRESULT AUDERR_ALREADYCLAIMED = MakeSpeechError(0x31D);
inline constexpr HRESULT AUDERR_NOTCLAIMED = MakeSpeechError(0x31E);
inline constexpr HRESULT AUDERR_ALREADYSTARTED = MakeSpeechError(0x320);
inline constexpr HRESULT AUDERR_NOTSTARTED = MakeSpeechError(0x321);

// Engines.
inline constexpr HRESULT TTSERR_NONE = platform::S_OK;
inline constexpr HRESULT TTSERR_INVALIDINTERFACE = platform::E_NOINTERFACE;
inline constexpr HRESULT TTSERR_OUTOFDISK = MakeSpeechError(0x205);
inline constexpr HRESULT TTSERR_NOTSUPPORTED = platform::E_NOTIMPL;
inline constexpr HRESULT TTSERR_VALUEOUTOFRANGE = platform::E_UNEXPECTED;
inline constexpr HRESULT TTSERR_INVALIDWINDOW = MakeSpeechError(0x204);
inline constexpr HRESULT TTSERR_INVALIDPARAM = platform::E_INVALIDARG;
inline constexpr HRESULT TTSERR_INVALIDMODE = platform::E_FAIL;
inline constexpr HRESULT TTSERR_INVALIDKEY = MakeSpeechError(0x209);
inline constexpr HRESULT TTSERR_WAVEFORMATNOTSUPPORTED = AUDERR_WAVEFORMATNOTSUPPORTED;
inline constexpr HRESULT TTSERR_INVALIDCHAR = MakeSpeechError(0x208);
inline constexpr HRESULT TTSERR_QUEUEFULL = MakeSpeechError(0x20A);
inline constexpr HRESULT TTSERR_WAVEDEVICEBUSY = AUDERR_WAVEDEVICEBUSY;
inline constexpr HRESULT TTSERR_NOTPAUSED = MakeSpeechError(0x501);
inline constexpr HRESULT TTSERR_ALREADYPAUSED = MakeSpeechError(0x502);

// ---- identifiers ----

// {D67C0280-C743-11CD-80E5-00AA003E4B50}
inline constexpr GUID CLSID_TTSEnumerator{0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {CB96B400-C743-11CD-80E5-00AA003E4B50}
inline constexpr GUID CLSID_MMAudioDest{0xCB96B400, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {05EB6C6A-DBAB-11CD-B3CA-00AA0047BA4F}
inline constexpr IID IID_ITTSCentralA{0x05EB6C6A, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {05EB6C6B-DBAB-11CD-B3CA-00AA0047BA4F}
inline constexpr IID IID_ITTSDialogsA{0x05EB6C6B, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {05EB6C6D-DBAB-11CD-B3CA-00AA0047BA4F}
inline constexpr IID IID_ITTSEnumA{0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {05EB6C6E-DBAB-11CD-B3CA-00AA0047BA4F}
inline constexpr IID IID_ITTSFindA{0x05EB6C6E, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {05EB6C6F-DBAB-11CD-B3CA-00AA0047BA4F}
inline constexpr IID IID_ITTSNotifySinkA{0x05EB6C6F, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {0FD6E2A1-E77D-11CD-B3CA-00AA0047BA4F}
inline constexpr IID IID_ITTSAttributesA{0x0FD6E2A1, 0xE77D, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {E4963D40-C743-11CD-80E5-00AA003E4B50}
inline constexpr IID IID_ITTSBufNotifySink{0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {F546B340-C743-11CD-80E5-00AA003E4B50}
inline constexpr IID IID_IAudio{0xF546B340, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {2EC34DA0-C743-11CD-80E5-00AA003E4B50}
inline constexpr IID IID_IAudioDest{0x2EC34DA0, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {ACB08C00-C743-11CD-80E5-00AA003E4B50}
inline constexpr IID IID_IAudioDestNotifySink{0xACB08C00, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {B68AD320-C743-11CD-80E5-00AA003E4B50}
inline constexpr IID IID_IAudioMultiMediaDevice{0xB68AD320, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// The engine of every mode of this library: {6D2A5E10-3B1C-4E8A-9F27-51C0A8E4B7D3}
inline constexpr GUID kEspeakEngineId{0x6D2A5E10, 0x3B1C, 0x4E8A, {0x9F, 0x27, 0x51, 0xC0, 0xA8, 0xE4, 0xB7, 0xD3}};

// ---- interfaces ----

class ITTSNotifySinkA : public IUnknown {
 public:
  virtual HRESULT AttribChanged(DWORD attribute) = 0;
  virtual HRESULT AudioStart(QWORD time_stamp) = 0;
  virtual HRESULT AudioStop(QWORD time_stamp) = 0;
  virtual HRESULT Visual(QWORD time_stamp, CHAR ipa_phoneme, CHAR engine_phoneme, DWORD hints, PTTSMOUTH mouth) = 0;

 protected:
  ~ITTSNotifySinkA() override = default;
};

class ITTSBufNotifySink : public IUnknown {
 public:
  virtual HRESULT TextDataDone(QWORD time_stamp, DWORD flags) = 0;
  virtual HRESULT TextDataStarted(QWORD time_stamp) = 0;
  virtual HRESULT BookMark(QWORD time_stamp, DWORD mark_id) = 0;
  virtual HRESULT WordPosition(QWORD time_stamp, DWORD byte_offset) = 0;

 protected:
  ~ITTSBufNotifySink() override = default;
};

class ITTSCentralA : public IUnknown {
 public:
  virtual HRESULT Inject(const char* tag) = 0;
  virtual HRESULT ModeGet(PTTSMODEINFOA mode) = 0;
  virtual HRESULT Phoneme(VOICECHARSET charset, DWORD flags, SDATA text, PSDATA phonemes) = 0;
  virtual HRESULT PosnGet(QWORD* position) = 0;
  // notify_sink: an ITTSBufNotifySink (iid IID_ITTSBufNotifySink) or nullptr.
  virtual HRESULT TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* notify_sink, IID notify_iid) = 0;
  virtual HRESULT ToFileTime(QWORD* time_stamp, FILETIME* file_time) = 0;
  virtual HRESULT AudioPause() = 0;
  virtual HRESULT AudioResume() = 0;
  // Ends the text being spoken and discards the queued ones.
  virtual HRESULT AudioReset() = 0;
  // notify_sink: an ITTSNotifySinkA (iid IID_ITTSNotifySinkA).
  virtual HRESULT Register(void* notify_sink, IID notify_iid, DWORD* key) = 0;
  virtual HRESULT UnRegister(DWORD key) = 0;

 protected:
  ~ITTSCentralA() override = default;
};

class ITTSAttributesA : public IUnknown {
 public:
  virtual HRESULT PitchGet(WORD* pitch) = 0;
  virtual HRESULT PitchSet(WORD pitch) = 0;
  virtual HRESULT RealTimeGet(DWORD* real_time) = 0;
  virtual HRESULT RealTimeSet(DWORD real_time) = 0;
  virtual HRESULT SpeedGet(DWORD* speed) = 0;
  virtual HRESULT SpeedSet(DWORD speed) = 0;
  virtual HRESULT VolumeGet(DWORD* volume) = 0;
  virtual HRESULT VolumeSet(DWORD volume) = 0;

 protected:
  ~ITTSAttributesA() override = default;
};

// The dialogs are shown through the platform's prompter; title nullptr: the default.
class ITTSDialogsA : public IUnknown {
 public:
  virtual HRESULT AboutDlg(HWND parent, const char* title) = 0;
  virtual HRESULT LexiconDlg(HWND parent, const char* title) = 0;
  virtual HRESULT GeneralDlg(HWND parent, const char* title) = 0;
  virtual HRESULT TranslateDlg(HWND parent, const char* title) = 0;

 protected:
  ~ITTSDialogsA() override = default;
};

class ITTSEnumA : public IUnknown {
 public:
  // Copies up to `count` modes; S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG count, PTTSMODEINFOA modes, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(ITTSEnumA** copy) = 0;
  // audio: the destination's IUnknown; the engine keeps a reference.
  virtual HRESULT Select(GUID mode_id, ITTSCentralA** central, IUnknown* audio) = 0;

 protected:
  ~ITTSEnumA() override = default;
};

class ITTSFindA : public IUnknown {
 public:
  // The mode that matches `wanted` best under the ranks (nullptr: equal ranks).
  virtual HRESULT Find(PTTSMODEINFOA wanted, PTTSMODEULONGS ranks, PTTSMODEINFOA found) = 0;
  virtual HRESULT Select(GUID mode_id, ITTSCentralA** central, IUnknown* audio) = 0;

 protected:
  ~ITTSFindA() override = default;
};

// ---- audio destinations ----

class IAudioDestNotifySink : public IUnknown {
 public:
  virtual HRESULT AudioStop(WORD reason) = 0;
  virtual HRESULT AudioStart() = 0;
  virtual HRESULT FreeSpace(DWORD free_bytes, BOOL eof) = 0;
  virtual HRESULT BookMark(DWORD mark_id, BOOL flushed) = 0;

 protected:
  ~IAudioDestNotifySink() override = default;
};

class IAudio : public IUnknown {
 public:
  virtual HRESULT Flush() = 0;
  virtual HRESULT LevelGet(DWORD* level) = 0;
  virtual HRESULT LevelSet(DWORD level) = 0;
  virtual HRESULT PassNotify(void* notify_sink, IID notify_iid) = 0;
  virtual HRESULT PosnGet(QWORD* position) = 0;
  virtual HRESULT Claim() = 0;
  virtual HRESULT UnClaim() = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT TotalGet(QWORD* total) = 0;
  virtual HRESULT ToFileTime(QWORD* position, FILETIME* file_time) = 0;
  // The block holds a WAVEFORMATEX (18 bytes); WaveFormatGet's comes from CoTaskMemAlloc.
  virtual HRESULT WaveFormatGet(PSDATA format) = 0;
  virtual HRESULT WaveFormatSet(SDATA format) = 0;

 protected:
  ~IAudio() override = default;
};

class IAudioDest : public IUnknown {
 public:
  virtual HRESULT FreeSpace(DWORD* free_bytes, BOOL* eof) = 0;
  virtual HRESULT DataSet(void* data, DWORD size) = 0;
  virtual HRESULT BookMark(DWORD mark_id) = 0;

 protected:
  ~IAudioDest() override = default;
};

// The three SAPI methods, then two of this system's own that a destination may leave
// unimplemented (E_NOTIMPL): where it logs and how much.
using AudioLogFunction = void (*)(void* context, const char* text);
class IAudioMultiMediaDevice : public IUnknown {
 public:
  virtual HRESULT CustomMessage(UINT message, SDATA data) = 0;
  virtual HRESULT DeviceNumGet(DWORD* device) = 0;
  virtual HRESULT DeviceNumSet(DWORD device) = 0;
  virtual HRESULT SetLogFunction(AudioLogFunction function, void* context) = 0;
  virtual HRESULT SetLogLevel(DWORD level) = 0;

 protected:
  ~IAudioMultiMediaDevice() override = default;
};

// The 18-byte wave format record destinations negotiate with (WAVEFORMATEX without
// extra bytes).
#pragma pack(push, 2)
struct WaveFormat {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

}  // namespace speech

// Diagnostics of the library, for tests and benchmarks (C linkage, looked up with
// dlsym in the loaded library): texts synthesised so far in this process, a cache hit
// not counted; and the cache's current content in bytes.
extern "C" {
using SpeechCounterFn = std::uint64_t (*)();
__attribute__((visibility("default"))) std::uint64_t SpeechSynthesizedTextCount();
__attribute__((visibility("default"))) std::uint64_t SpeechCachedBytes();
}
