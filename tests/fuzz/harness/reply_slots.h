// The slots the slot harnesses hold in place of other lines and the hub, and the
// read-back of every reply the code under test sent to them: each must be one whole
// record of the slot's reply type, carrying the application's answer as its first text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "messaging/mail_message.h"
#include "platform/kernel/mailslot.h"

namespace fuzz {

// A slot the harness reads replies from, and the reply type each must carry.
struct ReplySlot {
  platform::MailslotServer slot;
  std::uint16_t type;
};

// Reads back what waits in the slots; `check` sees each reply decoded and returns
// what is wrong with it beyond the common checks, or nullptr. Returns the first fault
// found, or nullptr when every reply is right.
template <class Check>
const char* ReadBackReplies(std::vector<ReplySlot>& slots, const std::string& answer, Check check) {
  namespace msg = qrvlx::messaging;
  std::array<std::byte, msg::kMailMessageSize + 1> buffer;
  for (ReplySlot& r : slots) {
    while (auto read = r.slot.Read(std::span(buffer))) {
      if (*read != msg::kMailMessageSize) return "a reply is not a whole record";
      const msg::MailMessage reply = msg::Decode(std::span(buffer).first<msg::kMailMessageSize>());
      if (reply.type != r.type) return "a reply of the wrong type reached a slot";
      if (reply.text1 != msg::FieldText(answer)) return "a reply does not carry the answer";
      if (const char* fault = check(reply)) return fault;
    }
  }
  return nullptr;
}

}  // namespace fuzz
