// Speaking: texts and text files, stop, pause and resume, and what the engine's
// notifications do to a handle.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/com/com.h"
#include "platform/kernel/file.h"
#include "tts/layer_internal.h"
#include "tts/tts_codes.h"

using namespace tts;

namespace {

// Pointers and callbacks are cut to unsigned so they print in the %x traces below; on wider
// pointers only the low bits show.
unsigned Address(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }
unsigned Address(TTSCallback f) { return Address(reinterpret_cast<const void*>(f)); }

// Gives the record's text from its start offset to the engine; the caller holds
// the lock. The engine's result.
long StartSpeech(HandleRecord& record) {
  // The record's text buffer is zero-filled past its length, so strlen from the start offset stops
  // at the text's end, or at an earlier zero byte. The engine gets a fresh task-memory copy whose
  // terminator is counted in the size, and that copy is freed after TextData returns.
  const auto start = static_cast<std::size_t>(record.start_offset);
  const std::size_t rest = std::strlen(record.text.data() + start);
  void* block = platform::CoTaskMemAlloc(rest + 1);
  if (block == nullptr) return platform::E_OUTOFMEMORY;
  std::memset(block, 0, rest + 1);
  std::memcpy(block, record.text.data() + start, rest);
  // Marked speaking before the engine gets the text, so TTSIsComplete reports busy from here until
  // an audio stop clears the flag.
  record.speaking = true;
  const platform::HRESULT hr =
      record.central->TextData(speech::CHARSET_TEXT, record.tagged != 0 ? speech::TTSDATAFLAG_TAGGED : 0,
                               speech::SDATA{block, static_cast<platform::DWORD>(rest + 1)},
                               record.buffer_sink.Get(), speech::IID_ITTSBufNotifySink);
  platform::CoTaskMemFree(block);
  // A refused text never starts, so no audio stop will end it.
  if (hr != platform::S_OK) record.speaking = false;
  return hr;
}

long Speak(int handle, const char* text, int length, int start, int tagged, TTSCallback attribute,
           TTSCallback bookmark, TTSCallback complete, TTSCallback word, void* user) {
  std::lock_guard lock(Layer().lock);
  HandleRecord* record = FindRecord(handle);
  if (record == nullptr) return TERR_BADDEVICEHANDLE;
  // Both argument checks come before anything in the record changes, so a rejected call leaves the
  // previous text and callbacks in place for a later resume.
  if (length > kTTSMaxText) {
    Trace("TTSAddBuffer(0x%x, %d) buffer is too big.", Address(text), length);
    return TERR_TOOLONG;
  }
  if (length < 0 || (text == nullptr && length > 0)) return TERR_BADPARAMETER;
  record->attribute = attribute;
  record->bookmark = bookmark;
  record->complete = complete;
  record->word = word;
  record->user = user;
  // The text may be the record's own (a resume): copy it out first.
  const std::string copy(text == nullptr ? "" : std::string(text, static_cast<std::size_t>(length)));
  record->text.fill('\0');
  std::memcpy(record->text.data(), copy.data(), copy.size());
  record->text_length = length;
  record->tagged = tagged;
  // The start offset is clamped into 0..length: start -5 becomes 0, and start 50 with length 20
  // becomes 20, which hands the engine an empty text.
  record->start_offset = std::clamp(start, 0, length);
  return StartSpeech(*record);
}

}  // namespace

int TTSSpeak(int handle, const char* text, int length, int start, int tagged, TTSCallback attribute,
             TTSCallback bookmark, TTSCallback complete, TTSCallback word, void* user) {
  Trace("TTSSpeak(%d, 0x%x, %d, %d, %d, 0x%x, 0x%x, 0x%x, 0x%x)", handle, Address(text), length, start, tagged,
        Address(attribute), Address(bookmark), Address(complete), Address(word));
  const long code = Speak(handle, text, length, start, tagged, attribute, bookmark, complete, word, user);
  // Success is traced only in verbose mode; failures are always traced.
  if (code != 0 || Verbose()) {
    Trace("TTSSpeak(%d, 0x%x, %d, %d, %d, 0x%x, 0x%x, 0x%x, 0x%x) returns %s", handle, Address(text), length, start,
          tagged, Address(attribute), Address(bookmark), Address(complete), Address(word), TTSErrorName(code));
  }
  return code == 0 ? Succeed() : Fail(code);
}

