// A sample control in a container: tables, design-mode rules, events, exceptions,
// timers on the hidden window and a form saved and loaded.
#include "platform/control/container.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/prompter.h"
#include "tests/support/test_main.h"

namespace {

using namespace platform;

// The timer id is shared by OnCreate, OnDestroy and OnTimer, so only this control's timer is
// counted.
constexpr UINT_PTR kTimerId = 45246;

class SampleCtrl : public Control {
 public:
  SampleCtrl() {
    // Arguments run: DISPID, name, backing field, default value, design-mode read rule,
    // design-mode write rule, then a flag. A control with no saved RecordBeep reports the default
    // 2.
    AddFieldProperty<std::int16_t>(1, "RecordBeep", beep_, 2, DesignRead::kAllowed, DesignWrite::kStore, true);
    AddFieldProperty<std::string>(2, "StopTones", stop_tones_, "", DesignRead::kAllowed, DesignWrite::kStore, true);
    // In design mode Digits refuses reads with error 394 (kGetNotSupportedText) and writes with
    // 387 (kSetNotPermittedText). Both work in run mode.
    AddFieldProperty<std::string>(3, "Digits", digits_, "", DesignRead::kError394, DesignWrite::kError387, false);
    // A design-mode write to AudioEventEnable succeeds but is dropped: the value stays false and
    // IsModified stays false.
    AddFieldProperty<bool>(4, "AudioEventEnable", audio_, false, DesignRead::kError394, DesignWrite::kIgnore, false);
    AddFieldProperty<bool>(5, "OnHangupErr", on_hangup_err_, true, DesignRead::kAllowed, DesignWrite::kStore, true);
    PropertyInfo version;
    version.dispid = 107;
    version.name = "Version";
    version.type = VT_I4;
    // Version has only a getter, so writes fail with error 383 in either mode. The test also shows
    // that design-mode reads fail with 394.
    version.get = [] { return Variant(std::int32_t{5200}); };
    AddProperty(version);

    // The second parameter is VT_VARIANT and may be left out or passed as MakeMissing, in which
    // case 100 is used: Add(5) gives 105. The first is required and arrives as Int16, so Add("5",
    // 6) gives 11.
    AddMethod({10, "Add", {VT_I2, VT_VARIANT}, [](std::span<Variant> a) {
                 std::int16_t second = a[1].IsOmitted() ? 100 : *a[1].ToShort();
                 return Variant(static_cast<std::int16_t>(*a[0].ToShort() + second));
               }});
    AddMethod({11, "Fail", {VT_I2}, [](std::span<Variant> a) -> Variant {
                 int number = *a[0].ToShort() + 20000;
                 // Raises a dispatch exception instead of returning. For argument 102 the number
                 // is 20102, the SCODE is CtlErrorScode(20102) and the help context is 20102 -
                 // 16000 = 4102.
                 ThrowError(CtlErrorScode(number), "Caller hung up.", static_cast<std::uint32_t>(number - 16000));
               }});
    AddMethod({12, "Ring", {}, [this](std::span<Variant>) {
                 FireEvent(1);
                 return Variant();
               }});
    AddMethod({13, "Ask", {VT_BSTR}, [this](std::span<Variant> a) {
                 std::string request = *a[0].ToString(), type = "text", reply;
                 bool broadcast = false;
                 // All four arguments refer to locals, so whatever the Request handler assigns
                 // through them is seen here once FireEvent returns. broadcast stays false unless
                 // a handler sets it.
                 FireEvent(6, {Variant::Ref(&request), Variant::Ref(&type), Variant::Ref(&reply),
                               Variant::Ref(&broadcast)});
                 return Variant(broadcast ? std::string("(broadcast)") : reply);
               }});
    AddMethod({15, "RingThenBeep", {}, [this](std::span<Variant>) {
                 FireEvent(1);
                 return Variant(beep_);  // the control is still there, even if the event removed it
               }});
    AddMethod({14, "Bits", {}, [this](std::span<Variant>) {
                 // Passes an Int16 and a string to an event declared with two VT_I4 parameters;
                 // handlers receive both as VT_I4.
                 FireEvent(11, {Variant(std::int16_t{3}), Variant("12")});
                 return Variant();
               }});
    AddEvent({1, "IncomingCall", {}});
    AddEvent({11, "BitTransition", {VT_I4, VT_I4}});
    AddEvent({6, "Request", {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BOOL | VT_BYREF}});
  }

