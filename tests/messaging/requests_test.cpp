// Requests between line controls and the hub, with the partners in processes of
// their own: synchronous, asynchronous and broadcast requests, the hub's handlers
// and actions, bad records, a stopped and a killed receiver.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "channels/voice_clock.h"
#include "common/log.h"
#include "messaging/mail_message.h"
#include "messaging/slot_names.h"
#include "platform/kernel/mailslot.h"
#include "requests_fixture.h"
#include "tests/linectl/linectl_fixture.h"
#include "tests/support/test_main.h"

namespace {

using linectl_test::WaitFor;
using qrvlx::app::Form;
using qrvlx::app::Value;
using requests_test::Child;
using requests_test::ReadLines;

// Each test gets a fresh run-mode form with its line events recorded in events_. Members are
// destroyed in reverse order, so events_ would go before form_; that is why TearDown resets form_
// first, since the form's event callback points at events_.
class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The board set is written before the Form is made, so it exists when the form starts.
    requests_test::WriteBoardSet();
    form_ = std::make_unique<Form>(true);
    events_.Attach(*form_);
  }
  void TearDown() override { form_.reset(); }

  // Adds "Line<n>", turns off ErrorPopup and sets PhoneLine to n, giving event names such as
  // "Line1:Reply:...". It returns nullptr on any failed step; a line that was added before the
  // failure stays on the form.
  qrvlx::app::Line* Hold(int line) {
    qrvlx::app::Line* l = form_->AddLine(std::string("Line").append(std::to_string(line)));
    if (l == nullptr || !l->Set("ErrorPopup", false) || !l->SetPhoneLine(static_cast<std::int16_t>(line))) return nullptr;
    return l;
  }
  // The received path goes first and the line numbers after it. Child puts the ready pipe in
  // front, so the child sees the pipe, the path, then the lines. EXPECT rather than ASSERT is used
  // because ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Child> Lines(const std::vector<std::string>& lines) {
    std::vector<std::string> args{received_.string()};
    args.insert(args.end(), lines.begin(), lines.end());
    auto child = std::make_unique<Child>("answering_lines", args);
    EXPECT_TRUE(child->ready());
    return child;
  }
  // Waits up to 20 seconds for `done`, through WaitFor on this test's form.
  bool Await(const std::function<bool()>& done) { return WaitFor(*form_, done, std::chrono::seconds(20)); }

  // env_ is declared first, so it is built before every other member and torn down after them.
  linectl_test::Environment env_;
  testing_support::TempDir dir_;
  // received_ can use dir_ in its initialiser only because dir_ is declared above it.
  std::filesystem::path received_ = dir_.path() / "received";
  std::unique_ptr<Form> form_;
  requests_test::FormEvents events_;
};

// A failed call or a non-string value becomes "<error>", so EXPECT_EQ prints a readable mismatch
// instead of throwing from std::get.
std::string Str(const qrvlx::app::Result<Value>& r) {
  return r && std::holds_alternative<std::string>(*r) ? std::get<std::string>(*r) : std::string("<error>");
}

TEST_F(RequestTest, LineToLineRequests) {
  auto child = Lines({"2"});
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);

  struct Case {
    const char* method;
    std::int16_t target;
    std::string request, type, reply;
    int error;  // 0: answered
    const char* text;
  };
  const Case cases[] = {
      {"QRvlxRequest", 2, "hello", "greet", "L2:hello", 0, ""},
      {"QuorvelRequest", 2, "again", "greet", "L2:again", 0, ""},
      {"QRvlxRequest", 2, std::string(600, 'x'), "echo", std::string(511, 'x'), 0, ""},
      {"QRvlxRequest", 5, "nobody", "greet", "", 20080, "Quorvel Line=1 failed to locate QuorHub for request. Error = 2"},
      {"QRvlxRequest", 1, "myself", "greet", "", 20080, "Quorvel line=1 cannot make a request to itself."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " to " + std::to_string(c.target));
    // The arguments are target line, request text and request type.
    auto r = line->Call(c.method, {c.target, c.request, c.type});
    if (c.error == 0) {
      EXPECT_EQ(Str(r), c.reply);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().number, c.error);
      EXPECT_EQ(r.error().description, c.text);
    }
  }
  // The long request arrived cut to 511 characters with its type unchanged; the
  // refused ones never went out.
  const auto got = ReadLines(received_);
  // Only the three answered cases reached the child, one received line each; got[1] is the "again"
  // request.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "2 QRvlxRequest 1 0 0 5 greet");
  EXPECT_EQ(got[2], "2 QRvlxRequest 1 0 0 511 echo");
}

