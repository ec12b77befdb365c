// The hub's side of the request protocol, as any local process that can write to the
// slot folder speaks it. A hub runs on a form in run mode, its slot open. The input
// is a list of datagrams written to the hub's slot, framed as in the mail harness: a
// byte 0xFF starts a datagram of any size (two bytes little-endian length, then its
// bytes); any other byte starts a whole record (the next 1036 bytes, zero-filled at
// the end of the input). After each datagram the hub's timer ticks once, as its
// slot's watch makes it: the hub takes the datagram off its slot (only a whole record
// counts), decodes it and fires its events. The log is off, as for the mail harness's
// line in design mode. The application answers every request with its request type,
// sends the answer to line 2 for requests that start with "move" and fails for those
// that start with "throw". Lines 1 and 2's slots are held here: every reply sent to
// them is read back and checked against the answer given.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "channels/term_event.h"
#include "common/log.h"
#include "messaging/hub/hub_ctrl.h"
#include "messaging/mail_message.h"
#include "messaging/slot_names.h"
#include "platform/control/container.h"
#include "platform/kernel/mailslot.h"
#include "platform/window/window.h"
#include "tests/fuzz/harness/datagrams.h"
#include "tests/fuzz/harness/fuzz_support.h"
#include "tests/fuzz/harness/reply_slots.h"

namespace {

namespace msg = qrvlx::messaging;

constexpr std::int16_t kMovedTo = 2;  // the line "move" requests are answered to

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "hub_fuzz: %s\n", what);
  std::abort();
}

platform::MailslotServer Create(const std::string& name) {
  auto slot = platform::CreateMailslot(name, msg::kMailMessageSize, 0);
  if (!slot) Fail("cannot create a slot");
  return std::move(*slot);
}

struct World {
  platform::Container form{true};  // run mode: the hub opens its slot and starts up
  platform::Control* hub = nullptr;
  platform::MailslotClient writer;
  std::vector<fuzz::ReplySlot> replies;
  std::string answer;  // the application's last answer

  World() {
    fuzz::Setup();
    for (int line : {1, int{kMovedTo}}) {
      replies.push_back({Create(msg::LineSyncSlotName(line)), msg::kHubReply});
      replies.push_back({Create(msg::LineAsyncSlotName(line)), msg::kHubAsyncReply});
    }
    hub = form.Add(std::make_unique<qrvlx::CQhubCtrl>(), "Hub");
    if (hub == nullptr || hub->GetHwnd() == 0) Fail("cannot place the hub");
    // The start-up opened the shared log, which writes each line through to its file
    // under the log's mutex; the lines are still formatted, but not written: the
    // file is not the message handling, and writing it dominated each input.
    LogDisable();
    auto writer_end = platform::MailslotClient::Open(msg::kHubAsyncSlotName);
    if (!writer_end) Fail("the hub's slot is not open");
    writer = std::move(*writer_end);
    form.OnEvent([this](platform::Control&, const std::string&, const platform::EventInfo& event,
                        std::span<platform::Variant> args) { Answer(event.name, args); });
  }

  // RequestReceived(Request, RequestType, PhoneLine, Reply) and
  // AsyncRequestReceived(ID, Request, RequestType, PhoneLine, Reply); the rest need
  // no answer.
  void Answer(const std::string& event, std::span<platform::Variant> args) {
    std::size_t base = 0;
    if (event == "AsyncRequestReceived") {
      base = 1;
    } else if (event != "RequestReceived") {
      return;
    }
    if (args.size() != base + 4) Fail("a request event with the wrong arguments");
    const std::string request = args[base].ToString().value_or("");
    if (request.starts_with("throw")) throw std::runtime_error("the application failed");
    answer = args[base + 1].ToString().value_or("");
    if (request.starts_with("move")) (void)args[base + 2].Assign(platform::Variant(kMovedTo));
    (void)args[base + 3].Assign(platform::Variant(answer));
  }

  // One tick of the hub's timer, then what it sent to the held slots read back.
  void Tick() {
    answer.clear();
    platform::SendMessage(hub->GetHwnd(), platform::WM_TIMER, qrvlx::kTimerId, 0);
    const char* fault = fuzz::ReadBackReplies(replies, answer, [](const msg::MailMessage& reply) {
      return reply.sourceLine != 0 ? "a reply from the hub names a source line" : nullptr;
    });
    if (fault != nullptr) Fail(fault);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  std::span<const std::uint8_t> rest(data, size);
  for (std::size_t n = 0; n < fuzz::kMaxDatagrams && !rest.empty(); ++n) {
    const std::vector<std::uint8_t> datagram = fuzz::NextDatagram(rest);
    // A datagram larger than the slot takes is refused by the writer; the hub never
    // sees it.
    if (!world.writer.Write(std::as_bytes(std::span(datagram)))) continue;
    world.Tick();
  }
  return 0;
}