  // Counts object destruction separately from window destruction, which OnDestroy counts.
  ~SampleCtrl() override { ++deleted; }

  std::string ProgID() const override { return "TEST.SampleCtrl.1"; }
  std::uint32_t PersistVersion() const override { return MakeVersion(5, 2); }

  int ticks = 0;
  int other_messages = 0;
  bool created_in_run_mode = false;
  int mode_changes = 0;
  // These counters are static and shared by every SampleCtrl, so tests compare them with a value
  // read before the action rather than with zero.
  inline static int destroyed = 0;  // windows
  inline static int deleted = 0;    // objects

 protected:
  void OnCreate() override {
    // The timer starts only for controls created in run mode; a design-mode container gets no
    // ticks.
    created_in_run_mode = AmbientUserMode();
    if (created_in_run_mode) SetTimer(kTimerId, 200);
  }
  void OnDestroy() override {
    KillTimer(kTimerId);
    ++destroyed;
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kTimerId) ++ticks;
  }
  LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
    if (message == WM_USER + 7) ++other_messages;
    return 0;
  }
  void OnAmbientPropertyChange(DISPID dispid) override {
    if (dispid == DISPID_AMBIENT_USERMODE) ++mode_changes;
  }
  void OnAboutBox() override {
    ui::Dialog about;
    about.kind = "AboutBox";
    about.title = "About the sample";
    about.lines = {"Version 5.2"};
    about.buttons = {{ui::IDOK, "OK"}};
    // Goes through ui::ShowDialog, so a prompter installed with ScopedPrompter sees this dialog.
    ui::ShowDialog(about);
  }

 private:
  std::int16_t beep_ = 0;
  std::string stop_tones_;
  std::string digits_;
  bool audio_ = false;
  bool on_hangup_err_ = true;
};

// Runs during static initialisation, so the factory for the ProgID is registered before any test
// calls Create.
const bool registered = [] {
  Container::RegisterControlClass("TEST.SampleCtrl.1", [] { return std::make_unique<SampleCtrl>(); });
  return true;
}();

TEST(Control, DesignModeRulesOfThePropertyTable) {
  Container form(false);
  // The lowercase ProgID still finds the class registered under mixed case.
  auto* ctl = static_cast<SampleCtrl*>(form.Create("test.samplectrl.1", "Line1"));
  ASSERT_NE(ctl, nullptr);
  EXPECT_FALSE(ctl->created_in_run_mode);
  EXPECT_NE(ctl->GetHwnd(), 0u);
  EXPECT_FALSE(ctl->IsModified());

  struct Case {
    const char* name;
    std::optional<Variant> write;  // nullopt: a read
    SCODE scode;                   // 0: succeeds
    const char* text;
  };
  const Case design[] = {
      {"RecordBeep", std::nullopt, 0, ""},
      {"Digits", std::nullopt, CtlErrorScode(394), kGetNotSupportedText},
      {"Digits", Variant("12"), CtlErrorScode(387), kSetNotPermittedText},
      {"Version", Variant(std::int32_t{1}), CtlErrorScode(383), kSetNotSupportedText},
      {"Version", std::nullopt, CtlErrorScode(394), kGetNotSupportedText},
      {"AudioEventEnable", Variant(true), 0, ""},
      {"AudioEventEnable", std::nullopt, CtlErrorScode(394), kGetNotSupportedText},
      {"RecordBeep", Variant("70000"), DISP_E_OVERFLOW, ""},
      {"Nothing", std::nullopt, DISP_E_UNKNOWNNAME, ""},
  };
  // Each row runs as a read or a write, and its SCODE and description are compared; a success
  // leaves them at 0 and empty. The RecordBeep write of "70000" fails with DISP_E_OVERFLOW because
  // the property is Int16.
  for (const Case& c : design) {
    SCOPED_TRACE(std::string(c.name) + (c.write ? " write" : " read"));
    SCODE got = 0;
    std::string text;
    if (c.write) {
      auto r = ctl->SetProperty(c.name, *c.write);
      if (!r) got = r.error().scode, text = r.error().description;
    } else {
      auto r = ctl->GetProperty(c.name);
      if (!r) got = r.error().scode, text = r.error().description;
    }
    EXPECT_EQ(got, c.scode);
    EXPECT_EQ(text, c.text);
  }
  EXPECT_FALSE(ctl->IsModified());  // nothing was accepted yet (the ignored write does not count)
  ASSERT_TRUE(ctl->SetProperty("RecordBeep", Variant("3")));
  EXPECT_TRUE(ctl->IsModified());
  // Property names are matched without regard to case.
  EXPECT_EQ(ctl->GetProperty("recordbeep")->ToShort(), 3);

  // Run mode: the same members behave differently.
  form.SetUserMode(true);
  // SetUserMode notifies the control of the DISPID_AMBIENT_USERMODE change.
  EXPECT_EQ(ctl->mode_changes, 1);
  EXPECT_EQ(ctl->GetProperty("AudioEventEnable")->ToBool(), false);  // the design-time write was ignored
  ASSERT_TRUE(ctl->SetProperty("Digits", Variant("12")));
  EXPECT_EQ(ctl->GetProperty("Digits")->ToString(), "12");
  EXPECT_EQ(ctl->SetProperty("Version", Variant(std::int32_t{1})).error().scode, CtlErrorScode(383));
  // Enabled and AboutBox are not in SampleCtrl's table, so Control supplies them itself;
  // GetIDOfName ignores case.
  EXPECT_EQ(ctl->GetProperty("Enabled")->ToBool(), true);
  EXPECT_EQ(ctl->GetIDOfName("ENABLED"), DISPID_ENABLED);
  EXPECT_EQ(ctl->GetIDOfName("AboutBox"), DISPID_ABOUTBOX);
}