TEST_F(RequestTest, AsynchronousRequestsCarryConsecutiveIds) {
  auto child = Lines({"2"});
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  // The quiet request goes first, so its id comes just before the ones that do get answers.
  auto quiet = line->Call("QRvlxAsyncRequest", {std::int16_t{2}, std::string("hush"), std::string("quiet")});
  auto first = line->Call("QRvlxAsyncRequest", {std::int16_t{2}, std::string("one"), std::string("t")});
  auto second = line->Call("QuorvelAsyncRequest", {std::int16_t{2}, std::string("two"), std::string("t")});
  ASSERT_TRUE(quiet && first && second);
  // The ids run on across both method names, so QRvlxAsyncRequest and QuorvelAsyncRequest draw
  // from one counter.
  const auto q = std::get<std::int16_t>(*quiet), a = std::get<std::int16_t>(*first), b = std::get<std::int16_t>(*second);
  EXPECT_EQ(a, q + 1);
  EXPECT_EQ(b, a + 1);
  // RequestID holds the id of the last asynchronous request issued.
  EXPECT_EQ(std::get<std::int16_t>(*line->Get("RequestID")), b);
  const std::string replyA = "Line1:Reply:" + std::to_string(a) + ":L2:one";
  const std::string replyB = "Line1:Reply:" + std::to_string(b) + ":L2:two";
  // The test waits for the later reply, then only checks that the earlier one is also present,
  // without caring about arrival order.
  ASSERT_TRUE(Await([&] { return events_.Has(replyB); }));
  EXPECT_TRUE(events_.Has(replyA));
  // The handler left the quiet one's reply empty: nothing came back for it.
  for (const std::string& e : events_.events) EXPECT_NE(e.rfind("Line1:Reply:" + std::to_string(q) + ":", 0), 0u) << e;
}

TEST_F(RequestTest, BroadcastReachesHeldLinesWithoutReplies) {
  auto child = Lines({"3", "7", "200"});
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  // The first argument is the request ("all", length 3) and the second is its type ("news").
  ASSERT_TRUE(line->Call("QRvlxBroadcast", {std::string("all"), std::string("news")}).has_value());
  ASSERT_TRUE(Await([&] { return ReadLines(received_).size() >= 3; }));
  auto got = ReadLines(received_);
  // The three lines in the child append to the file in whatever order they handle the broadcast.
  // Sorting is lexicographic, so "200" comes before "3".
  std::sort(got.begin(), got.end());
  // A broadcast arrives with id 0 and the broadcast flag set to 1 on each held line.
  EXPECT_EQ(got, (std::vector<std::string>{"200 QRvlxRequest 1 0 1 3 news", "3 QRvlxRequest 1 0 1 3 news",
                                           "7 QRvlxRequest 1 0 1 3 news"}));
  // The own line heard it too; a synchronous request afterwards still gets its own
  // answer, not a broadcast's.
  ASSERT_TRUE(Await([&] { return events_.Has("Line1:QRvlxRequest"); }));
  EXPECT_EQ(Str(line->Call("QRvlxRequest", {std::int16_t{7}, std::string("after"), std::string("t")})), "L7:after");
}

