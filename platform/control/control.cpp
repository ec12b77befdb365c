// The control base: member tables, invocation, events, persistence and the hidden window.
#include "platform/control/control.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/control/container.h"

namespace platform {
namespace {

// Compares two member names ignoring ASCII case, so GetIDOfName finds "enabled" as well as
// "Enabled". A length mismatch returns early. The cast to unsigned char keeps bytes above 127
// valid arguments for std::tolower.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A member table holds each DISPID once: a second registration is a fault of the
// control's tables (one entry would silently shadow the other), so it stops the
// process at registration, before any caller can reach either entry.
template <class Member>
void RefuseDuplicate(const std::vector<Member>& table, DISPID dispid, const std::string& name) {
  auto it = std::find_if(table.begin(), table.end(), [&](const Member& m) { return m.dispid == dispid; });
  if (it == table.end()) return;
  std::fprintf(stderr, "control member %s: DISPID %d is already registered for %s\n", name.c_str(),
               static_cast<int>(dispid), it->name.c_str());
  std::abort();
}

// A failure with only the HRESULT set: no description, no help file and help context 0.
std::unexpected<DispatchException> Failure(HRESULT hr) { return std::unexpected(DispatchException{hr, {}, {}, {}, 0}); }

// A failure carrying a control error number mapped through CtlErrorScode, plus its text.
std::unexpected<DispatchException> CtlError(int number, const char* text) {
  return std::unexpected(DispatchException{CtlErrorScode(number), text, {}, {}, 0});
}

// A value coerced to a declared type; VT_VARIANT and by-reference pass through.
std::expected<Variant, HRESULT> Coerce(const Variant& value, VARTYPE type) {
  if (type == VT_VARIANT || (type & VT_BYREF) != 0) return value;
  switch (type) {
    case VT_I2: {
      auto v = value.ToShort();
      // The conversion's HRESULT goes back unchanged; InvokeUnchecked wraps it with Failure.
      if (!v) return std::unexpected(v.error());
      return Variant(*v);
    }
    case VT_I4: {
      auto v = value.ToLong();
      if (!v) return std::unexpected(v.error());
      return Variant(*v);
    }
    case VT_BOOL: {
      auto v = value.ToBool();
      if (!v) return std::unexpected(v.error());
      return Variant(*v);
    }
    case VT_BSTR: {
      auto v = value.ToString();
      if (!v) return std::unexpected(v.error());
      return Variant(*v);
    }
    case VT_R8: {
      auto v = value.ToDouble();
      if (!v) return std::unexpected(v.error());
      return Variant(*v);
    }
    // A declared type with no case here is returned unconverted, so coercion to it never fails.
    default:
      return value;
  }
}

}  // namespace

// These two entries are pushed directly rather than through AddProperty/AddMethod, which is fine
// because the tables are empty. A later registration of DISPID_ENABLED or DISPID_ABOUTBOX by a
// derived control still aborts in RefuseDuplicate.
Control::Control() {
  // The standard members every control has.
  PropertyInfo enabled;
  enabled.dispid = DISPID_ENABLED;
  enabled.name = "Enabled";
  enabled.type = VT_BOOL;
  enabled.get = [this] { return Variant(enabled_); };
  // The dereference relies on InvokeUnchecked having already coerced the value to VT_BOOL.
  enabled.set = [this](const Variant& v) { SetEnabled(*v.ToBool()); };
  // Enabled may be read and written in design mode, and the write is stored. It is not persisted,
  // because `persisted` keeps its false default.
  enabled.design_read = DesignRead::kAllowed;
  enabled.design_write = DesignWrite::kStore;
  properties_.push_back(std::move(enabled));
  MethodInfo about;
  about.dispid = DISPID_ABOUTBOX;
  about.name = "AboutBox";
  about.call = [this](std::span<Variant>) {
    OnAboutBox();
    return Variant();
  };
  methods_.push_back(std::move(about));
  // Stays 0 until Load records the version read from a property bag.
  loaded_version_ = 0;
}

Control::~Control() { DestroyControlWindow(); }

Control::CallScope::~CallScope() {
  // Only the outermost call frees a released control. Example: an application removes the control
  // from an event fired inside a method, so calls_ is 2. The FireEvent scope leaves 1, and the
  // Invoke scope reaches 0 and destroys the control.
  if (--control_.calls_ != 0 || !control_.released_) return;
  // Destroys the control; nothing of it is touched after this statement.
  std::unique_ptr<Control> last = std::move(control_.released_);
}

// A null pointer does nothing. Outside any call, the parameter goes out of scope and destroys the
// control at once. Inside a call, the control owns itself until CallScope frees it.
void Control::Release(std::unique_ptr<Control> control) {
  if (control && control->InCall()) {
    Control* self = control.get();
    self->released_ = std::move(control);
  }
}

void Control::AddProperty(PropertyInfo property) {
  // The check is per table, so a property and a method may share a DISPID. A kMethod invoke then
  // reaches the method.
  RefuseDuplicate(properties_, property.dispid, property.name);
  properties_.push_back(std::move(property));
}

void Control::AddMethod(MethodInfo method) {
  RefuseDuplicate(methods_, method.dispid, method.name);
  methods_.push_back(std::move(method));
}

void Control::AddEvent(EventInfo event) {
  RefuseDuplicate(events_, event.dispid, event.name);
  events_.push_back(std::move(event));
}

// The returned pointer points into events_ and may dangle after a later AddEvent grows the vector.
const EventInfo* Control::FindEvent(DISPID dispid) const {
  auto it = std::find_if(events_.begin(), events_.end(), [&](const EventInfo& e) { return e.dispid == dispid; });
  return it == events_.end() ? nullptr : &*it;
}

std::optional<DISPID> Control::GetIDOfName(std::string_view name) const {
  // Properties are searched before methods, so a property and a method with the same name resolve
  // to the property.
  for (const auto& p : properties_) {
    if (SameName(p.name, name)) return p.dispid;
  }
  for (const auto& m : methods_) {
    if (SameName(m.name, name)) return m.dispid;
  }
  return std::nullopt;
}

std::expected<Variant, DispatchException> Control::Invoke(DISPID dispid, InvokeKind kind, std::span<Variant> args) {
  // Counting the call lets a Release made during it defer destruction. Only DispatchError, which
  // ThrowError raises, becomes a returned value; other exceptions propagate.
  CallScope call(*this);
  try {
    return InvokeUnchecked(dispid, kind, args);
  } catch (const DispatchError& e) {
    return std::unexpected(e.exception());
  }
}

std::expected<Variant, DispatchException> Control::InvokeUnchecked(DISPID dispid, InvokeKind kind,
                                                                   std::span<Variant> args) {
  if (kind == InvokeKind::kMethod) {
    auto it = std::find_if(methods_.begin(), methods_.end(), [&](const MethodInfo& m) { return m.dispid == dispid; });
    if (it == methods_.end()) {
      // A property read may come as a call without arguments, as Basic allows.
      auto prop = std::find_if(properties_.begin(), properties_.end(),
                               [&](const PropertyInfo& p) { return p.dispid == dispid; });
      // Goes through the kPropertyGet path, so the property's design-mode read rule still applies.
      if (prop != properties_.end() && args.empty()) return InvokeUnchecked(dispid, InvokeKind::kPropertyGet, args);
      return Failure(DISP_E_MEMBERNOTFOUND);
    }
    // Fewer arguments than declared are allowed only when each omitted one is VT_VARIANT. Example:
    // with params {VT_I4, VT_VARIANT}, the args {Variant(short 5)} become {long 5, Missing}, while
    // empty args fail at index 0.
    if (args.size() > it->params.size()) return Failure(DISP_E_BADPARAMCOUNT);
    std::vector<Variant> coerced;
    coerced.reserve(it->params.size());
    for (std::size_t i = 0; i < it->params.size(); ++i) {
      VARTYPE type = it->params[i];
      if (i >= args.size() || args[i].IsMissing()) {
        if (type != VT_VARIANT) return Failure(DISP_E_PARAMNOTOPTIONAL);
        coerced.push_back(Variant::MakeMissing());
        continue;
      }
      if ((type & VT_BYREF) != 0) {
        coerced.push_back(args[i]);  // the caller's variable, written through
        continue;
      }
      auto v = Coerce(args[i], type);
      if (!v) return Failure(v.error());
      coerced.push_back(std::move(*v));
    }
    // The method receives the coerced copies, so by-value conversions never alter the caller's
    // array.
    return it->call(coerced);
  }

  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const PropertyInfo& p) { return p.dispid == dispid; });
  if (it == properties_.end()) return Failure(DISP_E_MEMBERNOTFOUND);
  const PropertyInfo& p = *it;
  bool design = !AmbientUserMode();
  if (kind == InvokeKind::kPropertyGet) {
    // A missing getter and a design-mode kError394 give the same 394 error.
    if (!p.get || (design && p.design_read == DesignRead::kError394)) {
      return CtlError(CTL_E_GETNOTSUPPORTED, kGetNotSupportedText);
    }
    return p.get();
  }
  // Property put.
  if (args.size() != 1) return Failure(DISP_E_BADPARAMCOUNT);
  if (!p.set) return CtlError(CTL_E_SETNOTSUPPORTED, kSetNotSupportedText);
  if (design && p.design_write == DesignWrite::kError387) return CtlError(CTL_E_SETNOTPERMITTED, kSetNotPermittedText);
  auto v = Coerce(args[0], p.type);
  if (!v) return Failure(v.error());
  if (design && p.design_write == DesignWrite::kIgnore) return Variant();
  p.set(*v);
  // Set on every accepted write, even when the value is unchanged.
  SetModifiedFlag();
  return Variant();
}