TEST(Control, MethodsEventsExceptionsAndTheHiddenWindow) {
  Container form(true);
  std::vector<std::string> events;
  // This handler is called for every event of every control in the form, alongside the handlers
  // bound to one control and event name.
  form.OnEvent([&](Control&, const std::string& name, const EventInfo& event, std::span<Variant>) {
    events.push_back(name + "." + event.name);
  });
  // Assigns the reply through the third by-reference argument, so Ask returns "reply to hello".
  form.OnEvent("Line1", "Request", [](std::span<Variant> args) {
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].ToString(), "hello");
    EXPECT_EQ(args[1].ToString(), "text");
    (void)args[2].Assign(Variant("reply to " + *args[0].ToString()));
  });
  auto* ctl = static_cast<SampleCtrl*>(form.Create("TEST.SampleCtrl.1", "Line1"));
  ASSERT_NE(ctl, nullptr);
  EXPECT_TRUE(ctl->created_in_run_mode);

  // Arguments: coerced, optional ones missing, bad ones refused.
  EXPECT_EQ(ctl->Call("Add", {Variant("5"), Variant(std::int16_t{6})})->ToShort(), 11);
  // With only one argument, the omitted VT_VARIANT makes Add use 100, giving 5 + 100 = 105.
  EXPECT_EQ(ctl->Call("Add", {Variant(std::int16_t{5})})->ToShort(), 105);
  EXPECT_EQ(ctl->Call("Add", {Variant(std::int16_t{5}), Variant::MakeMissing()})->ToShort(), 105);
  // With no arguments the required first one is missing; three arguments exceed the two declared.
  EXPECT_EQ(ctl->Call("Add").error().scode, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(ctl->Call("Add", {Variant("x")}).error().scode, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(ctl->Call("Add", {Variant(std::int16_t{1}), Variant(std::int16_t{2}), Variant(std::int16_t{3})})
                .error()
                .scode,
            DISP_E_BADPARAMCOUNT);

  // A dispatch exception: SCODE 0x800A0000 + number, text, help context number - 16000.
  auto failed = ctl->Call("Fail", {Variant(std::int16_t{102})});
  ASSERT_FALSE(failed);
  // 20102 is the argument 102 plus 20000.
  EXPECT_EQ(static_cast<std::uint32_t>(failed.error().scode), 0x800A0000u + 20102u);
  EXPECT_EQ(failed.error().description, "Caller hung up.");
  EXPECT_EQ(failed.error().help_context, 4102u);

  // Events reach the application; by-reference arguments carry its answer back.
  ASSERT_TRUE(ctl->Call("Ring"));
  EXPECT_EQ(ctl->Call("Ask", {Variant("hello")})->ToString(), "reply to hello");
  std::vector<VARTYPE> bit_types;
  form.OnEvent("Line1", "BitTransition", [&](std::span<Variant> args) {
    for (const Variant& a : args) bit_types.push_back(a.vt());
  });
  ASSERT_TRUE(ctl->Call("Bits"));
  EXPECT_EQ(bit_types, (std::vector<VARTYPE>{VT_I4, VT_I4}));  // typed as declared
  EXPECT_EQ(events, (std::vector<std::string>{"Line1.IncomingCall", "Line1.Request", "Line1.BitTransition"}));

  // A throwing handler does not unwind through the control.
  form.OnEvent("Line1", "IncomingCall", [](std::span<Variant>) { throw std::runtime_error("handler broke"); });
  // The handler throws, so FireEvent catches it, returns false and keeps the exception's text.
  EXPECT_FALSE(ctl->FireEvent(1));
  EXPECT_EQ(ctl->LastEventError(), "handler broke");

  // The hidden window: its timer ticks and posted messages arrive through the loop.
  ASSERT_TRUE(PostMessage(ctl->GetHwnd(), WM_USER + 7, 0, 0));
  // The 200 ms timer must fire twice and the posted WM_USER + 7 must reach OnMessage. RunUntil
  // pumps messages until the predicate holds or 30 seconds pass.
  EXPECT_EQ(form.RunUntil([&] { return ctl->ticks >= 2 && ctl->other_messages == 1; }, std::chrono::seconds(30)),
            PumpResult::kDone);

  // AboutBox goes through the prompter.
  auto prompter = std::make_shared<ui::ScriptedPrompter>();
  // The scripted prompter replaces the current one while scoped is alive and records each dialog
  // it is given.
  ui::ScopedPrompter scoped(prompter);
  ASSERT_TRUE(ctl->Invoke(DISPID_ABOUTBOX, InvokeKind::kMethod, {}));
  ASSERT_EQ(prompter->Shown().size(), 1u);
  EXPECT_EQ(prompter->Shown()[0].title, "About the sample");

  int before = SampleCtrl::destroyed;
  HWND hwnd = ctl->GetHwnd();
  // Remove matches "line1" to "Line1" and destroys the window at once, which runs OnDestroy.
  EXPECT_TRUE(form.Remove("line1"));
  EXPECT_EQ(SampleCtrl::destroyed, before + 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Control, RemovedFromItsOwnEventLivesUntilTheCallReturns) {
  Container form(true);
  std::vector<std::string> seen;
  form.OnEvent([&](Control&, const std::string& name, const EventInfo&, std::span<Variant>) {
    seen.push_back(name);
    // The first handler removes the control in the middle of its own event; the second handler
    // must still run and get the name.
    EXPECT_TRUE(form.Remove(name));
  });
  form.OnEvent([&](Control&, const std::string& name, const EventInfo&, std::span<Variant>) { seen.push_back(name); });
  auto* ctl = form.Create("TEST.SampleCtrl.1", "Line1");
  ASSERT_NE(ctl, nullptr);
  const int windows = SampleCtrl::destroyed;
  const int objects = SampleCtrl::deleted;
  // RingThenBeep reads beep_ after the event that removed its control, so the object must survive
  // until Call returns; it reports the default 2.
  auto beep = ctl->Call("RingThenBeep");
  ASSERT_TRUE(beep.has_value());
  EXPECT_EQ(beep->ToShort(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"Line1", "Line1"}));  // every handler, with the name
  EXPECT_EQ(SampleCtrl::destroyed, windows + 1);  // the window went at once
  EXPECT_EQ(SampleCtrl::deleted, objects + 1);    // the object when the call returned
  // After the call the name is gone from the form.
  EXPECT_EQ(form.Find("Line1"), nullptr);
}

TEST(Control, FormsRoundTripWithTheirVersion) {
  testing_support::TempDir dir;
  auto path = dir.path() / "main.frm";
  {
    Container design(false);
    auto* a = design.Create("TEST.SampleCtrl.1", "Line1");
    auto* b = design.Create("TEST.SampleCtrl.1", "Line2");
    ASSERT_TRUE(a && b);
    // Names are compared without regard to case, so "line1" clashes with "Line1".
    EXPECT_EQ(design.Create("TEST.SampleCtrl.1", "line1"), nullptr);  // names are unique
    ASSERT_TRUE(a->SetProperty("RecordBeep", Variant(std::int16_t{3})));
    // A value holding a newline, '#', '=' and a backslash must be escaped when saved and restored
    // exactly.
    ASSERT_TRUE(a->SetProperty("StopTones", Variant("12\n#=\\")));
    ASSERT_TRUE(b->SetProperty("OnHangupErr", Variant(false)));
    ASSERT_TRUE(design.SaveForm(path));
    // Saving clears the modified state.
    EXPECT_FALSE(a->IsModified());
  }
  {
    Container run(true);
    ASSERT_TRUE(run.LoadForm(path));
    // Controls come back in the order they were saved.
    EXPECT_EQ(run.Names(), (std::vector<std::string>{"Line1", "Line2"}));
    Control* a = run.Find("Line1");
    Control* b = run.Find("Line2");
    // LoadedVersion is the PersistVersion stored at save time, MakeVersion(5, 2).
    EXPECT_EQ(a->LoadedVersion(), MakeVersion(5, 2));
    EXPECT_EQ(a->GetProperty("RecordBeep")->ToShort(), 3);
    EXPECT_EQ(a->GetProperty("StopTones")->ToString(), "12\n#=\\");
    EXPECT_EQ(a->GetProperty("OnHangupErr")->ToBool(), true);
    // Line2 never had RecordBeep set, so it reads as the table default 2.
    EXPECT_EQ(b->GetProperty("RecordBeep")->ToShort(), 2);  // the default
    EXPECT_EQ(b->GetProperty("OnHangupErr")->ToBool(), false);
    EXPECT_TRUE(static_cast<SampleCtrl*>(a)->created_in_run_mode);

    // Loading it again would duplicate names: refused, nothing added.
    auto again = run.LoadForm(path);
    ASSERT_FALSE(again);
    EXPECT_EQ(run.Names().size(), 2u);
  }
  struct Bad {
    const char* text;
    const char* error_part;
  };
  for (const Bad& bad : {Bad{"not a form\n", "not a form file"},
                         Bad{"QRVLX FORM 1\nRecordBeep=1\n", "outside a control"},
                         Bad{"QRVLX FORM 1\n[X]\nClass=TEST.Unknown.1\n", "unknown control class"},
                         Bad{"QRVLX FORM 1\n[X]\nClass=TEST.SampleCtrl.1\nStopTones=a\\q\n", "bad escape"},
                         Bad{"QRVLX FORM 1\n[X]\nClass=TEST.SampleCtrl.1\n[Y]\nClass=TEST.Unknown.1\n",
                             "unknown control class"}}) {
    SCOPED_TRACE(bad.text);
    // Overwrites the saved form with each bad text. A fresh run-mode container must reject it with
    // a message containing error_part.
    std::ofstream(path, std::ios::trunc) << bad.text;
    Container run(true);
    auto r = run.LoadForm(path);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(bad.error_part), std::string::npos) << r.error();
    // Nothing stays loaded, even in the last case, where the first control was valid.
    EXPECT_TRUE(run.Names().empty());
  }
}

