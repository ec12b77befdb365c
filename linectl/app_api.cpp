// The application interface over the container and the line control.
#include <algorithm>
#include <map>
#include <string_view>

#include "linectl/app_form.h"
#include "linectl/qrvlx_ctrl.h"

namespace qrvlx::app_detail {

using app::Error;
using app::Value;

// Maps each alternative of the application value onto the variant of the same kind, tried in the
// order short, long, bool, text, long array. Any other alternative, such as the empty monostate,
// becomes a missing variant.
platform::Variant ToVariant(const Value& v) {
  if (const auto* s = std::get_if<std::int16_t>(&v)) return platform::Variant(*s);
  if (const auto* l = std::get_if<std::int32_t>(&v)) return platform::Variant(*l);
  if (const auto* b = std::get_if<bool>(&v)) return platform::Variant(*b);
  if (const auto* t = std::get_if<std::string>(&v)) return platform::Variant(*t);
  if (const auto* a = std::get_if<std::vector<std::int32_t>>(&v)) return platform::Variant(*a);
  return platform::Variant::MakeMissing();
}

Value FromVariant(const platform::Variant& variant) {
  // Converts the variant's Value(), not the variant itself. The matching To… conversion is taken
  // as present for each listed type. Every other type, a short array for instance, comes back as
  // monostate.
  const platform::Variant v = variant.Value();
  switch (v.vt()) {
    case platform::VT_I2: return *v.ToShort();
    case platform::VT_I4: return *v.ToLong();
    case platform::VT_BOOL: return *v.ToBool();
    case platform::VT_BSTR: return *v.ToString();
    case platform::VT_ARRAY | platform::VT_I4: return *v.ToLongArray();
    default: return std::monostate{};
  }
}

namespace {

// A function-local static is built on its first call, so AddFormControlClass can fill it during
// another library's static start-up without depending on initialisation order.
std::vector<FormControlClass>& FormControlClasses() {
  static std::vector<FormControlClass> classes;
  return classes;
}

// A linear search on the exact ProgID. The first class added with that ProgID wins, and nullptr
// means no class of the form has it.
const FormControlClass* FindFormControlClass(std::string_view progId) {
  for (const FormControlClass& c : FormControlClasses()) {
    if (c.progId == progId) return &c;
  }
  return nullptr;
}

// Load calls this before the container reads a file, so every added class is known when the file
// names it.
void MakeFormControlClassesKnown() {
  for (const FormControlClass& c : FormControlClasses()) c.makeKnown();
}

}  // namespace

// Appends without checking for a duplicate ProgID and returns true in every case. A later
// duplicate is never found by FindFormControlClass.
bool AddFormControlClass(FormControlClass controlClass) {
  FormControlClasses().push_back(std::move(controlClass));
  return true;
}

Error ToError(const platform::DispatchException& e) {
  Error error;
  error.scode = e.scode;
  const auto code = static_cast<std::uint32_t>(e.scode);
  // Scodes of the form 0x800Axxxx carry the error number in their low 16 bits. For example,
  // 0x800A4E6B gives 0x4E6B = 20075. Any other scode is kept whole, as a signed int.
  error.number = (code & 0xFFFF0000u) == 0x800A0000u ? static_cast<int>(code & 0xFFFF) : static_cast<int>(e.scode);
  error.description = e.description;
  error.helpContext = e.help_context;
  return error;
}

}  // namespace qrvlx::app_detail

