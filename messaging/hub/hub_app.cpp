// The application interface's hub: Form::AddHub and the Hub wrapper.
#include <map>

#include "linectl/app_form.h"
#include "messaging/hub/hub_ctrl.h"

namespace qrvlx::app {

using app_detail::FromVariant;
using app_detail::ToError;
using app_detail::ToVariant;

// The control pointer is not owned; it points at the control the form's container created.
struct Hub::Impl {
  std::string name;
  platform::Control* control = nullptr;
};

namespace {

// The form's hubs and the handlers of their events.
struct Hubs {
  // The hubs are keyed by name. Wrapping a name that is already present replaces its wrapper,
  // which destroys the old one and leaves any pointer to it dangling.
  std::map<std::string, std::unique_ptr<Hub>> hubs;
  // Every handler is called, in the order it was added, for each event of every hub.
  std::vector<Form::HubEventHandler> handlers;
};

}  // namespace

Hub::Hub(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Hub::~Hub() = default;
const std::string& Hub::Name() const { return impl_->name; }

// A property failure is turned into the application error by ToError. The value read is converted
// back by FromVariant.
Result<Value> Hub::Get(const std::string& property) {
  auto r = impl_->control->GetProperty(property);
  if (!r) return std::unexpected(ToError(r.error()));
  return FromVariant(*r);
}

Result<void> Hub::Set(const std::string& property, const Value& value) {
  auto r = impl_->control->SetProperty(property, ToVariant(value));
  if (!r) return std::unexpected(ToError(r.error()));
  return {};
}

// The arguments are converted in order, so their positions match the method's parameters.
Result<Value> Hub::Call(const std::string& method, std::vector<Value> args) {
  std::vector<platform::Variant> variants;
  for (const Value& a : args) variants.push_back(ToVariant(a));
  auto r = impl_->control->Call(method, std::move(variants));
  if (!r) return std::unexpected(ToError(r.error()));
  return FromVariant(*r);
}

// A result that is not a string yields an empty string, not an error.
Result<std::string> Hub::QRvlxRequest(std::int16_t phoneLine, const std::string& request,
                                      const std::string& requestType) {
  auto r = Call("QRvlxRequest", {phoneLine, request, requestType});
  if (!r) return std::unexpected(r.error());
  const auto* s = std::get_if<std::string>(&*r);
  return s != nullptr ? *s : std::string();
}

Result<std::int16_t> Hub::QRvlxAsyncRequest(std::int16_t phoneLine, const std::string& request,
                                            const std::string& requestType) {
  auto r = Call("QRvlxAsyncRequest", {phoneLine, request, requestType});
  if (!r) return std::unexpected(r.error());
  // Any result other than an int16 gives a request id of 0.
  const auto* id = std::get_if<std::int16_t>(&*r);
  return id != nullptr ? *id : std::int16_t{0};
}

Result<void> Hub::QRvlxBroadcast(const std::string& request, const std::string& requestType) {
  auto r = Call("QRvlxBroadcast", {request, requestType});
  if (!r) return std::unexpected(r.error());
  return {};
}

namespace {

// The store is created on first use and kept alive by form.otherControls. The event handler
// installed with it holds only a raw pointer into that store. The cast at the end expects
// otherControls to hold a Hubs, which this function puts there when the slot is empty.
Hubs& FormHubs(Form::Impl& form) {
  if (!form.otherControls) {
    auto hubs = std::make_shared<Hubs>();
    form.otherControls = hubs;
    form.otherControlEvent = [raw = hubs.get()](const std::string& name, const platform::EventInfo& event,
                                                std::span<platform::Variant> args) {
      // Events from controls that no hub wraps are dropped.
      auto it = raw->hubs.find(name);
      if (it == raw->hubs.end()) return;
      Hub& hub = *it->second;
      std::vector<Value> values;
      for (const auto& a : args) values.push_back(FromVariant(a));
      for (auto& h : raw->handlers) h(hub, event.name, values);
      // Handlers may change the values. Only by-reference arguments receive the changed values
      // back; by-value ones ignore them.
      for (std::size_t i = 0; i < args.size() && i < values.size(); ++i) {
        if (args[i].IsByRef()) (void)args[i].Assign(ToVariant(values[i]));
      }
    };
  }
  return *static_cast<Hubs*>(form.otherControls.get());
}

// The hub's name is also its key, so wrapping a name that is already present replaces the earlier
// hub.
Hub* WrapHub(Form::Impl& form, const std::string& name, platform::Control* control) {
  auto impl = std::make_unique<Hub::Impl>();
  impl->name = name;
  impl->control = control;
  auto hub = std::make_unique<Hub>(std::move(impl));
  Hub* raw = hub.get();
  FormHubs(form).hubs[name] = std::move(hub);
  return raw;
}

// A form file's hubs load as hubs, and a removed hub's wrapper goes with it.
[[maybe_unused]] const bool kHubFormClass = app_detail::AddFormControlClass({
    .progId = kHubProgID,
    .makeKnown = RegisterHubControl,
    .wrap = [](Form::Impl& form, const std::string& name,
               platform::Control* control) { (void)WrapHub(form, name, control); },
    .unwrap = [](Form::Impl& form, const std::string& name) { FormHubs(form).hubs.erase(name); },
});

}  // namespace

// The control class is registered before the container creates it. When creation fails, the result
// is nullptr and nothing is wrapped.
Hub* Form::AddHub(const std::string& name) {
  RegisterHubControl();
  platform::Control* control = impl_->container->Create(kHubProgID, name);
  return control == nullptr ? nullptr : WrapHub(*impl_, name, control);
}

// Looking up a hub also creates the store and installs the event handler if the form has none yet.
Hub* Form::FindHub(const std::string& name) {
  auto& hubs = FormHubs(*impl_).hubs;
  auto it = hubs.find(name);
  return it == hubs.end() ? nullptr : it->second.get();
}

void Form::OnHubEvent(HubEventHandler handler) { FormHubs(*impl_).handlers.push_back(std::move(handler)); }

}  // namespace qrvlx::app