// A control whose table registers one DISPID twice.
class TwiceCtrl : public Control {
 public:
  enum class Twice { kMethod, kProperty, kEvent };
  explicit TwiceCtrl(Twice twice) {
    auto nothing = [](std::span<Variant>) { return Variant(); };
    // Method 20, event 1 and property 3 each appear once here; the if-statements below repeat one
    // of them under a new name.
    AddMethod({20, "First", {}, nothing});
    AddEvent({1, "Ring", {}});
    PropertyInfo beep;
    beep.dispid = 3;
    beep.name = "Beep";
    beep.get = [] { return Variant(std::int16_t{0}); };
    AddProperty(beep);
    if (twice == Twice::kMethod) AddMethod({20, "Second", {}, nothing});
    if (twice == Twice::kEvent) AddEvent({1, "Ring2", {}});
    if (twice == Twice::kProperty) {
      beep.name = "Beep2";
      AddProperty(beep);
    }
  }
  std::string ProgID() const override { return "TEST.TwiceCtrl.1"; }
};

TEST(ControlDeathTest, ADispidRegisteredTwiceStopsAtRegistration) {
  // The threadsafe style re-runs the test binary for each death test instead of forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    TwiceCtrl::Twice twice;
    const char* message;
  };
  for (const Case& c : {Case{TwiceCtrl::Twice::kMethod, "Second: DISPID 20 is already registered for First"},
                        Case{TwiceCtrl::Twice::kProperty, "Beep2: DISPID 3 is already registered for Beep"},
                        Case{TwiceCtrl::Twice::kEvent, "Ring2: DISPID 1 is already registered for Ring"}}) {
    SCOPED_TRACE(c.message);
    // Constructing the control must end the process with a message naming the new member, the
    // DISPID and the member that already holds it.
    EXPECT_DEATH(TwiceCtrl{c.twice}, c.message);
  }
}

}  // namespace
