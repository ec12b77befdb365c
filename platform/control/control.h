// The control base: what an ActiveX control gets from its framework.
//
// A control derives from Control and describes itself in tables: properties and
// methods by DISPID and name, and the events it fires. The base then provides
//   - invocation by DISPID or name with Variant arguments, coerced to the declared
//     types; the design-mode rules of each property (read raises 394, write raises
//     387, write ignored, or stored), read-only properties (write raises 383), and
//     the modified flag set by every accepted write;
//   - dispatch exceptions: a member raises one with ThrowError (SCODE, description,
//     help context) and the caller of Invoke receives it as a value;
//   - events fired by DISPID to the container that hosts the control;
//   - the container's user-mode ambient (design mode is user mode false);
//   - persistence of named properties with a format version (DoPropExchange; by
//     default every property marked persisted, through its raw accessors);
//   - a hidden window with timers and messages, created and destroyed by the
//     container, with OnCreate/OnDestroy hooks; an error a message handler raises
//     reaches the application as the Error event (DISPID_ERROREVENT), never
//     unwinding the message loop;
//   - the standard Enabled property (-514) and AboutBox method (-552).
// A control lives on its container's thread; so do all calls into it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/control/dispatch.h"
#include "platform/control/persistence.h"
#include "platform/window/window.h"

namespace platform {

class Container;

enum class InvokeKind { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

// What a property does in design mode.
enum class DesignRead { kAllowed, kError394 };
enum class DesignWrite { kStore, kIgnore, kError387 };

// Every member has a default, so a table entry names only what it sets.
struct PropertyInfo {
  DISPID dispid = 0;
  std::string name{};
  VARTYPE type = VT_I2;  // the value a write is coerced to: VT_I2, VT_I4, VT_BOOL, VT_BSTR or VT_VARIANT
  std::function<Variant()> get{};                // empty: not readable (394)
  std::function<void(const Variant&)> set{};     // empty: read-only (383)
  DesignRead design_read = DesignRead::kError394;
  DesignWrite design_write = DesignWrite::kStore;
  bool persisted = false;
  Variant default_value{};
  // Raw access for persistence, bypassing the run-time behaviour of get/set;
  // empty: get/set are used.
  std::function<Variant()> load_value{};
  std::function<void(const Variant&)> store_value{};
};

struct MethodInfo {
  DISPID dispid = 0;
  std::string name;
  // Parameter types in order; VT_VARIANT parameters are optional (Missing when left
  // out); by-reference parameters (| VT_BYREF) are passed through untouched.
  std::vector<VARTYPE> params;
  std::function<Variant(std::span<Variant> args)> call;
};

struct EventInfo {
  DISPID dispid = 0;
  std::string name;
  std::vector<VARTYPE> params;
};

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // ---- what callers (the container, the application) use ----
  [[nodiscard]] std::optional<DISPID> GetIDOfName(std::string_view name) const;
  [[nodiscard]] std::expected<Variant, DispatchException> Invoke(DISPID dispid, InvokeKind kind,
                                                                 std::span<Variant> args);
  [[nodiscard]] std::expected<Variant, DispatchException> GetProperty(std::string_view name);
  [[nodiscard]] std::expected<void, DispatchException> SetProperty(std::string_view name, const Variant& value);
  [[nodiscard]] std::expected<Variant, DispatchException> Call(std::string_view name, std::vector<Variant> args = {});

  const std::vector<PropertyInfo>& properties() const { return properties_; }
  const std::vector<MethodInfo>& methods() const { return methods_; }
  const std::vector<EventInfo>& events() const { return events_; }
  const EventInfo* FindEvent(DISPID dispid) const;

  // The class name a form records (a ProgID such as "QRVLX.QrvlxCtrl.2").
  virtual std::string ProgID() const = 0;
  // Format version written with the properties.
  virtual std::uint32_t PersistVersion() const { return MakeVersion(1, 0); }
  // The version found by the last load (PersistVersion() before any load).
  std::uint32_t LoadedVersion() const { return loaded_version_; }

  void Save(PropertyBag& bag);
  void Load(const PropertyBag& bag);

  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }

  HWND GetHwnd() const { return hwnd_; }
  Container* container() const { return container_; }

