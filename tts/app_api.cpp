// The application interface (include/qrvlx/verbsapi.h): a TTS control on a form
// of its own, its methods as typed calls.
#include <qrvlx/verbsapi.h>

#include <vector>

#include "platform/control/container.h"
#include "tts/verbisk_ctrl.h"

namespace verbsapi::app {

namespace {

// Keeps only the low 16 bits of scode as the code; scode 0x800A6392, for example, gives 0x6392,
// which is 25490. The description and help context are passed through unchanged.
Error ToError(const platform::DispatchException& e) {
  return Error{static_cast<std::int32_t>(static_cast<std::uint32_t>(e.scode) & 0xFFFF), e.description,
               e.help_context};
}

}  // namespace

// Holds the form, a pointer to the control placed on it, and the registered event handlers.
struct Speaker::Impl {
  platform::Container form{true};
  platform::Control* control = nullptr;
  std::vector<EventHandler> handlers;

  // If the control could not be placed, every method fails here with code -1. Dispatch errors are
  // turned into Error through ToError.
  Result<platform::Variant> Call(const std::string& method, std::vector<platform::Variant> args = {}) {
    if (control == nullptr) return std::unexpected(Error{-1, "the TTS control could not be placed", 0});
    auto result = control->Call(method, std::move(args));
    if (!result) return std::unexpected(ToError(result.error()));
    return *result;
  }
  // Keeps only whether the call succeeded and drops its value.
  Result<void> Done(const Result<platform::Variant>& r) {
    if (!r) return std::unexpected(r.error());
    return {};
  }
  // A value that does not convert to a long reads as 0, not as an error.
  Result<std::int32_t> Long(const Result<platform::Variant>& r) {
    if (!r) return std::unexpected(r.error());
    return r->ToLong().value_or(0);
  }
};

// Places one control named "TTS1". If that fails, control stays null and every later call returns
// the -1 error.
Speaker::Speaker() : impl_(std::make_unique<Impl>()) {
  impl_->control = impl_->form.Create(kVerbiskProgID, "TTS1");
  impl_->form.OnEvent([this](platform::Control&, const std::string&, const platform::EventInfo& event,
                             std::span<platform::Variant> args) {
    // The event's first argument is read as a long; it is 0 when there is none or it does not
    // convert. Each handler gets the event name and this value, in the order the handlers were
    // added.
    const std::int32_t value = args.empty() ? 0 : args[0].ToLong().value_or(0);
    for (const EventHandler& handler : impl_->handlers) handler(event.name, value);
  });
}

Speaker::~Speaker() = default;

Result<std::int32_t> Speaker::GetEngineCount() { return impl_->Long(impl_->Call("GetEngineCount")); }

Result<std::string> Speaker::GetEngineName(std::int32_t index) {
  auto r = impl_->Call("GetEngineName", {index});
  if (!r) return std::unexpected(r.error());
  return r->ToString().value_or("");
}

// Asks for the engine names in index order and returns the index of the first exact match. Any
// failed call stops the search with that call's error. If nothing matches, the result is code
// 25508 with help context 4008.
Result<std::int32_t> Speaker::FindEngine(const std::string& name) {
  auto count = GetEngineCount();
  if (!count) return std::unexpected(count.error());
  for (std::int32_t i = 0; i < *count; ++i) {
    auto engine = GetEngineName(i);
    if (!engine) return std::unexpected(engine.error());
    if (*engine == name) return i;
  }
  return std::unexpected(Error{25508, "no engine is named " + name, 25508 - 21500});
}

Result<void> Speaker::SetLog(std::int32_t level) {
  // Without a control this goes through Call only to return its -1 error. With a control, Log is
  // set as a property rather than called as a method.
  if (impl_->control == nullptr) return impl_->Done(impl_->Call("Log"));
  auto r = impl_->control->SetProperty("Log", level);
  if (!r) return std::unexpected(ToError(r.error()));
  return {};
}

Result<void> Speaker::AssignWaveDevice(std::int32_t engine, std::int32_t device) {
  return impl_->Done(impl_->Call("AssignWaveDevice", {engine, device}));
}
Result<void> Speaker::AssignDialogicDevice(std::int32_t engine, std::int32_t channel) {
  return impl_->Done(impl_->Call("AssignDialogicDevice", {engine, channel}));
}
Result<void> Speaker::UnAssignDevice() { return impl_->Done(impl_->Call("UnAssignDevice")); }

Result<void> Speaker::Speak(const std::string& text, std::int32_t offset, bool useCodes) {
  return impl_->Done(impl_->Call("Speak", {text, offset, useCodes}));
}
Result<void> Speaker::SpeakAsync(const std::string& text, std::int32_t offset, bool useCodes) {
  return impl_->Done(impl_->Call("SpeakAsync", {text, offset, useCodes}));
}
Result<void> Speaker::Stop() { return impl_->Done(impl_->Call("Stop")); }
Result<void> Speaker::Pause() { return impl_->Done(impl_->Call("Pause")); }
Result<void> Speaker::Resume(std::int32_t delta) { return impl_->Done(impl_->Call("Resume", {delta})); }
Result<void> Speaker::WaitComplete() { return impl_->Done(impl_->Call("WaitComplete")); }
Result<std::int32_t> Speaker::WaitBookMark() { return impl_->Long(impl_->Call("WaitBookMark")); }
Result<std::int32_t> Speaker::WaitWord() { return impl_->Long(impl_->Call("WaitWord")); }

// A value that does not convert to a bool reads as false.
Result<bool> Speaker::IsSpeaking() {
  auto r = impl_->Call("IsSpeaking");
  if (!r) return std::unexpected(r.error());
  return r->ToBool().value_or(false);
}

// Handlers are only ever added, and each one receives every event.
void Speaker::OnEvent(EventHandler handler) { impl_->handlers.push_back(std::move(handler)); }

}  // namespace verbsapi::app