TEST_F(RequestTest, HubInItsOwnProcess) {
  // The hub runs in another process and is killed when `hub` leaves the scope.
  Child hub("answering_hub", {});
  ASSERT_TRUE(hub.ready());
  qrvlx::app::Line* four = Hold(4);
  qrvlx::app::Line* six = Hold(6);
  ASSERT_NE(four, nullptr);
  ASSERT_NE(six, nullptr);
  // The child hub answers every request that is not "quiet" with "hub:" plus the request.
  EXPECT_EQ(Str(four->Call("HubRequest", {std::string("ping"), std::string("t")})), "hub:ping");
  auto id = four->Call("HubAsyncRequest", {std::string("pong"), std::string("t")});
  ASSERT_TRUE(id.has_value());
  const std::string reply = "Line4:Reply:" + std::to_string(std::get<std::int16_t>(*id)) + ":hub:pong";
  ASSERT_TRUE(Await([&] { return events_.Has(reply); }));

  // The handler moved PhoneLine from 4 to 6: line 6 gets the answer.
  auto moved = four->Call("HubAsyncRequest", {std::string("move"), std::string("t")});
  ASSERT_TRUE(moved.has_value());
  const std::string movedReply = "Line6:Reply:" + std::to_string(std::get<std::int16_t>(*moved)) + ":hub:move";
  ASSERT_TRUE(Await([&] { return events_.Has(movedReply); }));

  // A second hub (here) hears nothing, but its own requests work.
  qrvlx::app::Hub* second = form_->AddHub("Second");
  ASSERT_NE(second, nullptr);
  auto lines = Lines({"2"});
  // The second hub can still send its own requests to a line held in another child.
  EXPECT_EQ(*second->QRvlxRequest(2, "from-hub", "t"), "L2:from-hub");
  EXPECT_EQ(Str(four->Call("HubRequest", {std::string("still"), std::string("t")})), "hub:still");
}

TEST_F(RequestTest, HubActionsAndProperties) {
  auto child = Lines({"2"});
  qrvlx::app::Hub* hub = form_->AddHub("Hub");
  ASSERT_NE(hub, nullptr);
  std::vector<std::string> hubEvents;
  form_->OnHubEvent([&](qrvlx::app::Hub&, const std::string& event, std::vector<Value>& a) {
    if (event == "Reply") hubEvents.push_back(std::to_string(std::get<std::int16_t>(a[0])) + ":" + std::get<std::string>(a[1]));
  });
  // PhoneLine, Request and RequestType describe the request; setting Action then sends it. Action
  // 2 sends synchronously and leaves the answer in Reply; Action 3 sends asynchronously, sets
  // RequestID, and delivers the answer as a Reply hub event.
  ASSERT_TRUE(hub->Set("PhoneLine", std::int16_t{2}));
  ASSERT_TRUE(hub->Set("Request", std::string("act")));
  ASSERT_TRUE(hub->Set("RequestType", std::string("t")));
  ASSERT_TRUE(hub->Set("Action", std::int16_t{2}));
  EXPECT_EQ(Str(hub->Get("Reply")), "L2:act");
  ASSERT_TRUE(hub->Set("Action", std::int16_t{3}));
  const auto id = std::get<std::int16_t>(*hub->Get("RequestID"));
  EXPECT_NE(id, 0);
  ASSERT_TRUE(Await([&] { return !hubEvents.empty(); }));
  EXPECT_EQ(hubEvents.front(), std::to_string(id) + ":L2:act");
  const auto got = ReadLines(received_);
  ASSERT_EQ(got.size(), 2u);
  // Hub requests arrive as Request and AsyncRequest events with sender 0 and broadcast 0.
  EXPECT_EQ(got[0], "2 Request 0 0 0 3 t");
  EXPECT_EQ(got[1], "2 AsyncRequest 0 " + std::to_string(id) + " 0 3 t");

  ASSERT_TRUE(hub->Set("Status", std::int16_t{5}));
  ASSERT_TRUE(hub->Set("RingPresent", true));
  ASSERT_TRUE(hub->Set("VOXBytes", std::int32_t{9}));
  // Action 1 clears Status, RingPresent and VOXBytes to 0 and false.
  ASSERT_TRUE(hub->Set("Action", std::int16_t{1}));
  EXPECT_EQ(std::get<std::int16_t>(*hub->Get("Status")), 0);
  EXPECT_EQ(std::get<bool>(*hub->Get("RingPresent")), false);
  EXPECT_EQ(std::get<std::int32_t>(*hub->Get("VOXBytes")), 0);
  struct Bad {
    std::int16_t action;
    const char* text;
  };
  // Both the Action 0 and the Action 4 refusals use number 20075, each with its own text.
  for (Bad b : {Bad{0, "Action = 0 is not valid. Please check that you have defined your constants properly and that "
                       "they are included in your project."},
                Bad{4, "Illegal Action=4"}}) {
    SCOPED_TRACE(b.action);
    auto r = hub->Set("Action", b.action);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().number, 20075);
    EXPECT_EQ(r.error().description, b.text);
  }
  // A request to a line nobody holds.
  auto r = hub->QRvlxRequest(9, "x", "t");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().description, "QuorHub:Request failed. Quorvel control Line=9 not found. Error = 2");
}