int TTSSpeakFile(int handle, const char* file_name, int start, int tagged, TTSCallback attribute,
                 TTSCallback bookmark, TTSCallback complete, TTSCallback word, void* user) {
  const char* name = file_name == nullptr ? "" : file_name;
  Trace("TTSSpeakFile(%d, '%s', %d, %d, 0x%x, 0x%x, 0x%x, 0x%x)", handle, name, start, tagged, Address(attribute),
        Address(bookmark), Address(complete), Address(word));
  long code = 0;
  {
    // The handle is checked first, under the lock, so a bad handle is reported without touching
    // the file. The lock is released while the file is read, and Speak takes it again.
    std::lock_guard lock(Layer().lock);
    if (FindRecord(handle) == nullptr) code = TERR_BADDEVICEHANDLE;
  }
  std::string text;
  if (code == 0) {
    auto file = platform::File::Open(name, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::OPEN_EXISTING);
    if (!file) {
      code = static_cast<long>(file.error());
      Trace("TTSSpeakFile(%d, '%s', ...) open file failed with error %d.", handle, name, static_cast<int>(code));
    } else {
      // At most kTTSMaxText bytes are read, so a longer file is cut rather than refused: a
      // 20000-byte file speaks its first 12288 bytes. A zero read ends the loop at end of file,
      // and a negative read is taken as the negated error code.
      text.resize(kTTSMaxText);
      std::size_t got = 0;
      while (got < text.size()) {
        const long n = file->Read(text.data() + got, text.size() - got);
        if (n < 0) {
          code = -n;
          Trace("TTSSpeakFile(%d, '%s', ...) read file failed.", handle, name);
          break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
      }
      // Spoken up to the first zero byte, as a text is.
      text.resize(std::strlen(text.c_str()));
    }
  }
  if (code == 0) {
    code = Speak(handle, text.c_str(), static_cast<int>(text.size()), start, tagged, attribute, bookmark, complete,
                 word, user);
  }
  Trace("TTSSpeakFile(%d, '%s', %d, %d, 0x%x, 0x%x, 0x%x, 0x%x) returns %s", handle, name, start, tagged,
        Address(attribute), Address(bookmark), Address(complete), Address(word), TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

namespace {

// AudioReset on the handle's engine: the speech ends (its audio stop follows) and
// queued texts go. Returns the code; *word_position gets the last word reported.
long Reset(int handle, long* word_position) {
  std::lock_guard lock(Layer().lock);
  HandleRecord* record = FindRecord(handle);
  if (record == nullptr) return TERR_BADDEVICEHANDLE;
  // The engine's AudioReset result is the returned code. The last word position is reported even
  // when the reset fails.
  const platform::HRESULT hr = record->central->AudioReset();
  if (word_position != nullptr) *word_position = record->word_position;
  return hr;
}

}  // namespace

// Stop and pause both reset the engine. Either way the record keeps its text, offset and
// callbacks, so TTSResume can continue after both.
int TTSStop(int handle) {
  Trace("TTSStop(%d)", handle);
  const long code = Reset(handle, nullptr);
  Trace("TTSStop(%d) returns %s", handle, TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

int TTSPause(int handle, long* word_position) {
  Trace("TTSPause(%d)", handle);
  const long code = Reset(handle, word_position);
  Trace("TTSPause(%d, 0x%x) returns %s", handle, Address(word_position), TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

int TTSResume(int handle, int offset) {
  Trace("TTSResume(%d, %d)", handle, offset);
  long code = 0;
  {
    std::lock_guard lock(Layer().lock);
    HandleRecord* record = FindRecord(handle);
    if (record == nullptr) {
      code = TERR_BADDEVICEHANDLE;
    } else {
      // Restarts the saved text at the last reported word position plus offset, with the saved
      // tagging, callbacks and user value. A negative offset backs up: word position 112 with
      // offset -10 restarts at byte 102. Speak clamps the result into the text.
      code = Speak(handle, record->text.data(), static_cast<int>(record->text_length),
                   static_cast<int>(record->word_position) + offset, record->tagged, record->attribute,
                   record->bookmark, record->complete, record->word, record->user);
    }
  }
  Trace("TTSResume(%d, %d) returns %s", handle, offset, TTSErrorName(code));
  return code == 0 ? Succeed() : Fail(code);
}

bool TTSIsComplete(int handle) {
  Trace("TTSIsComplete(%d)", handle);
  // An unknown handle answers true but leaves TERR_BADDEVICEHANDLE as the last error, so only the
  // error tells it apart from a finished speech. A speaking handle answers false with TERR_BUSY.
  bool speaking = false;
  {
    std::lock_guard lock(Layer().lock);
    HandleRecord* record = FindRecord(handle);
    if (record == nullptr) {
      Trace("TTSIsComplete(%d) returns %s (%s)", handle, "TRUE", TTSErrorName(TERR_BADDEVICEHANDLE));
      Fail(TERR_BADDEVICEHANDLE);
      return true;
    }
    speaking = record->speaking;
  }
  Trace("TTSIsComplete(%d) returns %s (%s)", handle, speaking ? "FALSE" : "TRUE",
        TTSErrorName(speaking ? TERR_BUSY : 0));
  if (speaking) {
    Fail(TERR_BUSY);
    return false;
  }
  Succeed();
  return true;
}

namespace tts {

namespace {

// Holds a callback and its user value, copied out under the lock so the callback runs after the
// lock is released. A callback that calls back into the layer, which takes the same lock,
// therefore does not run under it.
struct Call {
  TTSCallback callback = nullptr;
  void* user = nullptr;
};

}  // namespace

void OnBookMark(int handle, unsigned long mark) {
  Call call;
  {
    std::lock_guard lock(Layer().lock);
    if (HandleRecord* record = FindRecord(handle)) call = {record->bookmark, record->user};
  }
  if (call.callback) call.callback(handle, static_cast<long>(mark), call.user);
}

void OnWordPosition(int handle, unsigned long offset) {
  Call call;
  long position = 0;
  {
    std::lock_guard lock(Layer().lock);
    if (HandleRecord* record = FindRecord(handle)) {
      // The engine's offset counts from the start of the text it was given, so the start offset is
      // added back. With start 100 and engine offset 12 the word position becomes 112, which
      // TTSPause reports and TTSResume continues from.
      position = static_cast<long>(offset) + record->start_offset;
      record->word_position = position;
      call = {record->word, record->user};
    }
  }
  if (call.callback) call.callback(handle, position, call.user);
}

void OnAudioStart(int handle) {
  std::lock_guard lock(Layer().lock);
  if (HandleRecord* record = FindRecord(handle)) record->speaking = true;
}

// Clearing the flag here ends the busy state that StartSpeech set. The completion callback always
// gets 0 as its value.
void OnAudioStop(int handle) {
  Call call;
  {
    std::lock_guard lock(Layer().lock);
    if (HandleRecord* record = FindRecord(handle)) {
      record->speaking = false;
      call = {record->complete, record->user};
    }
  }
  if (call.callback) call.callback(handle, 0, call.user);
}

void OnAttributeChanged(int handle, unsigned long attribute) {
  Call call;
  {
    std::lock_guard lock(Layer().lock);
    if (HandleRecord* record = FindRecord(handle)) call = {record->attribute, record->user};
  }
  if (call.callback) call.callback(handle, static_cast<long>(attribute), call.user);
}

}  // namespace tts
