// The application interface of libqrvlx.so: a form (container) that hosts line
// controls on the calling thread, their properties and methods by name or through
// typed wrappers, and their events as callbacks.
//
//   qrvlx::app::Form form;                       // run mode
//   qrvlx::app::Line& line = *form.AddLine("Line1");
//   form.OnEvent([](qrvlx::app::Line& l, const std::string& event, std::vector<qrvlx::app::Value>& args) {...});
//   if (auto r = line.SetPhoneLine(1); !r) std::puts(r.error().description.c_str());
//   form.Run();                                  // until the application posts quit
//
// The hub control (Form::AddHub) answers the requests lines send to the hub.
//
// Errors come back as values (number, text, help context), never as exceptions. All
// calls must be made on the thread that made the form.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#define QRVLX_API __attribute__((visibility("default")))

namespace qrvlx::app {

// A property value or argument. std::monostate leaves an optional argument out; an
// integer array is what RecordCallers takes for its time slots.
using Value = std::variant<std::monostate, std::int16_t, std::int32_t, bool, std::string, std::vector<std::int32_t>>;

struct Error {
  std::int32_t scode = 0;       // 0x800A0000 + number for the control's own errors
  int number = 0;               // the error number (scode & 0xFFFF for control errors)
  std::string description;
  std::uint32_t helpContext = 0;
};
template <class T>
using Result = std::expected<T, Error>;

class Form;

class QRVLX_API Line {
 public:
  const std::string& Name() const;

  Result<Value> Get(const std::string& property);
  Result<void> Set(const std::string& property, const Value& value);
  Result<Value> Call(const std::string& method, std::vector<Value> args = {});

  // Typed wrappers.
  Result<void> SetPhoneLine(std::int16_t line);
  Result<std::int16_t> PhoneLine();
  Result<void> OffHook();
  Result<void> OnHook();
  Result<void> PlayVox(const std::string& file);
  Result<void> PlayWave(const std::string& file);
  Result<std::string> GetDigits(std::int16_t maxDigits, std::int16_t maxSecs);
  Result<void> Dial(const std::string& number);
  Result<void> Abort();
  Result<bool> IsLineAssigned(std::int16_t line);
  Result<void> TriggerHangUp();
  Result<void> AsyncWaitForCompletion();
  Result<std::int32_t> GetPhonelineInfo(std::int16_t type);
  Result<void> LogWrite(const std::string& text);
  Result<std::string> ANI();
  Result<std::string> DNIS();
  Result<std::string> CallerName();

 private:
  friend class Form;
  struct Impl;
  explicit Line(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;

 public:
  ~Line();
};

// The hub control: answers the requests of every line control on the machine and
// sends requests of its own (placed with Form::AddHub).
class QRVLX_API Hub {
 public:
  const std::string& Name() const;

  Result<Value> Get(const std::string& property);
  Result<void> Set(const std::string& property, const Value& value);
  Result<Value> Call(const std::string& method, std::vector<Value> args = {});

  Result<std::string> QRvlxRequest(std::int16_t phoneLine, const std::string& request, const std::string& requestType);
  Result<std::int16_t> QRvlxAsyncRequest(std::int16_t phoneLine, const std::string& request,
                                         const std::string& requestType);
  Result<void> QRvlxBroadcast(const std::string& request, const std::string& requestType);

  struct Impl;
  explicit Hub(std::unique_ptr<Impl> impl);
  ~Hub();

 private:
  std::unique_ptr<Impl> impl_;
};

class QRVLX_API Form {
 public:
  // runMode false: design mode (properties only stored and persisted).
  explicit Form(bool runMode = true);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Places a line control; nullptr when the name is taken.
  Line* AddLine(const std::string& name);
  Line* Find(const std::string& name);
  bool Remove(const std::string& name);
  void SetRunMode(bool runMode);

  // Every event of every line: the event's name and its arguments (by-reference
  // arguments may be written to answer the control).
  using EventHandler = std::function<void(Line& line, const std::string& event, std::vector<Value>& args)>;
  void OnEvent(EventHandler handler);

  // Places the hub control; nullptr when the name is taken.
  Hub* AddHub(const std::string& name);
  Hub* FindHub(const std::string& name);
  // Every event of every hub, as OnEvent for lines (including the framework's
  // "Error" event: number, description, SCODE, help context).
  using HubEventHandler = std::function<void(Hub& hub, const std::string& event, std::vector<Value>& args)>;
  void OnHubEvent(HubEventHandler handler);

  // The thread's message loop, until the quit request (returns its code) or done().
  int Run();
  bool RunUntil(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Posts the quit request to this thread.
  static void Quit(int code);

  Result<void> Save(const std::filesystem::path& path);
  Result<void> Load(const std::filesystem::path& path);

 // The form's inside (linectl/app_form.h).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qrvlx::app
