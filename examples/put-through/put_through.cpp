// Putting a caller through to a second line.
#include "put_through.h"

namespace put_through {

Outcome PutThrough(qrvlx::app::Form& form, qrvlx::app::Line& inbound, qrvlx::app::Line& outbound,
                   const std::string& number, const std::string& sorry, const Cue& cue) {
  Outcome outcome;
  // Stores the failing result's number and description in outcome.error, overwriting any earlier
  // one, and reports whether the call succeeded.
  const auto ok = [&](const auto& r) {
    if (!r) outcome.error = "error " + std::to_string(r.error().number) + ": " + r.error().description;
    return r.has_value();
  };
  if (!ok(outbound.OffHook())) return outcome;
  const auto dialled = outbound.Call("DialWithCPA", {number});
  if (ok(dialled)) outcome.dialResult = std::get<std::int16_t>(*dialled);
  // dialResult stays 0 when DialWithCPA itself failed, so only an answered call (2) goes on.
  if (outcome.dialResult != 2) {
    (void)outbound.OnHook();
    // The sorry prompt plays only when no control error ended the dial.
    if (outcome.error.empty()) (void)ok(inbound.PlayVox(sorry));
    (void)inbound.OnHook();
    return outcome;
  }
  const auto outboundLine = outbound.PhoneLine();
  // The inbound control is given the outgoing line's number to join the two callers.
  if (ok(outboundLine) && ok(inbound.Call("ConnectCallers", {*outboundLine}))) {
    outcome.connected = true;
    if (cue) cue("connected");
    // Until either caller hangs up: the line reports it (HangupDetected) while the
    // form's loop runs.
    const auto hungUp = [](qrvlx::app::Line& line) {
      const auto detected = line.Get("HangupDetected");
      // Only a bool true counts; a failed Get or a value of another type means still connected.
      return detected && std::get_if<bool>(&*detected) != nullptr && std::get<bool>(*detected);
    };
    form.RunUntil([&] {
      for (qrvlx::app::Line* line : {&inbound, &outbound}) {
        // When both lines report in one pass, the outbound name wins because it is checked last.
        if (hungUp(*line)) outcome.hungUp = line->Name();
      }
      return !outcome.hungUp.empty();
    });
    (void)ok(inbound.Call("DisconnectCallers"));
  }
  (void)inbound.OnHook();
  (void)outbound.OnHook();
  return outcome;
}

}  // namespace put_through
