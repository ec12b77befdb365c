// The Action property dispatcher: request and output records, their log lines and
// the run of one action.
#include "linectl/action_dispatch.h"

#include <cstdio>

#include "channels/line_owner.h"
#include "common/log.h"

namespace qrvlx::action {

using platform::Variant;

namespace {

constexpr const char* kZeroActionText =
    "Action = 0 is not valid. Please check that you have defined your constants properly and that they are "
    "included in your project.";

// This is a linear search in which the first property with this dispid wins; nullptr means none
// has it.
const platform::PropertyInfo* FindProperty(const platform::Control& control, platform::DISPID dispid) {
  for (const platform::PropertyInfo& p : control.properties()) {
    if (p.dispid == dispid) return &p;
  }
  return nullptr;
}

std::string PropertyName(const platform::Control& control, platform::DISPID dispid) {
  if (const platform::PropertyInfo* p = FindProperty(control, dispid); p != nullptr && !p->name.empty()) return p->name;
  // An unnamed or unknown property is shown as, for example, "Prop12" for dispid 12.
  return "Prop" + std::to_string(dispid);
}

// This relies on the enumerators being ordered with kByte first and kText last; a table value
// outside that range fails.
bool ValidType(ArgType type) { return type >= ArgType::kByte && type <= ArgType::kText; }

// A number cut to the width of its type, as the request record holds it.
long Narrow(ArgType type, long v) {
  // For example, kByte cuts 300 to 44, kSignedByte turns 200 into -56, and kShort turns 40000 into
  // -25536.
  switch (type) {
    case ArgType::kByte: return static_cast<std::uint8_t>(v);
    case ArgType::kSignedByte: return static_cast<std::int8_t>(v);
    case ArgType::kWord: return static_cast<std::uint16_t>(v);
    case ArgType::kShort: return static_cast<std::int16_t>(v);
    case ArgType::kDword:
    case ArgType::kLong:
    case ArgType::kText: break;
  }
  // kDword and kLong are kept to 32 signed bits.
  return static_cast<std::int32_t>(v);
}

// The property's current value as its descriptor takes it.
ArgValue GetValue(const platform::Control& control, const ArgDescriptor& d) {
  ArgValue value;
  const platform::PropertyInfo* p = FindProperty(control, d.dispid);
  // A missing property or getter gives a default ArgValue rather than an error.
  if (p == nullptr || !p->get) return value;  // the internal zero
  const Variant v = p->get();
  if (d.type == ArgType::kText) {
    // A variant that cannot be converted becomes empty text, or 0 for numbers.
    value.text = v.ToString().value_or(std::string());
  } else {
    value.number = Narrow(d.type, v.ToLong().value_or(0));
  }
  return value;
}

// Writes an output value into its property's storage (the raw accessor, so an
// output property that the application may only read can still be filled).
void PutValue(platform::Control& control, const ArgDescriptor& d, const ArgValue& value) {
  const platform::PropertyInfo* p = FindProperty(control, d.dispid);
  if (p == nullptr) return;
  // store_value is preferred over set, and a property with neither is left untouched.
  const auto& store = p->store_value ? p->store_value : p->set;
  if (!store) return;
  if (d.type == ArgType::kText) {
    store(Variant(value.text));
  } else if (p->type == platform::VT_I4) {
    store(Variant(static_cast<std::int32_t>(value.number)));
  } else if (p->type == platform::VT_BOOL) {
    store(Variant(value.number != 0));
  } else {
    store(Variant(static_cast<std::int16_t>(value.number)));
  }
}

void LogValues(const platform::Control& control, const char* direction, std::span<const ArgDescriptor> list,
               const Record& record) {
  // record[i] must belong to list[i], so the record must be at least as long as the list.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string name = PropertyName(control, list[i].dispid);
    LogPrintf("@M %s: %s = %s\n", direction, name.c_str(), ValueText(list[i], name, record[i]).c_str());
  }
  // A blank line ends each block of values in the log.
  LogPuts("\n");
}

// A miscoded descriptor list stops the action before anything runs.
bool TypesValid(std::span<const ArgDescriptor> list, const char* where) {
  for (const ArgDescriptor& d : list) {
    if (!ValidType(d.type)) {
      // `where` names the list that failed, "GetValue" for inputs and "PutValue" for outputs.
      ErrorBox(static_cast<int>(kErrIllegalAction), "Internal error: invalid type (%s)", where);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ValueText(const ArgDescriptor& descriptor, const std::string& propertyName, const ArgValue& value) {
  if (descriptor.type == ArgType::kText) return value.text;
  // VoxFileType numbers are shown as rate names; for example, 1 is logged as "32 Kbps".
  if (propertyName == "VoxFileType") {
    switch (value.number) {
      case 0: return "24 Kbps";
      case 1: return "32 Kbps";
      case 2: return "48 Kbps";
      case 3: return "64 Kbps";
      case 18: return "UseProp";
      case 19: return "Undef";
      default: return "?VoxType?";
    }
  }
  char buf[32];
  switch (descriptor.type) {
    case ArgType::kByte:
    // A kSignedByte value of -56 prints as "-56", while kByte and kWord print without a sign.
    case ArgType::kWord: std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(value.number)); break;
    case ArgType::kSignedByte:
    case ArgType::kShort: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value.number)); break;
    default: std::snprintf(buf, sizeof buf, "%ld", value.number); break;
  }
  return buf;
}

Status Dispatch(const Dispatcher& d, int code) {
  // Code 0 gets its own longer message; ReportError's result becomes the returned status.
  if (code == 0) return static_cast<Status>(ReportError(d.owner, kErrIllegalAction, "%s", kZeroActionText));
  // Codes are one-based: code 1 selects table[0], and any code above the table's size is rejected.
  if (code < 1 || static_cast<std::size_t>(code) > d.table.size())
    return static_cast<Status>(ReportError(d.owner, kErrIllegalAction, "Illegal Action=%d", code));
  const ActionEntry& entry = d.table[static_cast<std::size_t>(code - 1)];
  // Both lists are checked before any property is read, so a miscoded entry reads and runs
  // nothing.
  if (!TypesValid(entry.inputs, "GetValue") || !TypesValid(entry.outputs, "PutValue")) return kErrIllegalAction;

  Record in;
  in.reserve(entry.inputs.size());
  // The count of text inputs is used only in the shutdown log line below.
  int textCopies = 0;
  for (const ArgDescriptor& a : entry.inputs) {
    in.push_back(GetValue(d.control, a));
    if (a.type == ArgType::kText) ++textCopies;
  }

  if (d.logAction) {
    const std::string_view name(entry.name);
    // The "TB_" prefix is dropped from the log, so "TB_Play" is logged as ACTION_Play.
    const std::string shown(name.starts_with("TB_") ? name.substr(3) : name);
    LogPrintf("@M ACTION_%s\n", shown.c_str());
  }
  if (d.logValues) LogValues(d.control, "Input", entry.inputs, in);

  // out is sized to the output list with default values, so the routine fills it by index.
  Record out(entry.outputs.size());
  const Status status = entry.routine(d.control, in, out);
  // On termination, no output is written back and finish is not called.
  if (status == kErrAppTerminated) {
    // The application is going away: its properties are left as they are.
    LogPrintf("ADQR:SHUTDOWN Mallocs=%d\n", textCopies);
    return kErrAppTerminated;
  }

  // Outputs are written back whatever status the routine returned.
  for (std::size_t i = 0; i < entry.outputs.size(); ++i) PutValue(d.control, entry.outputs[i], out[i]);
  if (d.logValues && !entry.outputs.empty()) LogValues(d.control, "Output", entry.outputs, out);
  in.clear();

  if (!d.finish) return status;
  const Status closing = d.finish(code, status);
  // A nonzero result from finish replaces the routine's status; zero keeps it.
  return closing != 0 ? closing : status;
}

}  // namespace qrvlx::action
