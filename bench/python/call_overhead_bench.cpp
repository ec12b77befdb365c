// What the Python module adds to a call: a property read (Version) and a method
// that has no effect (GetCPAReason, which only runs the opening checks), timed from
// C++ through the application interface and from Python through the qrvlx module,
// in one process: the interpreter is embedded, each side has a line control of its
// own on the same form machinery.
//
// Runs under a temporary machine root of its own. Usage: bench_python [calls]
#include <pybind11/embed.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <system_error>

#include <qrvlx/qrvlx.h>

namespace py = pybind11;

namespace {

using Clock = std::chrono::steady_clock;

// The best of five runs of `calls` calls, in nanoseconds per call.
template <class Call>
double BestNanos(long calls, Call call) {
  double best = 1e18;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) call();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(calls);
    if (ns < best) best = ns;
  }
  return best;
}

constexpr const char* kPythonSide = R"py(
import timeit
import qrvlx

form = qrvlx.Form()
line = form.add_line("PyLine")
line.Log = 0
line.PhoneLine = 2
def best(statement):
    return min(timeit.repeat(statement, globals=globals(), number=calls, repeat=5)) / calls * 1e9
property_ns = best("line.Version")
method_ns = best("line.GetCPAReason()")
form.close()
)py";

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 200000;
  std::error_code ec;
  const auto root = std::filesystem::temp_directory_path() / ("qrvlx-bench-python-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "windows", ec);
  std::ofstream(root / "windows" / "qrvlx.ini") << "[Control]\nLogDir=" << root.string()
                                                 << "\nErrorPopup=No\nShowDeviceDialog=no\nLogForce=No\n";
  setenv("QRVLX_ROOT", root.c_str(), 1);

  double cppProperty = 0;
  double cppMethod = 0;
  double pyProperty = 0;
  double pyMethod = 0;
  {
    qrvlx::app::Form form;
    qrvlx::app::Line& line = *form.AddLine("Line");
    line.Set("Log", std::int16_t{0});
    if (!line.SetPhoneLine(1)) {
      std::fprintf(stderr, "bench_python: line 1 cannot be assigned\n");
      return 1;
    }
    cppProperty = BestNanos(calls, [&] { (void)line.Get("Version"); });
    cppMethod = BestNanos(calls, [&] { (void)line.Call("GetCPAReason"); });

    py::scoped_interpreter interpreter;
    py::module_::import("sys").attr("path").attr("insert")(0, QRVLX_PYTHON_DIR);
    py::dict scope;
    scope["calls"] = calls;
    py::exec(kPythonSide, scope);
    pyProperty = scope["property_ns"].cast<double>();
    pyMethod = scope["method_ns"].cast<double>();
  }
  std::filesystem::remove_all(root, ec);

  std::printf("%-28s %10s %10s %10s\n", "per call (best of 5)", "C++ ns", "Python ns", "added ns");
  std::printf("%-28s %10.0f %10.0f %10.0f\n", "property read (Version)", cppProperty, pyProperty, pyProperty - cppProperty);
  std::printf("%-28s %10.0f %10.0f %10.0f\n", "method call (GetCPAReason)", cppMethod, pyMethod, pyMethod - cppMethod);
  const bool within = pyProperty - cppProperty <= 1500 && pyMethod - cppMethod <= 1500;
  std::printf("Python adds at most 1.5 us per call: %s\n", within ? "yes" : "NO");
  return within ? 0 : 1;
}
