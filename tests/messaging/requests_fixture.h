// Shared pieces of the request tests: a board set large enough for lines 3, 7 and
// 200, answering lines and a hub in processes of their own, and files the children
// write what they received to.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>

namespace requests_test {

// One voice board of 240 analog channels in the machine root.
void WriteBoardSet();

// The lines of a file (what a child received, one event a line).
std::vector<std::string> ReadLines(const std::filesystem::path& file);

// A child process started by the test, killed (if still running) when it goes.
class Child {
 public:
  // Starts the body and waits until it is ready.
  Child(const std::string& body, const std::vector<std::string>& args);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  bool ready() const { return ready_; }
  // Kills the child and waits for it.
  void Kill();

 private:
  pid_t pid_;
  bool ready_ = false;
};

// In a child: tells the test it is ready (the first argument).
void SignalReady(const std::string& fd);

// Records a form's line events as "Line1:Reply:<id>:<text>" (Reply events) or
// "Line1:<event>".
struct FormEvents {
  std::vector<std::string> events;
  void Attach(qrvlx::app::Form& form);
  bool Has(const std::string& event) const;
};

}  // namespace requests_test
