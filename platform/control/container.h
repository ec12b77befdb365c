// A container that hosts controls on one thread, as a form does.
//
// The container gives its controls the user-mode ambient (design mode or run mode),
// creates their hidden windows when they are placed and destroys them when they
// are removed, runs the thread's message loop, hands the controls' events to the
// application as callbacks, and saves and loads forms: a text file that records
// each control's name, class (ProgID) and persisted properties. Controls are made
// by ProgID through factories registered with RegisterControlClass.
//
// Form file:
//   QRVLX FORM 1
//   [Line1]
//   Class=QRVLX.QrvlxCtrl.2
//   _Version=327682
//   PhoneLine=1
// Values are written with "\\", "\n", "\r" and "\t" escaped.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control/control.h"

namespace platform {

class Container {
 public:
  using Factory = std::function<std::unique_ptr<Control>()>;
  // Every event of every control: the control's name, the event and its arguments
  // (by-reference arguments may be written to answer the control).
  using EventHandler = std::function<void(Control& control, const std::string& control_name, const EventInfo& event,
                                          std::span<Variant> args)>;

  // Makes a control class available to every container of the process.
  static void RegisterControlClass(std::string prog_id, Factory factory);

  explicit Container(bool user_mode = true);
  ~Container();  // destroys the controls' windows, then the controls
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Places a control: it joins the container and gets its window. Returns it, or
  // nullptr when the name is taken or the window cannot be made.
  Control* Add(std::unique_ptr<Control> control, std::string name);
  // Makes a control by ProgID and places it.
  Control* Create(std::string_view prog_id, std::string name);
  Control* Find(std::string_view name) const;
  // Destroys the control's window and the control.
  bool Remove(std::string_view name);
  std::vector<std::string> Names() const;

  bool UserMode() const { return user_mode_; }
  // Switches design/run mode and tells every control (ambient user mode changed).
  void SetUserMode(bool user_mode);

  void OnEvent(EventHandler handler) { handlers_.push_back(std::move(handler)); }
  // A handler for one event of one control, by names.
  void OnEvent(std::string control_name, std::string event_name, std::function<void(std::span<Variant>)> handler);

  // Runs the thread's message loop until WM_QUIT; returns the exit code.
  int Run();
  // Runs it until done() is true (or the time ran out, or a quit request, which
  // stays queued).
  PumpResult RunUntil(const std::function<bool()>& done,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Saves every control's persisted properties; the file is replaced whole.
  [[nodiscard]] std::expected<void, std::string> SaveForm(const std::filesystem::path& path);
  // Adds the controls of a form file. A file that does not parse, or that names an
  // unknown class or a name already placed, adds nothing.
  [[nodiscard]] std::expected<void, std::string> LoadForm(const std::filesystem::path& path);

  // Called by Control::FireEvent.
  bool DeliverEvent(Control& control, const EventInfo& event, std::span<Variant> args, std::string* error);

 private:
  struct Site {
    std::string name;
    std::unique_ptr<Control> control;
  };
  struct NamedHandler {
    std::string control_name;
    std::string event_name;
    std::function<void(std::span<Variant>)> handler;
  };
  const Site* FindSite(const Control& control) const;

  bool user_mode_;
  std::vector<Site> sites_;
  std::vector<EventHandler> handlers_;
  std::vector<NamedHandler> named_handlers_;
};

}  // namespace platform