std::expected<Variant, DispatchException> Control::GetProperty(std::string_view name) {
  auto id = GetIDOfName(name);
  // An unknown name reports DISP_E_UNKNOWNNAME; a known name whose DISPID has no member of the
  // right kind reports DISP_E_MEMBERNOTFOUND from InvokeUnchecked.
  if (!id) return Failure(DISP_E_UNKNOWNNAME);
  return Invoke(*id, InvokeKind::kPropertyGet, {});
}

std::expected<void, DispatchException> Control::SetProperty(std::string_view name, const Variant& value) {
  auto id = GetIDOfName(name);
  if (!id) return Failure(DISP_E_UNKNOWNNAME);
  // Invoke takes a mutable span, so the const value is copied first.
  Variant arg = value;
  auto r = Invoke(*id, InvokeKind::kPropertyPut, std::span<Variant>(&arg, 1));
  if (!r) return std::unexpected(r.error());
  return {};
}

std::expected<Variant, DispatchException> Control::Call(std::string_view name, std::vector<Variant> args) {
  auto id = GetIDOfName(name);
  if (!id) return Failure(DISP_E_UNKNOWNNAME);
  return Invoke(*id, InvokeKind::kMethod, args);
}

// With no container, the control is in run mode.
bool Control::AmbientUserMode() const { return container_ == nullptr || container_->UserMode(); }