// The hub's persisted properties go into the form file, and the file loads back into
// a hub and a line; a removed hub is gone from the form.
TEST_F(RequestTest, HubPropertiesInDesignModeAndTheFormFile) {
  // Form(false) is the design-mode counterpart of the run-mode Form(true) used in the fixture.
  Form design(false);
  qrvlx::app::Hub* hub = design.AddHub("Hub");
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(design.AddLine("Line"), nullptr);
  // At design time, reading Reply and writing Request are both refused, each with its own error
  // number.
  EXPECT_EQ(hub->Get("Reply").error().number, 394);
  EXPECT_EQ(hub->Set("Request", std::string("x")).error().number, 387);
  ASSERT_TRUE(hub->Set("PhoneLine", std::int16_t{5}));
  ASSERT_TRUE(hub->Set("LogEventEnable", true));
  testing_support::TempDir saved;
  ASSERT_TRUE(design.Save(saved.path() / "form"));
  const auto form = ReadLines(saved.path() / "form");
  // The saved form file is read as whole lines, so its entries are matched exactly as "key=value"
  // strings.
  EXPECT_NE(std::find(form.begin(), form.end(), "Class=QHUB.QhubCtrl.2"), form.end());
  EXPECT_NE(std::find(form.begin(), form.end(), "PhoneLine=5"), form.end());

  Form loaded(false);
  ASSERT_TRUE(loaded.Load(saved.path() / "form"));
  qrvlx::app::Hub* loadedHub = loaded.FindHub("Hub");
  ASSERT_NE(loadedHub, nullptr);
  // Find returns only lines and FindHub only hubs, even for a name the form holds.
  EXPECT_EQ(loaded.Find("Hub"), nullptr);
  EXPECT_EQ(std::get<std::int16_t>(*loadedHub->Get("PhoneLine")), 5);
  EXPECT_EQ(std::get<bool>(*loadedHub->Get("LogEventEnable")), true);
  ASSERT_NE(loaded.Find("Line"), nullptr);
  EXPECT_EQ(loaded.FindHub("Line"), nullptr);
  EXPECT_TRUE(loaded.Find("Line")->Get("PhoneLine"));
  // Remove takes the control's name; afterwards FindHub no longer finds the hub.
  EXPECT_TRUE(loaded.Remove("Hub"));
  EXPECT_EQ(loaded.FindHub("Hub"), nullptr);
}

// Writes one raw datagram to a line's slot.
void WriteRaw(int line, std::span<const std::byte> bytes) {
  auto slot = platform::MailslotClient::Open(qrvlx::messaging::LineAsyncSlotName(line));
  ASSERT_TRUE(slot);
  ASSERT_TRUE(slot->Write(bytes));
}

TEST_F(RequestTest, BadRecordsAreDroppedAndTheControlServesOn) {
  auto child = Lines({"2"});
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  // A short record, then a whole one of an unknown type.
  std::vector<std::byte> shortRecord(100, std::byte{1});
  WriteRaw(1, shortRecord);
  qrvlx::messaging::MailMessage bad;
  bad.type = 0x300;
  WriteRaw(1, qrvlx::messaging::Encode(bad));
  // The bad type is recorded as ErrorNumber 20080 without any call being made.
  ASSERT_TRUE(Await([&] { return std::get<std::int16_t>(*line->Get("ErrorNumber")) == 20080; }));
  // The next call fails with the recorded bad-type text instead of being sent. The call after that
  // goes through normally.
  auto raised = line->Call("QRvlxAsyncRequest", {std::int16_t{2}, std::string("x"), std::string("t")});
  ASSERT_FALSE(raised.has_value());
  EXPECT_EQ(raised.error().description, "Quorvel Recieved a bad msg type 0x300.");
  EXPECT_EQ(Str(line->Call("QRvlxRequest", {std::int16_t{2}, std::string("next"), std::string("t")})), "L2:next");
}

TEST_F(RequestTest, KilledHolderFailsAtOnceAndTheNextIsServed) {
  auto first = Lines({"2"});
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Str(line->Call("QRvlxRequest", {std::int16_t{2}, std::string("a"), std::string("t")})), "L2:a");
  first->Kill();
  auto gone = line->Call("QRvlxRequest", {std::int16_t{2}, std::string("b"), std::string("t")});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().number, 20080);
  auto next = Lines({"2"});
  EXPECT_EQ(Str(line->Call("QRvlxRequest", {std::int16_t{2}, std::string("c"), std::string("t")})), "L2:c");
}