namespace qrvlx::app {

using app_detail::FromVariant;
using app_detail::ToError;
using app_detail::ToVariant;

namespace {

// An error passes through unchanged. A value of another alternative yields T{} (0, false or empty
// text), not an error. Examples are monostate when the control returned nothing, or a long where a
// short was expected.
template <class T>
Result<T> As(Result<Value> r) {
  if (!r) return std::unexpected(r.error());
  if (const auto* v = std::get_if<T>(&*r)) return *v;
  return T{};
}

// Keeps only success or failure; any returned value is dropped.
Result<void> Void(Result<Value> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace

Line::Line(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Line::~Line() = default;
const std::string& Line::Name() const { return impl_->name; }

Result<Value> Line::Get(const std::string& property) {
  auto r = impl_->control->GetProperty(property);
  if (!r) return std::unexpected(ToError(r.error()));
  return FromVariant(*r);
}

Result<void> Line::Set(const std::string& property, const Value& value) {
  auto r = impl_->control->SetProperty(property, ToVariant(value));
  if (!r) return std::unexpected(ToError(r.error()));
  return {};
}

// Arguments are converted one by one in their given order. A failed call becomes an Error through
// ToError, the same way Get and Set report theirs.
Result<Value> Line::Call(const std::string& method, std::vector<Value> args) {
  std::vector<platform::Variant> variants;
  variants.reserve(args.size());
  for (const Value& a : args) variants.push_back(ToVariant(a));
  auto r = impl_->control->Call(method, std::move(variants));
  if (!r) return std::unexpected(ToError(r.error()));
  return FromVariant(*r);
}

// Each typed member only names its property or method and picks As or Void. The conversions are
// the ones above.
Result<void> Line::SetPhoneLine(std::int16_t line) { return Set("PhoneLine", line); }
Result<std::int16_t> Line::PhoneLine() { return As<std::int16_t>(Get("PhoneLine")); }
Result<void> Line::OffHook() { return Void(Call("OffHook")); }
Result<void> Line::OnHook() { return Void(Call("OnHook")); }
Result<void> Line::PlayVox(const std::string& file) { return Void(Call("PlayVox", {file})); }
Result<void> Line::PlayWave(const std::string& file) { return Void(Call("PlayWave", {file})); }
Result<std::string> Line::GetDigits(std::int16_t maxDigits, std::int16_t maxSecs) {
  return As<std::string>(Call("GetDigits", {maxDigits, maxSecs}));
}
Result<void> Line::Dial(const std::string& number) { return Void(Call("Dial", {number})); }
Result<void> Line::Abort() { return Void(Call("Abort")); }
Result<bool> Line::IsLineAssigned(std::int16_t line) { return As<bool>(Call("IsLineAssigned", {line})); }
Result<void> Line::TriggerHangUp() { return Void(Call("TriggerHangUp")); }
Result<void> Line::AsyncWaitForCompletion() { return Void(Call("AsyncWaitForCompletion")); }
Result<std::int32_t> Line::GetPhonelineInfo(std::int16_t type) {
  return As<std::int32_t>(Call("GetPhonelineInfo", {type}));
}
Result<void> Line::LogWrite(const std::string& text) { return Void(Call("LogWrite", {text})); }
Result<std::string> Line::ANI() { return As<std::string>(Get("ANI")); }
Result<std::string> Line::DNIS() { return As<std::string>(Get("DNIS")); }
Result<std::string> Line::CallerName() { return As<std::string>(Get("CallerName")); }

// Assigning into lines[name] replaces, and so destroys, any earlier wrapper of that name. The
// returned pointer stays valid until its entry is erased or the form is destroyed.
Line* Form::Impl::Wrap(const std::string& name, platform::Control* control) {
  auto impl = std::make_unique<Line::Impl>();
  impl->name = name;
  impl->control = control;
  auto line = std::unique_ptr<Line>(new Line(std::move(impl)));
  Line* raw = line.get();
  lines[name] = std::move(line);
  return raw;
}

Form::Form(bool runMode) : impl_(std::make_unique<Impl>()) {
  RegisterQrvlxControl();
  impl_->container = std::make_unique<platform::Container>(runMode);
  // Events of a control with no line wrapper go only to otherControlEvent, when one is set. For a
  // line, every handler in turn gets the same values vector, so a later handler sees what an
  // earlier one wrote.
  impl_->container->OnEvent([this](platform::Control&, const std::string& name, const platform::EventInfo& event,
                                   std::span<platform::Variant> args) {
    Line* line = Find(name);
    if (line == nullptr) {
      if (impl_->otherControlEvent) impl_->otherControlEvent(name, event, args);
      return;
    }
    std::vector<Value> values;
    for (const auto& a : args) values.push_back(FromVariant(a));
    for (auto& h : impl_->handlers) {
      h(*line, event.name, values);
      // A handler may have removed the line (and its wrapper) from the form.
      if (Find(name) != line) return;
    }
    // Written by-reference arguments go back to the control.
    for (std::size_t i = 0; i < args.size() && i < values.size(); ++i) {
      // Only by-reference arguments are written back; the result of Assign is ignored. Bounding on
      // both sizes keeps the index in range if the two sizes differ.
      if (args[i].IsByRef()) (void)args[i].Assign(ToVariant(values[i]));
    }
  });
}

Form::~Form() {
  impl_->container.reset();  // controls go before their wrappers
  impl_->lines.clear();
  // Released last: the other classes' wrappers outlive both the controls and the line wrappers.
  impl_->otherControls.reset();
}

Line* Form::AddLine(const std::string& name) {
  platform::Control* control = impl_->container->Create(kQrvlxProgID, name);
  // Null when the container cannot create the control; no wrapper is made then.
  return control == nullptr ? nullptr : impl_->Wrap(name, control);
}

Line* Form::Find(const std::string& name) {
  auto it = impl_->lines.find(name);
  return it == impl_->lines.end() ? nullptr : it->second.get();
}

bool Form::Remove(const std::string& name) {
  const platform::Control* control = impl_->container->Find(name);
  // The ProgID is read before removal, while the control still exists. Erasing lines for a name
  // that is not a line changes nothing.
  const std::string progId = control != nullptr ? control->ProgID() : std::string();
  if (!impl_->container->Remove(name)) return false;
  impl_->lines.erase(name);
  if (const auto* other = app_detail::FindFormControlClass(progId)) other->unwrap(*impl_, name);
  return true;
}

void Form::SetRunMode(bool runMode) { impl_->container->SetUserMode(runMode); }
void Form::OnEvent(EventHandler handler) { impl_->handlers.push_back(std::move(handler)); }
int Form::Run() { return impl_->container->Run(); }
bool Form::RunUntil(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> timeout) {
  // True only when the pump ended because done returned true. A timeout or any other end gives
  // false.
  return impl_->container->RunUntil(done, timeout) == platform::PumpResult::kDone;
}
void Form::Quit(int code) { platform::PostQuitMessage(code); }

Result<void> Form::Save(const std::filesystem::path& path) {
  auto r = impl_->container->SaveForm(path);
  // Only the description is filled; the number, scode and help context are 0.
  if (!r) return std::unexpected(Error{0, 0, r.error(), 0});
  return {};
}

Result<void> Form::Load(const std::filesystem::path& path) {
  app_detail::MakeFormControlClassesKnown();
  // The names already placed are taken before loading, so only controls the file adds get new
  // wrappers. For example, with placed {"Line1"} and names after loading {"Line1","Hub1","Line2"},
  // Line2 is wrapped as a line and Hub1 goes to its class's wrap. A control of a class never added
  // stays unwrapped.
  const std::vector<std::string> placed = impl_->container->Names();
  auto r = impl_->container->LoadForm(path);
  if (!r) return std::unexpected(Error{0, 0, r.error(), 0});
  // Each control the file added gets the wrapper of its class.
  for (const std::string& name : impl_->container->Names()) {
    if (std::find(placed.begin(), placed.end(), name) != placed.end()) continue;
    platform::Control* control = impl_->container->Find(name);
    const std::string progId = control->ProgID();
    if (progId == kQrvlxProgID) {
      impl_->Wrap(name, control);
    } else if (const auto* other = app_detail::FindFormControlClass(progId)) {
      other->wrap(*impl_, name, control);
    }
  }
  return {};
}

}  // namespace qrvlx::app
