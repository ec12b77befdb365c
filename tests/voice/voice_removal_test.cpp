// A control that the application removes from one of its own events while a method
// of it waits: the method ends with an error and nothing touches the removed control
// or its released line afterwards.
#include <algorithm>
#include <string>

#include "voice_fixture.h"

namespace voice_test {
namespace {

class RemovedMidPlay : public VoiceLine {};

TEST_F(RemovedMidPlay, HangUpHandlerRemovesTheControlWhilePlayVoxWaits) {
  struct Case {
    const char* name;
    bool otherControl;  // a second control keeps the process state (and line 2) alive
  };
  for (const Case& c : {Case{"the last control", false}, Case{"another control alive", true}}) {
    SCOPED_TRACE(c.name);
    if (form_ == nullptr) {
      SetUp();
      ASSERT_NE(line_, nullptr);
    }
    events_.clear();
    qrvlx::app::Line* other = nullptr;
    if (c.otherControl) {
      other = form_->AddLine("Line2");
      ASSERT_NE(other, nullptr);
      ASSERT_TRUE(other->Set("ErrorPopup", false).has_value());
      ASSERT_TRUE(other->SetPhoneLine(2).has_value());
    }
    Answer();
    const std::string file = (dir_.path() / "long.vox").string();
    Write(file, Pattern(300000));  // 100 s of call time: the caller hangs up well inside it

    bool playing = false;
    bool removed = false;
    form_->OnEvent([&](qrvlx::app::Line& line, const std::string& event, std::vector<Value>&) {
      if (playing && event == "CallerHangUp" && line.Name() == "Line1") removed = form_->Remove("Line1");
    });
    ASSERT_EQ(FarEnd("HANGUP 1 after=10000"), "OK");
    playing = true;
    const auto played = line_->PlayVox(file);
    playing = false;
    line_ = nullptr;

    EXPECT_TRUE(removed) << "CallerHangUp did not fire while the play waited";
    ASSERT_FALSE(played.has_value());
    EXPECT_EQ(played.error().number, 20101);
    EXPECT_EQ(played.error().description, "The Application was terminated while an action was in progress.");
    EXPECT_EQ(form_->Find("Line1"), nullptr);
    if (other != nullptr) {
      // The survivor keeps its line and goes on working; the removed control's line is free.
      EXPECT_EQ(*other->PhoneLine(), 2);
      EXPECT_EQ(*other->IsLineAssigned(1), false);
      EXPECT_TRUE(other->OffHook().has_value());
      EXPECT_TRUE(other->OnHook().has_value());
    }
    form_.reset();  // its handler refers to this iteration
  }
}

}  // namespace
}  // namespace voice_test
