// The Python module qrvlx: a form that hosts line controls, the line control's
// properties as attributes and its methods as Python methods (keyword arguments for
// the optional ones), events as callbacks, errors as qrvlx.Error.
//
// Every call into the control lets go of the interpreter lock: a synchronous method
// and run_until pump the thread's messages, and event handlers take the lock back
// while they run.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "members.h"
#include "values.h"

namespace qrvlx::python {
namespace {

// The form of a Python program. Lines refer to it by name, so a line removed from
// the form (or a closed form) is an error, not a dangling control.
class PyForm {
 public:
  explicit PyForm(bool runMode) : form_(std::make_unique<app::Form>(runMode)) {
    form_->OnEvent([this](app::Line& line, const std::string& event, std::vector<app::Value>& args) {
      Dispatch(line, event, args);
    });
  }

  // Events the controls fire while the Python object goes away reach no handler.
  ~PyForm() {
    handlers_ = py::list();
    form_.reset();
  }
  PyForm(const PyForm&) = delete;
  PyForm& operator=(const PyForm&) = delete;

  app::Form& form() {
    if (!form_) throw py::value_error("qrvlx: the form is closed");
    return *form_;
  }
  void Close() {
    form_.reset();
    ++generation_;
  }
  bool Remove(const std::string& name) {
    ++generation_;
    return form().Remove(name);
  }
  // Changes whenever a control may have left the form: lines look theirs up again.
  unsigned generation() const { return generation_; }
  py::object OnEvent(py::object handler) {
    handlers_.append(handler);
    return handler;
  }

  bool RunUntil(const py::function& done, std::optional<double> timeoutSeconds) {
    std::optional<py::error_already_set> failure;
    auto stop = [&]() -> bool {
      py::gil_scoped_acquire gil;
      if (failure) return true;
      try {
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        return py::bool_(done());
      } catch (py::error_already_set& e) {
        failure.emplace(std::move(e));
        return true;
      }
    };
    std::optional<std::chrono::milliseconds> timeout;
    if (timeoutSeconds) timeout = std::chrono::milliseconds(static_cast<long long>(*timeoutSeconds * 1000));
    app::Form& f = form();
    bool finished = false;
    {
      py::gil_scoped_release unlocked;
      finished = f.RunUntil(stop, timeout);
    }
    if (failure) throw std::move(*failure);
    return finished;
  }

  int Run() {
    app::Form& f = form();
    py::gil_scoped_release unlocked;
    return f.Run();
  }

 private:
  // An event of one of the form's lines: every handler runs with (line, event, args);
  // what a handler writes into args goes back to the control (by-reference
  // arguments). An exception in a handler is reported through sys.excepthook and the
  // message loop goes on.
  void Dispatch(app::Line& line, const std::string& event, std::vector<app::Value>& args) {
    py::gil_scoped_acquire gil;
    if (handlers_.empty()) return;
    py::list values;
    for (const app::Value& v : args) values.append(FromValue(v));
    // The form's own Python object: pybind11 finds the instance that wraps this.
    py::object pyLine = py::cast(PyLineRef(py::cast(this, py::return_value_policy::reference), this, line.Name()));
    for (py::handle handler : py::list(handlers_)) {
      try {
        handler(pyLine, event, values);
      } catch (py::error_already_set& e) {
        Report(e);
      }
    }
    for (std::size_t i = 0; i < args.size() && i < values.size(); ++i) {
      try {
        args[i] = ToValue(values[i]);
      } catch (py::error_already_set& e) {
        Report(e);
      } catch (py::builtin_exception& e) {
        e.set_error();
        py::error_already_set raised;
        Report(raised);
      }
    }
  }

  static void Report(py::error_already_set& e) {
    try {
      py::module_::import("sys").attr("excepthook")(e.type(), e.value(), e.trace());
    } catch (py::error_already_set&) {
      // The hook itself failed: the interpreter's last resort prints it.
      PyErr_WriteUnraisable(e.value().ptr());
    }
  }

