// Speaking texts and files, stopping, pausing and resuming, and the reads and
// waits of words, bookmarks and completion.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/log.h"
#include "platform/kernel/last_error.h"
#include "tts/tts_layer.h"
#include "tts/verbisk_common.h"
#include "tts/verbisk_members.h"

namespace verbsapi {

namespace {

// Reads the thread's last error and reinterprets it as a signed 32-bit value, so a code with its
// top bit set comes out as a negative long.
long LayerError() { return static_cast<std::int32_t>(platform::GetLastError()); }

constexpr const char* kSpeakHint =
    "  Please make sure you have successfully Assigned an engine and wave device first.";
constexpr const char* kStartedHint = "  Please make sure you have successfully started a Speak().";

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// Registers every speaking method of the control with AddMethod: the four Speak forms share one
// body, Stop, Pause and Resume each have their own, and the reads and waits share one wrapper
// around a small per-method body.
void VerbiskMembers::AddSpeakMethods(CVerbiskCtrl& c) {
  // Speak, SpeakAsync, SpeakFile and SpeakFileAsync.
  auto speak = [&c](const char* name, bool file, bool wait, std::span<platform::Variant> a) {
    // The arguments are read in the order of speak_params below: the text or file name, the offset
    // and the use-codes flag.
    const std::string argument = *a[0].ToString();
    const int offset = *a[1].ToLong();
    const bool use_codes = *a[2].ToBool();
    c.TraceMethod(name);
    c.TraceState();
    if (c.Logging()) {
      LogPrintf(file ? "       FileName:'%s'\n" : "         String:'%s'\n", argument.c_str());
      LogPrintf("         Offset:%d\n", offset);
      LogPrintf("       UseCodes:%d\n", use_codes ? 1 : 0);
    }
    c.RequireAssigned();
    // All three event flags are cleared before the speech starts. A complete_, bookmark or word
    // flag left over from an earlier speech would otherwise end the wait below, or a later
    // WaitBookMark or WaitWord, at once.
    c.complete_ = c.bookmark_seen_ = c.word_seen_ = false;
    // The four callbacks all receive &c as their context. The file form passes the name, and the
    // text form passes the text with its length.
    const int failed =
        file ? TTSSpeakFile(c.device_handle_, argument.c_str(), offset, use_codes ? 1 : 0,
                            &CVerbiskCtrl::AttributeCallback, &CVerbiskCtrl::BookMarkCallback,
                            &CVerbiskCtrl::CompleteCallback, &CVerbiskCtrl::WordCallback, &c)
             // The text goes up to its first zero character.
             : TTSSpeak(c.device_handle_, argument.c_str(), static_cast<int>(std::strlen(argument.c_str())), offset,
                        use_codes ? 1 : 0, &CVerbiskCtrl::AttributeCallback, &CVerbiskCtrl::BookMarkCallback,
                        &CVerbiskCtrl::CompleteCallback, &CVerbiskCtrl::WordCallback, &c);
    // A nonzero result is a failure. The message names the method and its arguments and ends with
    // the hint, for example "Speak(hello, 0, False) returns error 5." followed by kSpeakHint.
    if (failed != 0) {
      const long code = LayerError();
      c.Raise(code, Format("%s(%s, %d, %s) returns error %d.%s", name, argument.c_str(), offset, TrueFalse(use_codes),
                           static_cast<int>(code), kSpeakHint));
    }
    // Only Speak and SpeakFile block here. WaitUntil pumps messages until complete_ is true, or
    // until a quit or close message ends the wait early.
    if (wait) c.WaitUntil(c.complete_);
    c.ReturnsOk(name);
    return platform::Variant();
  };
  // One parameter list serves all four Speak forms: a string, a 32-bit integer and a boolean.
  const std::vector<platform::VARTYPE> speak_params{platform::VT_BSTR, platform::VT_I4, platform::VT_BOOL};
  // The four registrations differ only in the name and the two flags: file chooses TTSSpeakFile
  // over TTSSpeak, and wait makes the call block until completion.
  c.AddMethod({kDispSpeak, "Speak", speak_params,
               [speak](std::span<platform::Variant> a) { return speak("Speak", false, true, a); }});
  c.AddMethod({kDispSpeakAsync, "SpeakAsync", speak_params,
               [speak](std::span<platform::Variant> a) { return speak("SpeakAsync", false, false, a); }});
  c.AddMethod({kDispSpeakFile, "SpeakFile", speak_params,
               [speak](std::span<platform::Variant> a) { return speak("SpeakFile", true, true, a); }});
  c.AddMethod({kDispSpeakFileAsync, "SpeakFileAsync", speak_params,
               [speak](std::span<platform::Variant> a) { return speak("SpeakFileAsync", true, false, a); }});

  // Stop needs an assigned engine. A nonzero result from TTSStop raises the layer's last error,
  // with a hint to start a Speak first.
  c.AddMethod({kDispStop, "Stop", {}, [&c](std::span<platform::Variant>) {
                 c.TraceMethod("Stop");
                 c.TraceState();
                 c.RequireAssigned();
                 if (TTSStop(c.device_handle_) != 0) {
                   const long code = LayerError();
                   c.Raise(code, Format("Stop() returns error %d.%s", static_cast<int>(code), kStartedHint));
                 }
                 c.ReturnsOk("Stop");
                 return platform::Variant();
               }});
  // Pause passes nullptr as TTSPause's second argument and reports failures the same way Stop
  // does.
  c.AddMethod({kDispPause, "Pause", {}, [&c](std::span<platform::Variant>) {
                 c.TraceMethod("Pause");
                 c.TraceState();
                 c.RequireAssigned();
                 if (TTSPause(c.device_handle_, nullptr) != 0) {
                   const long code = LayerError();
                   c.Raise(code, Format("Pause() returns error %d.%s", static_cast<int>(code), kStartedHint));
                 }
                 c.ReturnsOk("Pause");
                 return platform::Variant();
               }});
  // Resume takes one 32-bit argument, which is logged and passed to TTSResume as delta.
  c.AddMethod({kDispResume, "Resume", {platform::VT_I4}, [&c](std::span<platform::Variant> a) {
                 const int delta = *a[0].ToLong();
                 c.TraceMethod("Resume");
                 c.TraceState();
                 if (c.Logging()) LogPrintf("          Delta:%d\n", delta);
                 c.RequireAssigned();
                 // A resumed speech is a new speech for the waits, as one started by Speak.
                 c.complete_ = c.bookmark_seen_ = c.word_seen_ = false;
                 if (TTSResume(c.device_handle_, delta) != 0) {
                   const long code = LayerError();
                   c.Raise(code, Format("Resume(%d) returns error %d.  Please make sure you have successfully "
                                        "started and Paused() a Speak().",
                                        delta, static_cast<int>(code)));
                 }
                 c.ReturnsOk("Resume");
                 return platform::Variant();
               }});

  // The reads and waits: each checks the assignment and returns a value.
  struct Read {
    // The dispatch id under which the read is registered.
    VerbiskDispid id;
    const char* name;
    // Produces the returned value. It runs only after the wrapper below has logged the call and
    // checked the assignment.
    std::function<platform::Variant()> body;
  };
  // A local table; the loop below copies each entry into its method's lambda.
  const Read reads[] = {
      {kDispGetBookMark, "GetBookMark", [&c] { return platform::Variant(static_cast<std::int32_t>(c.last_bookmark_)); }},
      {kDispWaitBookMark, "WaitBookMark",
       [&c] {
         // Ends on either a new bookmark or completion. If completion ended the wait, the value
         // returned is whatever bookmark was stored last, which may come from earlier in the
         // speech.
         c.WaitUntil(c.complete_, &c.bookmark_seen_);
         // Cleared so the next WaitBookMark waits for a fresh bookmark and does not return the
         // same one again.
         c.bookmark_seen_ = false;
         return platform::Variant(static_cast<std::int32_t>(c.last_bookmark_));
       }},
      {kDispGetWord, "GetWord", [&c] { return platform::Variant(static_cast<std::int32_t>(c.last_word_)); }},
      {kDispWaitWord, "WaitWord",
       [&c] {
         // Like WaitBookMark: the wait ends on a new word or on completion, and word_seen_ is
         // reset so the next wait needs a fresh word.
         c.WaitUntil(c.complete_, &c.word_seen_);
         c.word_seen_ = false;
         return platform::Variant(static_cast<std::int32_t>(c.last_word_));
       }},
      {kDispIsSpeaking, "IsSpeaking", [&c] { return platform::Variant(!TTSIsComplete(c.device_handle_)); }},
      {kDispWaitComplete, "WaitComplete",
       [&c] {
         // Blocks until complete_ is set or a quit or close message arrives, then always returns
         // false.
         c.WaitUntil(c.complete_);
         return platform::Variant(false);
       }},
  };
  // read is captured by value because the reads array is local and is destroyed when
  // AddSpeakMethods returns, while the registered lambdas live on.
  for (const Read& read : reads) {
    c.AddMethod({read.id, read.name, {}, [&c, read](std::span<platform::Variant>) {
                   c.TraceMethod(read.name);
                   c.TraceState();
                   c.RequireAssigned();
                   const platform::Variant value = read.body();
                   // The return log shows the value as a long, so the booleans from IsSpeaking and
                   // WaitComplete appear as 0 or 1.
                   c.Returns(read.name, *value.ToLong());
                   return value;
                 }});
  }
}

}  // namespace verbsapi
