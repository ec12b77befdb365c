// Shared pieces of the line-control tests: a captured debug output, the far end of
// the simulated lines, and waiting on the form's message loop.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>
#include "platform/control/container.h"
#include "platform/ui/prompter.h"

namespace linectl_test {

// Everything the process writes to the log (texts as given, without prefixes)
// while the object lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> Lines() const;
};

// A line control on the container, error pop-ups off, assigned to the line unless it
// is 0; the test fails (and goes on) if either step does.
platform::Control* PlaceLine(platform::Container& form, const std::string& name, std::int16_t line);

// One far-end command of the simulated boards; the reply.
std::string FarEnd(const std::string& command);

// Every test runs with a scripted prompter and the simulated time sped up.
class Environment {
 public:
  Environment();
  ~Environment();
  std::shared_ptr<platform::ui::ScriptedPrompter> prompter;

 private:
  std::unique_ptr<platform::ui::ScopedPrompter> scope_;
};

// Records a form's events as "Line1:IncomingCall".
struct EventLog {
  std::vector<std::string> events;
  void Attach(qrvlx::app::Form& form);
  std::size_t Count(const std::string& event) const;
};

bool WaitFor(qrvlx::app::Form& form, const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace linectl_test