 public:
  // A line of a form as Python holds it.
  class PyLineRef {
   public:
    PyLineRef(py::object pyForm, PyForm* formObject, std::string lineName)
        : form(std::move(pyForm)), owner(formObject), name(std::move(lineName)) {}

    // The control, or ValueError when it is gone.
    app::Line& Control() {
      if (control_ == nullptr || generation_ != owner->generation()) {
        control_ = owner->form().Find(name);
        generation_ = owner->generation();
        if (control_ == nullptr) throw py::value_error("qrvlx: " + name + " is no longer on its form");
      }
      return *control_;
    }

    py::object form;  // the Python form, kept alive by its lines
    PyForm* owner;    // the same form
    std::string name;

   private:
    app::Line* control_ = nullptr;
    unsigned generation_ = 0;
  };

 private:
  py::list handlers_;
  std::unique_ptr<app::Form> form_;
  unsigned generation_ = 0;
};

using PyLine = PyForm::PyLineRef;

// Properties are read and written with the interpreter lock held: they do not wait.
py::object Get(PyLine& self, const std::string& property) {
  app::Result<app::Value> r = self.Control().Get(property);
  if (!r) Raise(r.error());
  return FromValue(*r);
}

void Set(PyLine& self, const std::string& property, py::handle value) {
  app::Result<void> r = self.Control().Set(property, ToValue(value));
  if (!r) Raise(r.error());
}

py::object Call(PyLine& self, const std::string& method, std::vector<app::Value> values) {
  app::Line& line = self.Control();
  app::Result<app::Value> r;
  {
    py::gil_scoped_release unlocked;
    r = line.Call(method, std::move(values));
  }
  if (!r) Raise(r.error());
  return FromValue(*r);
}

// Positional arguments, then keyword arguments by the names the control gives its
// parameters; a parameter left out is passed as missing (its default).
std::vector<app::Value> Arguments(const MethodEntry& method, const py::args& args, const py::kwargs& kwargs) {
  const auto name = [&] { return std::string(method.name); };
  if (args.size() > method.params.size()) {
    throw py::type_error(name() + "() takes at most " + std::to_string(method.params.size()) + " arguments (" +
                         std::to_string(args.size()) + " given)");
  }
  std::vector<app::Value> values;
  values.reserve(method.params.size());
  for (py::handle a : args) values.push_back(ToValue(a));
  for (auto [key, value] : kwargs) {
    const std::string keyword = py::cast<std::string>(key);
    std::size_t i = 0;
    while (i < method.params.size() && method.params[i] != keyword) ++i;
    if (i == method.params.size()) throw py::type_error(name() + "() got an unexpected keyword argument '" + keyword + "'");
    if (i < args.size()) throw py::type_error(name() + "() got multiple values for argument '" + keyword + "'");
    if (values.size() <= i) values.resize(i + 1);
    values[i] = ToValue(value);
  }
  return values;
}

std::string Signature(const MethodEntry& method) {
  std::string text = std::string(method.name) + "(";
  for (std::size_t i = 0; i < method.params.size(); ++i) text += (i ? ", " : "") + std::string(method.params[i]);
  return text + ") -> " + std::string(method.returns);
}

}  // namespace
}  // namespace qrvlx::python

