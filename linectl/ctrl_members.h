// The line control's member tables, one registration function per member group, each
// in its own file; CQrvlxCtrl::AddProperties and AddMethods run them all. The voice
// methods (play, record, tones, phrases, digits) register from
// linectl/voice_methods.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "linectl/dispids.h"
#include "linectl/qrvlx_ctrl.h"
#include "platform/com/variant.h"

namespace qrvlx {

struct CtrlMembers {
  // Properties, registered in this order (the form saves the persisted ones in it).
  static void AddFieldProperties(CQrvlxCtrl& c);        // ctrl_field_properties.cpp
  static void AddActionProperty(CQrvlxCtrl& c);         // ctrl_action_property.cpp
  static void AddLineProperties(CQrvlxCtrl& c);         // ctrl_line_properties.cpp
  static void AddInformationProperties(CQrvlxCtrl& c);  // ctrl_information_properties.cpp

  // A property with its own behaviour: `p.get` serves persistence too.
  static void Behaviour(CQrvlxCtrl& c, platform::PropertyInfo p) {
    p.load_value = p.get;
    c.AddProperty(std::move(p));
  }

  // Methods.
  static void AddHookAndDialling(CQrvlxCtrl& c);  // ctrl_dialling_methods.cpp
  static void AddSwitching(CQrvlxCtrl& c);        // ctrl_switching_methods.cpp
  static void AddParameters(CQrvlxCtrl& c);       // ctrl_parameter_methods.cpp
  static void AddCallControl(CQrvlxCtrl& c);      // ctrl_call_control_methods.cpp
  static void AddLineAndSystem(CQrvlxCtrl& c);    // ctrl_system_methods.cpp
  static void AddBitsAndEvents(CQrvlxCtrl& c);    // ctrl_bits_methods.cpp
  static void AddScBus(CQrvlxCtrl& c);            // ctrl_sc_bus_methods.cpp
  static void AddRequests(CQrvlxCtrl& c);         // ctrl_request_methods.cpp
  static long PoolResult(const CQrvlxCtrl& c, Status status);
  static void AddIpMethods(CQrvlxCtrl& c);        // ctrl_ip_methods.cpp

  // Gives back the wave device the control reserved, with the sound card.
  static void ReleaseReservedWaveDevice(CQrvlxCtrl& c);  // ctrl_system_methods.cpp

  using Params = std::vector<platform::VARTYPE>;
  using Body = std::function<platform::Variant(std::span<platform::Variant>)>;
  static void Method(CQrvlxCtrl& c, platform::DISPID id, const char* name, Params params, Body body) {
    c.AddMethod({id, name, std::move(params), std::move(body)});
  }
  // `count` optional arguments.
  static Params Optional(std::size_t count) { return Params(count, platform::VT_VARIANT); }

  // Argument values; an omitted argument takes the fallback.
  static std::string Str(const platform::Variant& v, const std::string& fallback = {}) {
    if (v.IsOmitted()) return fallback;
    auto s = v.ToString();
    return s ? *s : fallback;
  }
  static long Num(const platform::Variant& v, long fallback) {
    if (v.IsOmitted()) return fallback;
    auto n = v.ToLong();
    return n ? *n : fallback;
  }
  static platform::Variant Long(long v) { return platform::Variant(static_cast<std::int32_t>(v)); }
  static platform::Variant Short(long v) { return platform::Variant(static_cast<std::int16_t>(v)); }
};

}  // namespace qrvlx