bool Control::FireEvent(DISPID dispid, std::vector<Variant> args) {
  CallScope call(*this);
  // Cleared first, so LastEventError reflects only this firing.
  last_event_error_.clear();
  const EventInfo* event = FindEvent(dispid);
  if (event == nullptr || container_ == nullptr) return false;
  // Arguments reach the application with the declared types.
  for (std::size_t i = 0; i < args.size() && i < event->params.size(); ++i) {
    if (args[i].IsByRef()) continue;
    // An argument that does not coerce is delivered as given rather than failing the event.
    // Arguments beyond the declared params also pass unchanged. Example: params {VT_I4} and args
    // {Variant(short 3)} deliver long 3.
    if (auto v = Coerce(args[i], event->params[i])) args[i] = std::move(*v);
  }
  return container_->DeliverEvent(*this, *event, args, &last_event_error_);
}

void Control::ThrowError(SCODE scode, std::string description, std::uint32_t help_context, std::string help_file) {
  // Caught by Invoke or WindowProc; the exception's source field stays empty.
  throw DispatchError(DispatchException{scode, std::move(description), {}, std::move(help_file), help_context});
}

UINT_PTR Control::SetTimer(UINT_PTR id, UINT elapse_ms) {
  // Returns 0 when there is no window, either before CreateControlWindow or after
  // DestroyControlWindow.
  return hwnd_ == 0 ? 0 : platform::SetTimer(hwnd_, id, elapse_ms);
}

bool Control::KillTimer(UINT_PTR id) { return hwnd_ != 0 && platform::KillTimer(hwnd_, id); }

void Control::SetEnabled(bool enabled) {
  // OnEnabledChanged runs only on a real change.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  OnEnabledChanged();
}

void Control::DoPropExchange(PropExchange& px) {
  for (const PropertyInfo& p : properties_) {
    if (!p.persisted) continue;
    // Raw accessors are preferred. A property lacking a reader or a writer in both pairs is
    // skipped in both directions.
    auto get = p.load_value ? p.load_value : p.get;
    auto set = p.store_value ? p.store_value : p.set;
    if (!get || !set) continue;
    if (px.IsLoading()) {
      switch (p.type) {
        case VT_I2: {
          std::int16_t v = 0;
          // If the bag has no value, the property's default_value is used, or 0 if that does not
          // convert. VT_BSTR, VT_VARIANT and any other type fall into the string branch.
          px.Short(p.name, v, p.default_value.ToShort().value_or(0));
          set(Variant(v));
          break;
        }
        case VT_I4: {
          std::int32_t v = 0;
          px.Long(p.name, v, p.default_value.ToLong().value_or(0));
          set(Variant(v));
          break;
        }
        case VT_BOOL: {
          bool v = false;
          px.Bool(p.name, v, p.default_value.ToBool().value_or(false));
          set(Variant(v));
          break;
        }
        default: {
          std::string v;
          px.String(p.name, v, p.default_value.ToString().value_or(""));
          set(Variant(v));
          break;
        }
      }
    } else {
      Variant value = get();
      switch (p.type) {
        case VT_I2: {
          // A current value that does not convert is saved as 0, false or "" in the branches
          // below.
          std::int16_t v = value.ToShort().value_or(0);
          px.Short(p.name, v, 0);
          break;
        }
        case VT_I4: {
          std::int32_t v = value.ToLong().value_or(0);
          px.Long(p.name, v, 0);
          break;
        }
        case VT_BOOL: {
          bool v = value.ToBool().value_or(false);
          px.Bool(p.name, v, false);
          break;
        }
        default: {
          std::string v = value.ToString().value_or("");
          px.String(p.name, v, "");
          break;
        }
      }
    }
  }
}

