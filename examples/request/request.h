// A line-to-line request: one line control asks another (here in the same program,
// as easily in another process) a question and gets the answer back. The asking
// side sends an asynchronous request and keeps serving events until the Reply event
// brings the answer; the answering side answers in its QRvlxAsyncRequest event by
// writing the Reply argument.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <qrvlx/qrvlx.h>

namespace request {

class Desk {
 public:
  // Handles the request events of every line of the form.
  explicit Desk(qrvlx::app::Form& form);
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // The line `line` answers requests of type `type` with answer(request text).
  void Serve(const qrvlx::app::Line& line, const std::string& type,
             std::function<std::string(const std::string& request)> answer);

  // Asks the control that holds line `target` and waits for its answer; nothing when
  // the request cannot be sent or no answer comes within the time-out.
  std::optional<std::string> Ask(qrvlx::app::Line& from, std::int16_t target, const std::string& request,
                                 const std::string& type, std::chrono::milliseconds timeout);

 private:
  void OnEvent(qrvlx::app::Line& line, const std::string& event, std::vector<qrvlx::app::Value>& args);

  qrvlx::app::Form& form_;
  // (line name, request type) -> the answer.
  std::map<std::pair<std::string, std::string>, std::function<std::string(const std::string&)>> services_;
  // (line name, request id) -> the reply that came back.
  std::map<std::pair<std::string, std::int16_t>, std::string> replies_;
};

}  // namespace request
