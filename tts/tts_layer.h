// The TTS engine layer: plain functions over the speech library's engines, reached
// by small integer handles.
//
// TTSInit enumerates the installed engine modes once; TTSOpen binds a mode to an
// audio destination (a wave output device through the speech library's multimedia
// destination, or a voice channel through the Dialogic audio destination) and
// returns a handle 1..1024; the speaking functions start a text and return at once.
// What the engine reports (bookmark reached, word position, audio stopped, attribute
// changed) comes back as calls of plain callbacks, on the thread that opened the
// handle, while that thread dispatches its messages.
//
// Every function returns 0 on success and 1 on failure (TTSOpen: -1) and leaves the
// code in the calling thread's last-error value: a Windows, COM or speech-library
// code, or one of the layer's own (tts_codes.h). The mode and handle tables are
// shared by every thread of the process and guarded by one lock.
#pragma once

#include "platform/window/types.h"

// handle, value (marker id, word offset, attribute id, or 0), user value.
using TTSCallback = void (*)(int handle, long value, void* user);
// Where trace lines go (nullptr: the debug output).
using TTSTraceOutput = void (*)(const char* text);

// The largest text a handle speaks, in bytes.
inline constexpr int kTTSMaxText = 12288;
inline constexpr int kTTSMaxHandles = 1024;

int TTSInit();
int TTSExit();
int TTSGetEngineCount(int* count);
int TTSGetEngineName(char* buffer, int size, int engine_index);
// Returns the handle or -1.
int TTSOpen(int engine_index, int device_index, bool dialogic);
int TTSClose(int handle);

int TTSSpeak(int handle, const char* text, int length, int start, int tagged, TTSCallback attribute,
             TTSCallback bookmark, TTSCallback complete, TTSCallback word, void* user);
int TTSSpeakFile(int handle, const char* file_name, int start, int tagged, TTSCallback attribute,
                 TTSCallback bookmark, TTSCallback complete, TTSCallback word, void* user);
int TTSStop(int handle);
// True unless the handle is speaking.
bool TTSIsComplete(int handle);
// `word_position` may be nullptr.
int TTSPause(int handle, long* word_position);
int TTSResume(int handle, int offset);

int TTSGetPitch(int handle, long* value);
int TTSSetPitch(int handle, long value);
int TTSGetRealTime(int handle, long* value);
int TTSSetRealTime(int handle, long value);
int TTSGetSpeed(int handle, long* value);
int TTSSetSpeed(int handle, long value);
int TTSGetVolume(int handle, long* value);
int TTSSetVolume(int handle, long value);

int TTSDlgAbout(int handle, platform::HWND parent);
int TTSDlgGeneral(int handle, platform::HWND parent);
int TTSDlgLexicon(int handle, platform::HWND parent);
int TTSDlgTranslate(int handle, platform::HWND parent);

void SetLog(int verbose);
void TTSSetTraceOutput(TTSTraceOutput output, bool line_feed);
// "%d (0x%x) '<name>'" for a code, -1 for the calling thread's last error. The text
// lives in a buffer of the calling thread until its next call.
const char* TTSErrorName(long code);