void Control::Save(PropertyBag& bag) {
  PropExchange px(bag, false);
  std::uint32_t version = PersistVersion();
  // The version is written before the properties, with the same value as both value and default.
  px.ExchangeVersion(version, version);
  DoPropExchange(px);
  SetModifiedFlag(false);
}

void Control::Load(const PropertyBag& bag) {
  // PropExchange needs a mutable bag, so loading works on a copy and leaves the caller's bag
  // untouched.
  PropertyBag copy = bag;
  PropExchange px(copy, true);
  // The version read lands in loaded_version_, where a DoPropExchange override can consult it
  // through LoadedVersion().
  px.ExchangeVersion(loaded_version_, PersistVersion());
  DoPropExchange(px);
  SetModifiedFlag(false);
}

// Repeated calls return true without a second window. The window procedure captures `this`, so the
// window must go before the control does, which the destructor ensures.
bool Control::CreateControlWindow() {
  if (hwnd_ != 0) return true;
  hwnd_ = platform::CreateWindow(WindowClassName(), "",
                                 [this](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
                                   return WindowProc(message, wparam, lparam);
                                 });
  if (hwnd_ == 0) return false;
  OnCreate();
  return true;
}

void Control::DestroyControlWindow() {
  if (hwnd_ == 0) return;
  // OnDestroy runs while GetHwnd() is still valid.
  OnDestroy();
  HWND hwnd = hwnd_;
  // Zeroed before DestroyWindow, so during teardown SetTimer and KillTimer see no window and a
  // nested DestroyControlWindow returns early.
  hwnd_ = 0;
  platform::DestroyWindow(hwnd);
}

LRESULT Control::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // The count keeps a control released from inside its own timer or message handler alive until
  // the handler returns.
  CallScope call(*this);
  // An error raised while the control handles a message has no caller to reach: the
  // application gets it as the Error event, and the message loop goes on.
  try {
    if (message == WM_TIMER) {
      OnTimer(wparam);
      return 0;
    }
    // Creation and destruction messages are answered without OnMessage; OnCreate and OnDestroy are
    // driven from CreateControlWindow and DestroyControlWindow instead.
    if (message == WM_CREATE || message == WM_NCCREATE || message == WM_DESTROY || message == WM_NCDESTROY) return 0;
    return OnMessage(message, wparam, lparam);
  } catch (const DispatchError& e) {
    FireErrorEvent(e.exception());
    return 0;
  }
}

void Control::FireErrorEvent(const DispatchException& error) {
  // This entry is not in events_, so the error event bypasses FireEvent's lookup and coercion, and
  // its delivery result is discarded.
  static const EventInfo kErrorEvent{DISPID_ERROREVENT, "Error", {VT_I4, VT_BSTR, VT_I4, VT_I4}};
  if (container_ == nullptr) return;
  const auto code = static_cast<std::uint32_t>(error.scode);
  // An SCODE with high word 0x800A yields its low word as the number, so 0x800A017F gives 383. Any
  // other SCODE is passed whole as the number.
  const std::int32_t number = (code & 0xFFFF0000u) == 0x800A0000u ? static_cast<std::int32_t>(code & 0xFFFF) : error.scode;
  std::vector<Variant> args{Variant(number), Variant(error.description), Variant(static_cast<std::int32_t>(error.scode)),
                            Variant(static_cast<std::int32_t>(error.help_context))};
  std::string ignored;
  (void)container_->DeliverEvent(*this, kErrorEvent, args, &ignored);
}

// Messages other than WM_TIMER and the create/destroy messages answer 0 unless a derived control
// overrides this.
LRESULT Control::OnMessage(UINT, WPARAM, LPARAM) { return 0; }

}  // namespace platform
