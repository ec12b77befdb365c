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
