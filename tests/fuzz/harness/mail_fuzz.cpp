// The request protocol between line controls, as any local process that can write
// to the slot folder speaks it. The input is a list of datagrams written to line 1's
// async slot: a byte 0xFF starts a datagram of any size (two bytes little-endian
// length, then its bytes); any other byte starts a whole record (the next 1036 bytes,
// zero-filled at the end of the input). Each datagram is taken off the slot by the
// line's read (only a whole record counts), decoded and handed to a line control's
// request handling, until the slot is empty (a reply may come back to it). The
// application answers every request with its request type,
// sets Broadcast for requests that start with '!' and fails for those that start
// with "throw". The hub's slots and line 2's are held here: every reply sent to them
// is read back and checked against the answer given.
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

#include "channels/async_slot.h"
#include "channels/scchan.h"
#include "linectl/line_mail.h"
#include "linectl/qrvlx_ctrl.h"
#include "messaging/mail_message.h"
#include "messaging/slot_names.h"
#include "platform/control/container.h"
#include "platform/kernel/mailslot.h"
#include "tests/fuzz/harness/datagrams.h"
#include "tests/fuzz/harness/fuzz_support.h"
#include "tests/fuzz/harness/reply_slots.h"

namespace {

namespace msg = qrvlx::messaging;

constexpr int kLine = 1;     // the line whose slot the input reaches
constexpr int kPartner = 2;  // a line whose slots the harness holds

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "mail_fuzz: %s\n", what);
  std::abort();
}

// A record decodes into texts as they travel, and encodes back into the same message.
void CheckRecord(const msg::MailMessage& m) {
  for (const std::string* text : {&m.text1, &m.text2}) {
    if (text->size() > msg::kMaxTextLength || text->find('\0') != std::string::npos) Fail("a text is not a field text");
  }
  const msg::MailMessage again = msg::Decode(msg::Encode(m));
  if (again.type != m.type || again.requestId != m.requestId || again.targetLine != m.targetLine ||
      again.sourceLine != m.sourceLine || again.broadcast != m.broadcast || again.text1 != m.text1 ||
      again.text2 != m.text2) {
    Fail("a record does not encode back");
  }
}

platform::MailslotServer Create(const std::string& name) {
  auto slot = platform::CreateMailslot(name, msg::kMailMessageSize, 0);
  if (!slot) Fail("cannot create a slot");
  return std::move(*slot);
}

struct World {
  platform::Container form{false};  // design mode: the control does not start a line
  qrvlx::CQrvlxCtrl* control = nullptr;
  platform::MailslotClient writer;
  std::vector<fuzz::ReplySlot> replies;
  std::string answer;  // the application's last answer

  World() {
    fuzz::Setup();
    qrvlx::SetDialetteConnected(true);  // the line records without a board
    if (!qrvlx::DialAlloc()) Fail("no line records");
    qrvlx::CreateLineAsyncSlot(kLine);
    auto writer_end = platform::MailslotClient::Open(msg::LineAsyncSlotName(kLine));
    if (!writer_end) Fail("cannot open the line's slot");
    writer = std::move(*writer_end);
    replies.push_back({Create(msg::kHubSyncSlotName), msg::kHubReply});
    replies.push_back({Create(msg::kHubAsyncSlotName), msg::kHubAsyncReply});
    replies.push_back({Create(msg::LineSyncSlotName(kPartner)), msg::kQrvlxReply});
    replies.push_back({Create(msg::LineAsyncSlotName(kPartner)), msg::kQrvlxAsyncReply});
    control = static_cast<qrvlx::CQrvlxCtrl*>(form.Add(std::make_unique<qrvlx::CQrvlxCtrl>(), "Line"));
    if (control == nullptr) Fail("cannot place the control");
    form.OnEvent([this](platform::Control&, const std::string&, const platform::EventInfo&,
                        std::span<platform::Variant> args) { Answer(args); });
  }

  // By-reference texts come as Request, RequestType, Reply; a flag is Broadcast.
  void Answer(std::span<platform::Variant> args) {
    std::vector<platform::Variant*> texts;
    platform::Variant* broadcast = nullptr;
    for (platform::Variant& a : args) {
      if (!a.IsByRef()) continue;
      if (a.vt() == (platform::VT_BYREF | platform::VT_BOOL)) broadcast = &a;
      else if (a.vt() == (platform::VT_BYREF | platform::VT_BSTR)) texts.push_back(&a);
    }
    if (texts.size() != 3) return;  // Reply: nothing to answer
    const std::string request = texts[0]->ToString().value_or("");
    if (request.starts_with("throw")) throw std::runtime_error("the application failed");
    answer = texts[1]->ToString().value_or("");
    (void)texts[2]->Assign(platform::Variant(answer));
    if (broadcast != nullptr && request.starts_with('!')) (void)broadcast->Assign(platform::Variant(true));
  }

  // The line's ticks until its slot is empty: each takes one message off it and,
  // when it is a whole record, hands it to the request handling.
  void TakeAll() {
    for (;;) {
      msg::MailRecord record{};
      answer.clear();
      const auto status = qrvlx::ReadAsyncMessage(control, kLine, record.data());
      if (status == qrvlx::kErrAsyncNothing) return;
      if (status != 0) continue;  // a datagram of another size, dropped
      const msg::MailMessage message = msg::Decode(record);
      CheckRecord(message);
      qrvlx::LineMail::ProcessMail(*control, message);
      CheckReplies();
      try {
        control->RaiseIfPending();  // an error recorded by the handling is raised once
      } catch (const platform::DispatchError&) {
      }
    }
  }

  // Reads back what the handling sent to the held slots.
  void CheckReplies() {
    const char* fault =
        fuzz::ReadBackReplies(replies, answer, [](const msg::MailMessage&) -> const char* { return nullptr; });
    if (fault != nullptr) Fail(fault);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  std::span<const std::uint8_t> rest(data, size);
  for (std::size_t n = 0; n < fuzz::kMaxDatagrams && !rest.empty(); ++n) {
    const std::vector<std::uint8_t> datagram = fuzz::NextDatagram(rest);
    // A datagram larger than the slot takes is refused by the writer; the line never
    // sees it.
    if (!world.writer.Write(std::as_bytes(std::span(datagram)))) continue;
    world.TakeAll();
  }
  return 0;
}