PYBIND11_MODULE(qrvlx, module) {
  namespace py = pybind11;
  using namespace qrvlx::python;

  module.doc() = "Line controls on the simulated telephony board: a Form hosts Line objects.";
  DefineError(module);

  py::class_<PyLine> line(module, "Line", "One line control of a form: properties as attributes, methods by name.");
  line.def_property_readonly("name", [](const PyLine& self) { return self.name; }, "The control's name on its form.")
      .def("get", &Get, py::arg("property"), "Reads a property by name.")
      .def("set", &Set, py::arg("property"), py::arg("value"), "Writes a property by name.")
      .def(
          "call",
          [](PyLine& self, const std::string& method, const py::args& args) {
            std::vector<qrvlx::app::Value> values;
            for (py::handle a : args) values.push_back(ToValue(a));
            return Call(self, method, std::move(values));
          },
          py::arg("method"), "Calls a method by name with positional arguments (None leaves one out).")
      .def("__eq__", [](const PyLine& a, const PyLine& b) { return a.form.is(b.form) && a.name == b.name; })
      .def("__hash__", [](const PyLine& self) { return py::hash(py::make_tuple(self.form, self.name)); })
      .def("__repr__", [](const PyLine& self) { return "<qrvlx.Line " + self.name + ">"; })
      .def_static(
          "_properties",
          [] {
            py::list list;
            for (const PropertyEntry& p : LineProperties()) list.append(py::make_tuple(std::string(p.name), std::string(p.type), p.writable));
            return list;
          },
          "The properties: (name, Python type, writable).")
      .def_static(
          "_methods",
          [] {
            py::list list;
            for (const MethodEntry& m : LineMethods()) list.append(std::string(m.name));
            return list;
          },
          "The names of the methods.");
  for (const PropertyEntry& p : LineProperties()) {
    const std::string name(p.name);
    // A read-only property is written too: the control answers with its own error.
    line.def_property(
        name.c_str(), [name](PyLine& self) { return Get(self, name); },
        [name](PyLine& self, py::handle v) { Set(self, name, v); });
  }
  for (const MethodEntry& m : LineMethods()) {
    const std::string name(m.name);
    const std::string doc = Signature(m);
    if (m.params.empty()) {
      // Nothing to take apart: the call goes straight to the control.
      line.def(name.c_str(), [name](PyLine& self) { return Call(self, name, {}); }, doc.c_str());
      continue;
    }
    line.def(
        name.c_str(),
        [&m, name](PyLine& self, const py::args& args, const py::kwargs& kwargs) {
          return Call(self, name, Arguments(m, args, kwargs));
        },
        doc.c_str());
  }

  py::class_<PyForm>(module, "Form", "A form that hosts line controls on the calling thread.")
      .def(py::init([](bool runMode) { return std::make_unique<PyForm>(runMode); }), py::arg("run_mode") = true)
      .def(
          "add_line",
          [](py::object self, const std::string& name) -> py::object {
            if (self.cast<PyForm&>().form().AddLine(name) == nullptr) throw py::value_error("qrvlx: the name " + name + " is taken");
            return py::cast(PyLine(self, &self.cast<PyForm&>(), name));
          },
          py::arg("name"), "Places a line control on the form.")
      .def(
          "find",
          [](py::object self, const std::string& name) -> py::object {
            if (self.cast<PyForm&>().form().Find(name) == nullptr) return py::none();
            return py::cast(PyLine(self, &self.cast<PyForm&>(), name));
          },
          py::arg("name"))
      .def("remove", &PyForm::Remove, py::arg("name"))
      .def("set_run_mode", [](PyForm& self, bool runMode) { self.form().SetRunMode(runMode); }, py::arg("run_mode"))
      .def("on_event", &PyForm::OnEvent, py::arg("handler"),
           "Adds a handler(line, event, args) for every event of every line; returns it (a decorator).")
      .def("run", &PyForm::Run, "Runs the message loop until quit(); returns the quit code.")
      .def("run_until", &PyForm::RunUntil, py::arg("done"), py::arg("timeout") = py::none(),
           "Runs the message loop until done() is true (True) or timeout seconds passed (False).")
      .def_static("quit", [](int code) { qrvlx::app::Form::Quit(code); }, py::arg("code") = 0)
      .def("save", [](PyForm& self, const std::string& path) {
             if (auto r = self.form().Save(path); !r) Raise(r.error());
           }, py::arg("path"))
      .def("load", [](PyForm& self, const std::string& path) {
             if (auto r = self.form().Load(path); !r) Raise(r.error());
           }, py::arg("path"))
      .def("close", &PyForm::Close, "Destroys the form's controls; the form cannot be used afterwards.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PyForm& self, py::args) { self.Close(); });
}
