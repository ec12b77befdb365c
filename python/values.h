// Python values to and from the line control's values, and the control's errors
// raised as qrvlx.Error.
#pragma once

#include <pybind11/pybind11.h>

#include <qrvlx/qrvlx.h>

namespace qrvlx::python {

namespace py = pybind11;

// None leaves an optional argument out; bool, int (16 bits when it fits, else 32),
// str, and a list or tuple of int (an integer array). Anything else: TypeError.
app::Value ToValue(py::handle object);
// The value as Python sees it: None for an empty value.
py::object FromValue(const app::Value& value);

// Defines qrvlx.Error in the module (number, description, help_context, scode).
void DefineError(py::module_& module);
// Raises the control's error as qrvlx.Error.
[[noreturn]] void Raise(const app::Error& error);

}  // namespace qrvlx::python
