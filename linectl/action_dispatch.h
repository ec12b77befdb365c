// The Action property dispatcher: the property-driven way of running an action by
// its code. A control describes its actions as data: per code a name, the properties
// the action reads (in request order) and those it writes back, and the routine that
// does the work. Dispatch copies the input properties into a request record, logs the
// action, calls the routine and copies the output record back into the properties.
// It works on any platform::Control, so the line control and the hub share it.
//
//   const action::ActionEntry kActions[] = {{"TB_Dial", kDialInputs, {}, &DialRoutine}, ...};
//   Status st = action::Dispatch({.control = c, .owner = &c, .table = kActions, ...}, code);
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "channels/dxapi.h"
#include "platform/control/control.h"

namespace qrvlx {

class LineOwner;

namespace action {

inline constexpr unsigned kErrIllegalAction = 20075;
inline constexpr unsigned kErrAppTerminated = 20101;
inline constexpr const char* kAppTerminatedText = "The Application was terminated while an action was in progress.";

// How a value sits in the request record and how the log shows it.
enum class ArgType : std::int32_t {
  kByte = 1,        // unsigned 8-bit, "%u"
  kSignedByte = 2,  // "%d"
  kWord = 3,        // unsigned 16-bit, "%u"
  kShort = 4,       // "%d"
  kDword = 5,       // 32-bit, "%ld"
  kLong = 6,        // "%ld"
  kText = 7,        // copied for the duration of the call
};

// One value of an action: a property by DISPID. DISPID 0 is no property: an internal
// value that is always 0 (the play offset of the play actions).
struct ArgDescriptor {
  ArgType type;
  platform::DISPID dispid;
};
inline constexpr platform::DISPID kInternalZero = 0;

// A request or output record: one value per descriptor, in list order; numbers
// hold the value of the descriptor's width, texts their copy.
struct ArgValue {
  long number = 0;
  std::string text;
};
using Record = std::vector<ArgValue>;

// Does the action's work; reads `in`, fills `out` (sized to the output list,
// zero/empty) and returns the action's status (errors already reported through
// the control).
using Routine = Status (*)(platform::Control& control, const Record& in, Record& out);

struct ActionEntry {
  const char* name;  // as logged, with its "TB_" prefix
  std::span<const ArgDescriptor> inputs;
  std::span<const ArgDescriptor> outputs;
  Routine routine;
};

struct Dispatcher {
  platform::Control& control;
  LineOwner* owner;                     // where errors are reported
  std::span<const ActionEntry> table;   // code 1 is the first entry
  bool logAction = false;               // "@M ACTION_<name>"
  bool logValues = false;               // the input and output values
  // After the routine (the text copies are gone): the control's own closing steps
  // (the line's abort flag, the hang-up check); a status other than 0 replaces the
  // routine's. Not called when the routine returned 20101.
  std::function<Status(int code, Status routineStatus)> finish{};
};

// Runs the action `code`: 20075 for 0 and codes outside the table; 20101 when the
// application ended during the routine (logged with the number of text copies);
// otherwise the status of `finish` or of the routine.
Status Dispatch(const Dispatcher& dispatcher, int code);

// The log text of a value: numbers by their type, texts as they are, a VoxFileType
// as its rate name.
std::string ValueText(const ArgDescriptor& descriptor, const std::string& propertyName, const ArgValue& value);

}  // namespace action
}  // namespace qrvlx
