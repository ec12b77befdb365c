// The request tests' fixture, and the children it starts.
#include "requests_fixture.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "messaging/mail_message.h"
#include "messaging/slot_names.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/root.h"
#include "tests/linectl/linectl_fixture.h"
#include "tests/support/test_main.h"

namespace requests_test {

using qrvlx::app::Value;

void WriteBoardSet() {
  std::ofstream(platform::WindowsDirectory() / "dialogic.ini") << "[Voice1]\nchannels=240\nanalog=1\n";
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The child gets the writing end of a pipe as its first argument and writes one
// byte to it when it is ready; the test reads it (or the end of the pipe when the
// child died first).
Child::Child(const std::string& body, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) {
    pid_ = 0;
    return;
  }
  std::vector<std::string> all{std::to_string(fds[1])};
  all.insert(all.end(), args.begin(), args.end());
  pid_ = testing_support::SpawnChild(body, all);
  ::close(fds[1]);
  char byte = 0;
  ready_ = ::read(fds[0], &byte, 1) == 1;
  ::close(fds[0]);
}

void SignalReady(const std::string& fd) {
  const char byte = '!';
  (void)!::write(std::stoi(fd), &byte, 1);
  ::close(std::stoi(fd));
}

Child::~Child() { Kill(); }

void Child::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  (void)testing_support::WaitChild(pid_);
  pid_ = 0;
}

void FormEvents::Attach(qrvlx::app::Form& form) {
  form.OnEvent([this](qrvlx::app::Line& line, const std::string& event, std::vector<Value>& args) {
    if (event == "Reply") {
      events.push_back(line.Name() + ":Reply:" + std::to_string(std::get<std::int16_t>(args.at(0))) + ":" +
                       std::get<std::string>(args.at(1)));
    } else {
      events.push_back(line.Name() + ":" + event);
    }
  });
}

bool FormEvents::Has(const std::string& event) const {
  return std::find(events.begin(), events.end(), event) != events.end();
}

namespace {

std::string Text(const Value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s != nullptr ? *s : std::string();
}

// What an answering line replies: the request itself for type "echo", nothing for
// "quiet", otherwise "L<line>:<request>".
std::string Answer(int line, const std::string& request, const std::string& type) {
  if (type == "echo") return request;
  if (type == "quiet") return {};
  return std::string("L").append(std::to_string(line)).append(":").append(request);
}

}  // namespace

}  // namespace requests_test

using requests_test::Answer;
using requests_test::Text;
using qrvlx::app::Value;

// Holds the lines given after the ready pipe and the received log and answers
// every request; each received request is appended to the log as
// "<line> <event> <from> <id> <broadcast> <request length> <type>".
QRVLX_CHILD(answering_lines) {
  requests_test::WriteBoardSet();
  linectl_test::Environment env;
  qrvlx::app::Form form(true);
  const std::filesystem::path received = args.at(1);
  for (std::size_t i = 2; i < args.size(); ++i) {
    qrvlx::app::Line* line = form.AddLine(std::string("L").append(args[i]));
    if (line == nullptr || !line->Set("ErrorPopup", false) || !line->SetPhoneLine(std::stoi(args[i]))) return 2;
  }
  form.OnEvent([&](qrvlx::app::Line& line, const std::string& event, std::vector<Value>& a) {
    const int own = std::stoi(line.Name().substr(1));
    std::string from = "0", id = "0", request, type, broadcast = "0";
    std::size_t reply = 0;
    if (event == "QRvlxRequest") {
      from = std::to_string(std::get<std::int16_t>(a[0]));
      request = Text(a[1]), type = Text(a[2]), reply = 3;
      broadcast.assign(1, std::get<bool>(a[4]) ? '1' : '0');
    } else if (event == "QRvlxAsyncRequest") {
      from = std::to_string(std::get<std::int16_t>(a[0]));
      id = std::to_string(std::get<std::int16_t>(a[1]));
      request = Text(a[2]), type = Text(a[3]), reply = 4;
    } else if (event == "Request") {
      request = Text(a[0]), type = Text(a[1]), reply = 2;
      broadcast.assign(1, std::get<bool>(a[3]) ? '1' : '0');
    } else if (event == "AsyncRequest") {
      id = std::to_string(std::get<std::int16_t>(a[0]));
      request = Text(a[1]), type = Text(a[2]), reply = 3;
    } else {
      return;
    }
    a[reply] = Answer(own, request, type);
    std::ofstream(received, std::ios::app) << own << ' ' << event << ' ' << from << ' ' << id << ' ' << broadcast
                                           << ' ' << request.size() << ' ' << type << '\n';
  });
  requests_test::SignalReady(args.at(0));
  return form.Run();
}

// A hub: answers "hub:<request>"; a request "move" is answered to line 6 instead of
// the requesting line; "quiet" asynchronous requests get no answer.
QRVLX_CHILD(answering_hub) {
  requests_test::WriteBoardSet();
  linectl_test::Environment env;
  qrvlx::app::Form form(true);
  if (form.AddHub("Hub") == nullptr) return 2;
  form.OnHubEvent([](qrvlx::app::Hub&, const std::string& event, std::vector<Value>& a) {
    if (event == "RequestReceived" || event == "AsyncRequestReceived") {
      const std::size_t base = event == "RequestReceived" ? 0 : 1;
      const std::string request = Text(a[base]);
      if (request == "move") a[base + 2] = std::int16_t{6};
      if (request != "quiet") a[base + 3] = "hub:" + request;
    }
  });
  requests_test::SignalReady(args.at(0));
  return form.Run();
}

// Owns the asynchronous slot of the line given after the ready pipe (a line no
// control holds) and fills it without ever reading: every reply sent there finds it
// full.
QRVLX_CHILD(full_reply_slot) {
  const std::string name = qrvlx::messaging::LineAsyncSlotName(std::stoi(args.at(1)));
  auto slot = platform::MailslotServer::Create(name, qrvlx::messaging::kMailMessageSize, 0);
  auto filler = platform::MailslotClient::Open(name);
  if (!slot || !filler) return 2;
  const qrvlx::messaging::MailRecord record = qrvlx::messaging::Encode({});
  for (;;) {
    auto written = filler->Write(std::span<const std::byte>(record));
    if (!written && written.error() == platform::ERROR_SEM_TIMEOUT) break;
    if (!written) return 3;
  }
  requests_test::SignalReady(args.at(0));
  for (;;) ::pause();
}
