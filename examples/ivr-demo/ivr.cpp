// The demo bank's call flow: answer a ringing line, greet the caller, say the
// balance and the date, take a PIN and read it back, record a message, say goodbye
// and hang up. Every method call, its result and every event goes to the transcript.
#include "ivr.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace demo {
namespace {

using qrvlx::app::Line;
using qrvlx::app::Value;

// This type is set on the line as VoxFileType before any prompt plays.
constexpr std::int16_t kVoxType32k = 1;    // ADPCM at 8 kHz, the prompts' layout
constexpr std::int16_t kWavePcm8k = 5;     // WAVE, 8-bit linear PCM at 8 kHz
constexpr const char* kBalance = "1234.56";

// Formats a value for the transcript. Any other alternative, such as an omitted argument, gives an
// empty string, and Call then leaves out the arrow.
std::string Show(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return "\"" + *s + "\"";
  if (const auto* i = std::get_if<std::int16_t>(&value)) return std::to_string(*i);
  if (const auto* l = std::get_if<std::int32_t>(&value)) return std::to_string(*l);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  return "";
}

// Calls one method of the line, writes it and its outcome to the transcript.
class Session {
 public:
  explicit Session(Line& line) : line_(line) {}

  // The call's text is built first because the arguments are moved into line_.Call. A failure is
  // logged, clears ok_ and returns nullopt, so the flow goes on and a single error does not end
  // the call.
  std::optional<Value> Call(const std::string& method, std::vector<Value> args = {}) {
    std::string text = method + "(";
    for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + Show(args[i]);
    text += ")";
    auto result = line_.Call(method, std::move(args));
    if (!result) {
      Say("app", text + "  -> error " + std::to_string(result.error().number) + ": " + result.error().description);
      ok_ = false;
      return std::nullopt;
    }
    const std::string shown = Show(*result);
    Say("app", text + (shown.empty() ? "" : "  -> " + shown));
    return *result;
  }

  // Every assignment is logged whether it succeeds or not; a failure also clears ok_.
  bool Set(const std::string& property, const Value& value) {
    auto result = line_.Set(property, value);
    Say("app", property + " = " + Show(value) + (result ? "" : "  -> error " + result.error().description));
    ok_ &= result.has_value();
    return result.has_value();
  }

  // Returns an empty string when the property cannot be read or does not hold text.
  std::string Text(const std::string& property) {
    auto value = line_.Get(property);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : "";
  }

  bool ok() const { return ok_; }

 private:
  Line& line_;
  // Stays false once any call or assignment has failed; RunIvr turns it into the exit status.
  bool ok_ = true;
};

// Uses local time and gives eight digits, year then month then day, which fit the 16-byte buffer
// with the terminator.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

}  // namespace

// The flow is driven through cue(cueContext, name) at each step the far end must react to.
int RunIvr(const Options& options, const Paths& paths, CueFunction cue, void* cueContext) {
  qrvlx::app::Form form;
  Line* line = form.AddLine("Line1");
  bool ringing = false;
  bool hungUp = false;
  // Events only set flags: ringing ends the wait below, and hungUp is only reported at the end.
  form.OnEvent([&](Line&, const std::string& event, std::vector<Value>&) {
    Say("event", event);
    if (event == "IncomingCall") ringing = true;
    if (event == "CallerHangUp") hungUp = true;
  });

  Session call(*line);
  if (!call.Set("PhoneLine", std::int16_t{1})) return 1;
  call.Set("VoxFileType", kVoxType32k);
  // The cue is sent after the line is set up, so the ring the scripted caller starts reaches a
  // line that is already assigned.
  cue(cueContext, "ready");

  // The wait is longer in interactive mode, because a person at a terminal rings the line.
  const auto waitForRing = options.interactive ? std::chrono::minutes(10) : std::chrono::minutes(1);
  if (!form.RunUntil([&] { return ringing; }, waitForRing)) {
    Say("app", "no call came in");
    return 1;
  }
  Say("app", "caller ANI=" + call.Text("ANI") + " DNIS=" + call.Text("DNIS") + " CallerName=" + call.Text("CallerName"));

  // Builds the path of a named .vox prompt in the prompts folder, for example prompts/welcome.vox.
  const auto prompt = [&](const char* name) { return (paths.prompts / (std::string(name) + ".vox")).string(); };
  call.Call("OffHook");
  call.Call("PlayVox", {prompt("welcome")});
  call.Call("PlayVox", {prompt("balance")});
  call.Call("PlayPhrase", {std::string("mny=") + kBalance});
  call.Call("PlayVox", {prompt("today")});
  call.Call("PlayPhrase", {"date=" + Today()});

  // Clears any keys still held in the digit buffer, so they are not read as part of the PIN.
  call.Call("ClearDigits");
  call.Call("PlayVox", {prompt("askpin")});
  // The cue follows the prompt, so the scripted caller's delayed keys arrive while GetDigits is
  // waiting.
  cue(cueContext, "pin");
  const std::int16_t pinSecs = options.interactive ? 60 : 12;
  std::string pin;
  // Takes up to 5 digits, with pinSecs as both the overall and the silence limit, and ends on '#'.
  // The scripted "4321#" comes back as "4321#", and the loop after this trims the trailing '#' and
  // '*' to leave "4321".
  if (auto digits = call.Call("GetDigits", {std::int16_t{5}, pinSecs, pinSecs, std::string("#")})) {
    pin = std::get_if<std::string>(&*digits) ? std::get<std::string>(*digits) : "";
  }
  while (!pin.empty() && (pin.back() == '#' || pin.back() == '*')) pin.pop_back();
  call.Call("PlayVox", {prompt("youentered")});
  // An empty PIN is not read back, but "youentered" has already played.
  if (!pin.empty()) call.Call("PlayPhrase", {"str=" + pin});

  call.Call("PlayVox", {prompt("askmsg")});
  cue(cueContext, "message");
  const std::int16_t maxSecs = options.interactive ? 30 : 10;
  // The recording goes to message.wav in the output folder as 8-bit PCM at 8 kHz, lasting at most
  // 10 seconds, or 30 in interactive mode.
  call.Call("RecordWave", {(paths.out / "message.wav").string(), maxSecs, std::int16_t{2}, kWavePcm8k});
  call.Call("PlayVox", {prompt("thanks")});
  call.Call("PlayVox", {prompt("goodbye")});
  call.Call("OnHook");
  // Setting PhoneLine to 0 releases the line after hanging up.
  call.Set("PhoneLine", std::int16_t{0});
  // An early hang-up is only reported; it does not change the exit status.
  if (hungUp) Say("app", "the caller hung up before the end");
  return call.ok() ? 0 : 1;
}

}  // namespace demo
