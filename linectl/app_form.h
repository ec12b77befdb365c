// Inside the application interface: the form's parts and the conversions between
// application values and the framework's variants, shared with the hub's wrapper
// (messaging/hub), which places its controls on the same form.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>
#include "platform/control/container.h"

namespace qrvlx::app_detail {

platform::Variant ToVariant(const app::Value& v);
app::Value FromVariant(const platform::Variant& variant);
app::Error ToError(const platform::DispatchException& e);

}  // namespace qrvlx::app_detail

namespace qrvlx::app {

struct Line::Impl {
  std::string name;
  platform::Control* control = nullptr;
};

struct Form::Impl {
  std::unique_ptr<platform::Container> container;
  std::map<std::string, std::unique_ptr<Line>> lines;
  std::vector<EventHandler> handlers;
  // Controls of other classes on the form (the hub): their wrappers, owned here
  // and released after the controls, and the delivery of their events.
  std::shared_ptr<void> otherControls;
  std::function<void(const std::string& name, const platform::EventInfo& event, std::span<platform::Variant> args)>
      otherControlEvent;

  Line* Wrap(const std::string& name, platform::Control* control);
};

}  // namespace qrvlx::app

namespace qrvlx::app_detail {

// A class of control besides the line that a form holds (the hub), made known to
// the form by the library that wraps it: a form file that names the class loads into
// its wrapper, and removing such a control drops its wrapper.
struct FormControlClass {
  std::string progId;
  std::function<void()> makeKnown;  // registers the class with containers
  std::function<void(app::Form::Impl& form, const std::string& name, platform::Control* control)> wrap;
  std::function<void(app::Form::Impl& form, const std::string& name)> unwrap;
};

// Adds the class for every form of the process (once, as the library starts).
bool AddFormControlClass(FormControlClass controlClass);

}  // namespace qrvlx::app_detail
