// The container: sites, ambient user mode, events to the application, the message loop and forms.
#include "platform/control/container.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

// The first line of a form file must match this text exactly.
constexpr const char* kFormHeader = "QRVLX FORM 1";

// The factories are keyed by lower-case ProgID, so lookups ignore case.
struct Registry {
  std::mutex mutex;
  std::map<std::string, Container::Factory> factories;  // by lower-case ProgID
};

Registry& Classes() {
  // The registry is allocated once and never destroyed, so it is still usable while static objects
  // are being torn down.
  static Registry* registry = new Registry;
  return *registry;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Backslashes, line breaks and tabs are escaped so that each value fits on its own name=value
// line; Unescape reverses this.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // A trailing backslash or an unknown escape makes the whole value invalid.
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// A name is written as the "[name]" header of a form section, so brackets, line breaks and '=' are
// not allowed.
bool ValidName(std::string_view name) {
  return !name.empty() && name.find_first_of("[]\n\r=") == std::string_view::npos;
}

}  // namespace

void Container::RegisterControlClass(std::string prog_id, Factory factory) {
  std::lock_guard lock(Classes().mutex);
  // Registering the same ProgID again, in any case, replaces the earlier factory.
  Classes().factories[Lower(prog_id)] = std::move(factory);
}

Container::Container(bool user_mode) : user_mode_(user_mode) {}

Container::~Container() {
  // Windows first (their hooks may still use the container), then the controls.
  for (auto it = sites_.rbegin(); it != sites_.rend(); ++it) it->control->DestroyControlWindow();
  while (!sites_.empty()) sites_.pop_back();
}

Control* Container::Add(std::unique_ptr<Control> control, std::string name) {
  // Names are unique without regard to case.
  if (!control || !ValidName(name) || Find(name) != nullptr) return nullptr;
  // The container is set before the window is created, so window creation can already reach the
  // container.
  control->SetContainer(this);
  sites_.push_back(Site{std::move(name), std::move(control)});
  Control* placed = sites_.back().control.get();
  if (!placed->CreateControlWindow()) {
    // When the window cannot be created, the site is dropped, the control with it, and nothing is
    // added.
    sites_.pop_back();
    return nullptr;
  }
  return placed;
}

Control* Container::Create(std::string_view prog_id, std::string name) {
  Factory factory;
  {
    std::lock_guard lock(Classes().mutex);
    auto it = Classes().factories.find(Lower(prog_id));
    if (it == Classes().factories.end()) return nullptr;
    // The factory is copied so that neither it nor Add runs while the registry lock is held.
    factory = it->second;
  }
  return Add(factory(), std::move(name));
}

Control* Container::Find(std::string_view name) const {
  for (const auto& site : sites_) {
    // This is a linear, case-insensitive search, so it takes the first match in insertion order.
    if (Lower(site.name) == Lower(name)) return site.control.get();
  }
  return nullptr;
}

bool Container::Remove(std::string_view name) {
  auto it = std::find_if(sites_.begin(), sites_.end(), [&](const Site& s) { return Lower(s.name) == Lower(name); });
  if (it == sites_.end()) return false;
  Control* control = it->control.get();
  control->DestroyControlWindow();
  // The window's hooks run application code, which may have changed the sites.
  it = std::find_if(sites_.begin(), sites_.end(), [&](const Site& s) { return s.control.get() == control; });
  // If the hooks already removed the control, the removal counts as done.
  if (it == sites_.end()) return true;
  std::unique_ptr<Control> removed = std::move(it->control);
  sites_.erase(it);
  // The container gives up ownership to Control::Release instead of letting the pointer destroy
  // the control here.
  Control::Release(std::move(removed));
  return true;
}

std::vector<std::string> Container::Names() const {
  std::vector<std::string> names;
  for (const auto& site : sites_) names.push_back(site.name);
  return names;
}

void Container::SetUserMode(bool user_mode) {
  // Controls are notified only when the mode actually changes.
  if (user_mode_ == user_mode) return;
  user_mode_ = user_mode;
  for (auto& site : sites_) site.control->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
}

void Container::OnEvent(std::string control_name, std::string event_name,
                        std::function<void(std::span<Variant>)> handler) {
  // Names are matched without regard to case when an event is delivered; several handlers for the
  // same pair all run in the order they were added.
  named_handlers_.push_back(NamedHandler{std::move(control_name), std::move(event_name), std::move(handler)});
}

const Container::Site* Container::FindSite(const Control& control) const {
  for (const auto& site : sites_) {
    if (site.control.get() == &control) return &site;
  }
  return nullptr;
}

