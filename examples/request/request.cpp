// Asking and answering line-to-line requests.
#include "request.h"

namespace request {

using qrvlx::app::Value;

Desk::Desk(qrvlx::app::Form& form) : form_(form) {
  // The handler captures `this`, so the Desk must stay alive while the form dispatches events.
  form_.OnEvent([this](qrvlx::app::Line& line, const std::string& event, std::vector<Value>& args) {
    OnEvent(line, event, args);
  });
}

void Desk::Serve(const qrvlx::app::Line& line, const std::string& type,
                 std::function<std::string(const std::string& request)> answer) {
  // One answer per (line name, type) pair; serving the same pair again replaces the earlier
  // answer.
  services_[{line.Name(), type}] = std::move(answer);
}

std::optional<std::string> Desk::Ask(qrvlx::app::Line& from, std::int16_t target, const std::string& request,
                                     const std::string& type, std::chrono::milliseconds timeout) {
  auto sent = from.Call("QRvlxAsyncRequest", {target, request, type});
  if (!sent) return std::nullopt;
  // The request id the call returns, with the asking line's name, matches the key OnEvent stores
  // when the Reply event for that id arrives.
  const std::pair key{from.Name(), std::get<std::int16_t>(*sent)};
  // Keeps the form's events flowing, including this Desk's own OnEvent, until the reply is stored
  // or the time-out passes.
  if (!form_.RunUntil([&] { return replies_.contains(key); }, timeout)) return std::nullopt;
  // Removing the entry keeps a later request that reuses the same id from finding this reply.
  auto reply = replies_.extract(key);
  return std::move(reply.mapped());
}

// QRvlxAsyncRequest: (PhoneLine, RequestID, Request, RequestType, Reply by reference).
// Reply: (RequestID, Reply).
void Desk::OnEvent(qrvlx::app::Line& line, const std::string& event, std::vector<Value>& args) {
  // Events with other argument counts are ignored.
  if (event == "QRvlxAsyncRequest" && args.size() == 5) {
    const auto* text = std::get_if<std::string>(&args[2]);
    const auto* type = std::get_if<std::string>(&args[3]);
    if (text == nullptr || type == nullptr) return;
    auto service = services_.find({line.Name(), *type});
    // With no service for this line and type, the Reply argument is left as it came.
    if (service != services_.end()) args[4] = service->second(*text);
  } else if (event == "Reply" && args.size() == 2) {
    const auto* id = std::get_if<std::int16_t>(&args[0]);
    const auto* text = std::get_if<std::string>(&args[1]);
    // A second Reply with the same id on the same line overwrites the first.
    if (id != nullptr && text != nullptr) replies_[{line.Name(), *id}] = *text;
  }
}

}  // namespace request