TEST_F(RequestTest, StoppedReceiverGetsEveryRequestInOrder) {
  auto child = Lines({"2"});
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  // The receiver stops; a helper resumes it once the sender reports a write
  // time-out (the sender keeps retrying and taking its own messages meanwhile).
  static std::atomic<bool> timedOut{false};
  timedOut = false;
  SetDebugOutputSink([](const char* text) {
    if (std::string_view(text).starts_with("Quorvl:Timeout writing to QHub.")) timedOut = true;
  });
  // Stopping the child stops it reading its slot, so the sender's writes eventually time out.
  ASSERT_EQ(::kill(child->pid(), SIGSTOP), 0);
  // Once the sink has seen a write time-out, the helper thread resumes the child.
  std::thread resume([&] {
    while (!timedOut.load()) std::this_thread::yield();
    ::kill(child->pid(), SIGCONT);
  });
  std::vector<std::int16_t> ids;
  // All 50 calls must return an id even though the receiver is stopped for part of them.
  for (int i = 0; i < 50; ++i) {
    auto id = line->Call("QRvlxAsyncRequest", {std::int16_t{2}, std::string("n").append(std::to_string(i)), std::string("t")});
    ASSERT_TRUE(id.has_value());
    ids.push_back(std::get<std::int16_t>(*id));
  }
  resume.join();
  // The sink is cleared only after the helper thread has ended.
  SetDebugOutputSink(nullptr);
  EXPECT_TRUE(timedOut.load());
  ASSERT_TRUE(Await([&] { return ReadLines(received_).size() >= 50; }));
  const auto got = ReadLines(received_);
  // Exactly 50 lines, in send order, each with the id its call returned: none lost, none
  // duplicated.
  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    const std::string request = std::string("n").append(std::to_string(i));
    std::string expected = "2 QRvlxAsyncRequest 1 ";
    expected.append(std::to_string(ids[static_cast<std::size_t>(i)])).append(" 0 ");
    expected.append(std::to_string(request.size())).append(" t");
    EXPECT_EQ(got[static_cast<std::size_t>(i)], expected);
  }
  ASSERT_TRUE(Await([&] { return events_.Has("Line1:Reply:" + std::to_string(ids.back()) + ":L2:n49"); }));
}

// The line clock for the full reply slot: every look at it is half a minute later.
long long HalfMinuteSteps() {
  // `now` is static, so the clock keeps advancing across calls: the first call returns 30000, the
  // second 60000.
  static long long now = 0;
  return now += 30000;
}

// A process that keeps a reply slot full: the answering line retries its reply (and
// serves its own slot meanwhile) until a requester could no longer be waiting for
// it, then reports the failed reply and serves on.
TEST_F(RequestTest, AReplySlotKeptFullEndsTheReplyWithItsError) {
  auto partner = Lines({"3"});
  Child squatter("full_reply_slot", {"7"});
  ASSERT_TRUE(squatter.ready());
  qrvlx::app::Line* line = Hold(2);
  ASSERT_NE(line, nullptr);
  // The handler answers every asynchronous request with "late", putting it in a[4].
  form_->OnEvent([](qrvlx::app::Line&, const std::string& event, std::vector<Value>& a) {
    if (event == "QRvlxAsyncRequest") a[4] = std::string("late");
  });
  linectl_test::LogCapture log;
  // Each look at the voice clock jumps half a minute, so the reply's retries pass their deadline
  // quickly. The clock is restored at 825 before the ASSERT, so a failed ASSERT cannot leave it
  // installed.
  qrvlx::SetVoiceClock(&HalfMinuteSteps);
  qrvlx::messaging::MailMessage request;
  request.type = qrvlx::messaging::kQrvlxAsyncRequest;
  request.requestId = 1;
  request.sourceLine = 7;
  request.targetLine = 2;
  request.text1 = "question";
  WriteRaw(2, qrvlx::messaging::Encode(request));
  const bool reported = Await([&] { return std::get<std::int16_t>(*line->Get("ErrorNumber")) == 20080; });
  qrvlx::SetVoiceClock(nullptr);
  ASSERT_TRUE(reported);
  const auto lines = log.Lines();
  EXPECT_GE(std::count(lines.begin(), lines.end(), "Quorvl:Timeout writing reply to QHub. 'late\n"), 1);
  auto raised = line->Call("QRvlxAsyncRequest", {std::int16_t{3}, std::string("x"), std::string("t")});
  ASSERT_FALSE(raised.has_value());
  // The raised text reports 0 of 1036 bytes written, 1036 being the whole record size, and quotes
  // the reply.
  EXPECT_EQ(raised.error().description,
            "Reply: Quorvel Line=2 could not write reply to QuorHub.\nErr = 121, Bytes = 0/1036\n'late'");
  EXPECT_EQ(Str(line->Call("QRvlxRequest", {std::int16_t{3}, std::string("next"), std::string("t")})), "L3:next");
}

