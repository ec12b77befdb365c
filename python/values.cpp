// Conversions between Python objects and the control's values, and qrvlx.Error.
#include "values.h"

#include <pybind11/eval.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace qrvlx::python {
namespace {

// The exception class. Its reference is held for the life of the process: errors
// may still be raised while the interpreter tears the module down.
py::handle errorType;

constexpr const char* kErrorClass = R"(
class Error(Exception):
    """An error the line control raised: its number, text and help context.

    number is the control's error number (20102 "Caller hung up.", 20023 for a
    file that cannot be opened, ...); scode the full dispatch code.
    """

    def __init__(self, number, description, help_context=0, scode=0):
        super().__init__(number, description)
        self.number = number
        self.description = description
        self.help_context = help_context
        self.scode = scode

    def __str__(self):
        return f"error {self.number}: {self.description}"
)";

std::int32_t ToInt32(py::handle object) {
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(object.ptr(), &overflow);
  // A result of -1 alone is ambiguous, since -1 is a valid integer; only a pending Python error
  // marks a failure, and that error is re-raised as it stands.
  if (v == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  // Example: 2**31 fits a long long but exceeds INT32_MAX, so it raises ValueError rather than
  // wrapping.
  if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) throw py::value_error("qrvlx: an integer must fit in 32 bits");
  return static_cast<std::int32_t>(v);
}

}  // namespace

app::Value ToValue(py::handle object) {
  if (object.is_none()) return std::monostate{};
  // Bool is checked before int because a Python bool is also a PyLong; without this order, True
  // would become the 16-bit integer 1.
  if (PyBool_Check(object.ptr())) return object.ptr() == Py_True;
  if (PyLong_Check(object.ptr())) {
    const std::int32_t v = ToInt32(object);
    // The narrowest width that holds the value is chosen: 300 becomes a 16-bit value, while 40000
    // exceeds INT16_MAX and stays 32-bit.
    if (v >= INT16_MIN && v <= INT16_MAX) return static_cast<std::int16_t>(v);
    return v;
  }
  if (PyUnicode_Check(object.ptr())) return object.cast<std::string>();
  if (PyList_Check(object.ptr()) || PyTuple_Check(object.ptr())) {
    std::vector<std::int32_t> values;
    for (py::handle item : object) {
      // PyLong_Check accepts bools, so they are excluded explicitly. An empty list or tuple yields
      // an empty array.
      if (!PyLong_Check(item.ptr()) || PyBool_Check(item.ptr())) throw py::type_error("qrvlx: an array holds int values only");
      values.push_back(ToInt32(item));
    }
    return values;
  }
  throw py::type_error("qrvlx: a value is None, bool, int, str or a list of int, not " +
                       std::string(py::str(py::type::of(object).attr("__name__"))));
}

py::object FromValue(const app::Value& value) {
  if (const auto* s = std::get_if<std::int16_t>(&value)) return py::int_(*s);
  if (const auto* l = std::get_if<std::int32_t>(&value)) return py::int_(*l);
  if (const auto* b = std::get_if<bool>(&value)) return py::bool_(*b);
  if (const auto* t = std::get_if<std::string>(&value)) {
    // The control's texts are bytes; one that is not UTF-8 still arrives.
    return py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(t->data(), static_cast<Py_ssize_t>(t->size()), "surrogateescape"));
  }
  if (const auto* a = std::get_if<std::vector<std::int32_t>>(&value)) {
    py::list list;
    for (std::int32_t v : *a) list.append(v);
    return list;
  }
  // The empty value, and any alternative not matched above, becomes None.
  return py::none();
}

void DefineError(py::module_& module) {
  py::exec(kErrorClass, module.attr("__dict__"));
  // The extra reference keeps the class alive after the module's attribute is dropped. Raise calls
  // errorType, so DefineError must run first.
  errorType = py::object(module.attr("Error")).inc_ref();
}

void Raise(const app::Error& error) {
  py::object description = FromValue(error.description);
  // scode is passed as unsigned 32-bit, so a negative code such as -1 reaches Python as
  // 4294967295.
  py::object exception = errorType(error.number, description, error.helpContext, static_cast<std::uint32_t>(error.scode));
  PyErr_SetObject(errorType.ptr(), exception.ptr());
  // The exception is already set, so pybind11 propagates that instance unchanged.
  throw py::error_already_set();
}

}  // namespace qrvlx::python