  // ---- framework services for the control ----
  // True in run mode; a control outside any container is in run mode.
  bool AmbientUserMode() const;
  // Fires an event to the container. False when no container listens or when the
  // application's handler failed (its error text is in LastEventError()).
  bool FireEvent(DISPID dispid, std::vector<Variant> args = {});
  const std::string& LastEventError() const { return last_event_error_; }
  // Fires the framework's Error event (DISPID_ERROREVENT: number, description,
  // SCODE, help context) with an error raised outside any call of the application.
  void FireErrorEvent(const DispatchException& error);
  // Raises a dispatch exception out of the current property or method call.
  [[noreturn]] static void ThrowError(SCODE scode, std::string description, std::uint32_t help_context = 0,
                                      std::string help_file = {});
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms);
  bool KillTimer(UINT_PTR id);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // ---- window life, driven by the container ----
  bool CreateControlWindow();
  void DestroyControlWindow();
  void SetContainer(Container* container) { container_ = container; }
  // Whether a call into the control (property, method, window message or an event
  // it fires) is running further up the stack.
  bool InCall() const { return calls_ > 0; }
  // Destroys a control that has left its container: at once, or when the last call
  // into it returns. An application may remove a control from one of that control's
  // own events while a method of it waits; like a COM object held by its caller, the
  // control then lives until the method has returned.
  static void Release(std::unique_ptr<Control> control);

 protected:
  void AddProperty(PropertyInfo property);
  void AddMethod(MethodInfo method);
  void AddEvent(EventInfo event);
  // A plain-field property: reads and writes `field` (also for persistence).
  template <class T>
  void AddFieldProperty(DISPID dispid, std::string name, T& field, T default_value, DesignRead read,
                        DesignWrite write, bool persisted);

  // Hooks.
  virtual void OnCreate() {}   // the window exists (GetHwnd() is valid)
  virtual void OnDestroy() {}  // the window is about to go
  virtual void OnTimer(UINT_PTR id) { (void)id; }
  // Messages of the window other than WM_TIMER; the default does nothing.
  virtual LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  virtual void OnAmbientPropertyChange(DISPID dispid) { (void)dispid; }
  virtual void OnAboutBox() {}
  virtual void OnEnabledChanged() {}
  // Loads or saves the properties; the default exchanges every persisted property.
  virtual void DoPropExchange(PropExchange& px);
  // The window class name of the hidden window.
  virtual std::string WindowClassName() const { return "ControlWindow"; }

  friend class Container;

 private:
  // Counts a call into the control; the last one out destroys a released control.
  class CallScope {
   public:
    explicit CallScope(Control& control) : control_(control) { ++control_.calls_; }
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    Control& control_;
  };

  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  std::expected<Variant, DispatchException> InvokeUnchecked(DISPID dispid, InvokeKind kind, std::span<Variant> args);

  std::vector<PropertyInfo> properties_;
  std::vector<MethodInfo> methods_;
  std::vector<EventInfo> events_;
  Container* container_ = nullptr;
  HWND hwnd_ = 0;
  bool modified_ = false;
  bool enabled_ = true;
  std::uint32_t loaded_version_ = 0;
  std::string last_event_error_;
  int calls_ = 0;
  std::unique_ptr<Control> released_;  // the control itself, after Release while in a call
};

// ---- template implementation ----

template <class T>
void Control::AddFieldProperty(DISPID dispid, std::string name, T& field, T default_value, DesignRead read,
                               DesignWrite write, bool persisted) {
  static_assert(std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, bool> ||
                std::is_same_v<T, std::string>);
  VARTYPE type = std::is_same_v<T, std::int16_t>   ? VT_I2
                 : std::is_same_v<T, std::int32_t> ? VT_I4
                 : std::is_same_v<T, bool>         ? VT_BOOL
                                                   : VT_BSTR;
  PropertyInfo p;
  p.dispid = dispid;
  p.name = std::move(name);
  p.type = type;
  p.get = [&field] { return Variant(field); };
  p.set = [&field](const Variant& v) {
    if constexpr (std::is_same_v<T, std::int16_t>) field = *v.ToShort();
    else if constexpr (std::is_same_v<T, std::int32_t>) field = *v.ToLong();
    else if constexpr (std::is_same_v<T, bool>) field = *v.ToBool();
    else field = *v.ToString();
  };
  p.load_value = p.get;
  p.store_value = p.set;
  p.design_read = read;
  p.design_write = write;
  p.persisted = persisted;
  p.default_value = Variant(default_value);
  field = default_value;
  AddProperty(std::move(p));
}

}  // namespace platform