// Returns false when the control has no site or when a handler throws; in the latter case the
// exception text goes into `error` when one is given. Handlers added for all controls run before
// the handlers added by name.
bool Container::DeliverEvent(Control& control, const EventInfo& event, std::span<Variant> args, std::string* error) {
  const Site* site = FindSite(control);
  if (site == nullptr) return false;
  // A handler may remove the control: its name is kept here, and the control lives
  // until this call into it returns.
  const std::string name = site->name;
  Control::CallScope call(control);
  // The application's handlers may throw; that must not unwind through the control.
  try {
    for (auto& handler : handlers_) handler(control, name, event, args);
    for (auto& named : named_handlers_) {
      if (Lower(named.control_name) == Lower(name) && Lower(named.event_name) == Lower(event.name)) {
        named.handler(args);
      }
    }
  } catch (const DispatchError& e) {
    // A DispatchError reports its exception's description instead of what().
    if (error) *error = e.exception().description;
    return false;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  } catch (...) {
    if (error) *error = "unknown exception";
    return false;
  }
  return true;
}

int Container::Run() { return RunMessageLoop(); }

PumpResult Container::RunUntil(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> timeout) {
  return PumpMessagesUntil(done, timeout);
}

// Each site is written as "[name]", then Class=ProgID, then its saved properties. The text is
// written to a temporary file first and then renamed over `path`, so an existing form is replaced
// only once everything has been written.
std::expected<void, std::string> Container::SaveForm(const std::filesystem::path& path) {
  std::ostringstream out;
  out << kFormHeader << '\n';
  for (auto& site : sites_) {
    PropertyBag bag;
    site.control->Save(bag);
    out << '[' << site.name << "]\n";
    out << "Class=" << Escape(site.control->ProgID()) << '\n';
    for (const auto& [name, value] : bag.entries()) out << name << '=' << Escape(value) << '\n';
  }
  std::filesystem::path tmp = path;
  // The temporary name includes the process id, for example "form.qrv.tmp1234", so two processes
  // saving the same form do not write to the same temporary file.
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.flush();
    // The stream is checked after the flush so that a failed write is caught before the rename.
    if (!file) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return std::unexpected("cannot write " + tmp.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return std::unexpected("cannot replace " + path.string() + ": " + ec.message());
  }
  return {};
}

std::expected<void, std::string> Container::LoadForm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::string line;
  if (!std::getline(in, line) || line != kFormHeader) return std::unexpected(path.string() + " is not a form file");

  struct Pending {
    std::string name;
    std::string prog_id;
    PropertyBag bag;
  };
  std::vector<Pending> controls;
  int number = 1;
  while (std::getline(in, line)) {
    ++number;
    // Files with CRLF line endings load the same as files with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    auto where = [&] { return path.string() + ":" + std::to_string(number) + ": "; };
    if (line.front() == '[') {
      // The header must be at least "[x]"; whether the name is valid is checked only once the
      // whole file has been read.
      if (line.back() != ']' || line.size() < 3) return std::unexpected(where() + "bad control header");
      controls.push_back(Pending{line.substr(1, line.size() - 2), {}, {}});
      continue;
    }
    if (controls.empty()) return std::unexpected(where() + "property outside a control");
    auto eq = line.find('=');
    // Only the first '=' splits the line, so a value may contain '=' but a name may not be empty.
    if (eq == std::string::npos || eq == 0) return std::unexpected(where() + "expected name=value");
    auto value = Unescape(std::string_view(line).substr(eq + 1));
    if (!value) return std::unexpected(where() + "bad escape in value");
    std::string name = line.substr(0, eq);
    // The "Class" key, in any case, sets the control's ProgID instead of going into its property
    // bag.
    if (Lower(name) == "class") {
      controls.back().prog_id = *value;
    } else {
      controls.back().bag.Set(name, std::move(*value));
    }
  }
  // Check everything before placing anything, so a bad form adds nothing.
  std::vector<std::string> seen;
  // The names must be valid, not already on the container, and unique within the file, and every
  // class must be registered.
  for (const auto& c : controls) {
    if (!ValidName(c.name) || Find(c.name) != nullptr ||
        std::find(seen.begin(), seen.end(), Lower(c.name)) != seen.end()) {
      return std::unexpected(path.string() + ": control name '" + c.name + "' is invalid or taken");
    }
    seen.push_back(Lower(c.name));
    std::lock_guard lock(Classes().mutex);
    if (!Classes().factories.contains(Lower(c.prog_id))) {
      return std::unexpected(path.string() + ": unknown control class '" + c.prog_id + "'");
    }
  }
  for (auto& c : controls) {
    Factory factory;
    {
      std::lock_guard lock(Classes().mutex);
      // Using operator[] adds nothing here because every class was checked to exist above.
      factory = Classes().factories[Lower(c.prog_id)];
    }
    std::unique_ptr<Control> control = factory();
    control->SetContainer(this);
    // The container is set before Load, so a control's properties load with the container already
    // known.
    control->Load(c.bag);  // properties first, then the window, as a form is shown
    if (Add(std::move(control), c.name) == nullptr) return std::unexpected("cannot place control '" + c.name + "'");
  }
  return {};
}

}  // namespace platform