// Line numbers a handler gives (0, 9999) only name slots that nobody owns; the
// error the hub raises as its tick ends reaches the application as the Error event.
TEST_F(RequestTest, HubErrorsOfATickArriveAsErrorEvents) {
  qrvlx::app::Hub* hub = form_->AddHub("Hub");
  ASSERT_NE(hub, nullptr);
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  std::vector<std::string> errors;
  form_->OnHubEvent([&](qrvlx::app::Hub&, const std::string& event, std::vector<Value>& a) {
    if (event == "AsyncRequestReceived") {
      // The handler sends each answer to the line number given as the request text (a[1] into
      // a[3]), with text "answer" (a[4]). Requests "0" and "9999" thus name slots that nobody
      // owns.
      a[3] = static_cast<std::int16_t>(std::stoi(std::get<std::string>(a[1])));
      a[4] = std::string("answer");
    }
    // An Error event carries an int32 number and a text.
    if (event == "Error") errors.push_back(std::to_string(std::get<std::int32_t>(a[0])) + " " + std::get<std::string>(a[1]));
  });
  for (const char* target : {"0", "9999"}) {
    SCOPED_TRACE(target);
    // Cleared for each target, so errors.front() belongs to the current target.
    errors.clear();
    ASSERT_TRUE(line->Call("HubAsyncRequest", {std::string(target), std::string("t")}));
    ASSERT_TRUE(Await([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.front(), std::string("20080 QuorHub could not locate Quorvel Line=") + target +
                                  " to send the reply to.  Error=2.");
  }
  // The hub serves on.
  ASSERT_TRUE(line->Call("HubAsyncRequest", {std::string("1"), std::string("t")}));
  ASSERT_TRUE(Await([&] {
    return std::any_of(events_.events.begin(), events_.events.end(),
                       [](const std::string& e) { return e.ends_with(":answer"); });
  }));
}

// A handler that throws: logged, the message dropped (no reply), the next served.
TEST_F(RequestTest, HandlerExceptionsAreLoggedAndTheMessageDropped) {
  qrvlx::app::Line* line = Hold(1);
  ASSERT_NE(line, nullptr);
  form_->OnEvent([](qrvlx::app::Line&, const std::string& event, std::vector<Value>& a) {
    if (event != "QRvlxAsyncRequest") return;
    // For QRvlxAsyncRequest, a[2] is the request text and a[4] the answer.
    if (std::get<std::string>(a[2]) == "throw") throw std::runtime_error("handler failed");
    a[4] = std::string("fine");
  });
  linectl_test::LogCapture log;
  auto thrown = line->Call("QRvlxAsyncRequest", {std::int16_t{1}, std::string("throw"), std::string("t")});
  auto fine = line->Call("QRvlxAsyncRequest", {std::int16_t{1}, std::string("ok"), std::string("t")});
  ASSERT_TRUE(thrown && fine);
  ASSERT_TRUE(Await([&] { return events_.Has("Line1:Reply:" + std::to_string(std::get<std::int16_t>(*fine)) + ":fine"); }));
  const auto lines = log.Lines();
  // The throw is logged exactly once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CQrvlxCtrl::Process Mail Execption\n"), 1);
  // No reply arrives for the request whose handler threw.
  for (const std::string& e : events_.events) {
    EXPECT_NE(e.rfind("Line1:Reply:" + std::to_string(std::get<std::int16_t>(*thrown)) + ":", 0), 0u) << e;
  }
}

}  // namespace
