// Line events from any thread to the owning control's thread.
#include "channels/line_event.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "platform/window/atoms.h"
#include "platform/window/window.h"

namespace qrvlx {

namespace {

// Carries one event from the posting thread to the owner's thread. event and line are narrowed to
// 16 bits, and only the text events fill text, putting their code in data2.
struct LineEvent {
  std::int16_t event = 0;
  std::int16_t line = 0;
  long data1 = 0;
  long data2 = 0;
  long data3 = 0;
  long data4 = 0;
  std::string text;  // codes 13 and 14
};

// Records posted and not yet dispatched, by the number carried in lParam.
std::mutex g_mutex;
// Each record is owned by this map from the time it is posted until it is dispatched or dropped.
// The message carries only its key, so no pointer passes through the message queue.
std::map<platform::LPARAM, std::unique_ptr<LineEvent>> g_pending;
// Grows only under g_mutex and starts at 1, so every pending key is distinct and 0 is never
// issued.
platform::LPARAM g_next = 1;

// Checked both when posting and again when dispatching, because the owner can go away while a
// message is queued.
LineOwner* OwnerOf(int line) {
  ScChan* c = Chan(line);
  if (c == nullptr || c->TelephonyType == kTelephonyUndefined || c->DxApi.GetOwner == nullptr) return nullptr;
  return c->DxApi.GetOwner(nullptr, line);
}

int LineLogLevel(int line) {
  const ScChan* c = Chan(line);
  return c != nullptr ? c->LogLevel : 0;
}

// A record is queued only for a line of at least 1 that is within MaxScChannels or is a TAPI
// record, and only while that line has an owner. Otherwise the record is logged as invalid and
// freed on return.
void Post(std::unique_ptr<LineEvent> record) {
  const int line = record->line;
  if (LineLogLevel(line) > 1) {
    LogPrintf("PostEvent(%d, %d, %lx, %lx, %lx, %lx)\n", line, record->event, record->data1, record->data2,
              record->data3, record->data4);
  }
  ScChan* c = Chan(line);
  if (line >= 1 && (line <= MaxScChannels || IsTapiLineRecord(line)) && OwnerOf(line) != nullptr) {
    platform::HWND target = c->hWnd;
    // TAPI lines post to the window of the TAPI record, falling back to the line's own window if
    // that record is absent.
    if (c->TelephonyType == kTelephonyTapi) {
      if (ScChan* tapi = Chan(TapiRecordIndex())) target = tapi->hWnd;
    }
    platform::LPARAM id = 0;
    {
      // The record is stored before PostMessage, so the receiving thread finds it even if it
      // handles the message at once.
      std::lock_guard lock(g_mutex);
      id = g_next++;
      g_pending.emplace(id, std::move(record));
    }
    // If the post fails, the stored record is removed, so no entry stays behind that no message
    // will ever collect.
    if (!platform::PostMessage(target, QrvlCommandMessage(), kLineEventWParam, id)) {
      std::lock_guard lock(g_mutex);
      g_pending.erase(id);
    }
    return;
  }
  LogPrintf("PostEvent(%d, %d, %lx, %lx, %lx, %lx) failed. Invalid line.\n", line, record->event, record->data1,
            record->data2, record->data3, record->data4);
}

}  // namespace

// Registered on the first call and reused afterwards, so posting and dispatching compare the same
// message number.
platform::UINT QrvlCommandMessage() {
  static const platform::UINT message = platform::RegisterWindowMessage("QRVL_COMMAND");
  return message;
}

void PostEvent(int line, int event, long data1, long data2, long data3, long data4) {
  auto record = std::make_unique<LineEvent>();
  record->event = static_cast<std::int16_t>(event);
  record->line = static_cast<std::int16_t>(line);
  record->data1 = data1;
  record->data2 = data2;
  record->data3 = data3;
  record->data4 = data4;
  Post(std::move(record));
}

// data1, data3 and data4 stay 0. The code goes in data2, which the text-event log lines print next
// to the text.
void PostTextEvent(int line, int event, long code, const std::string& text) {
  auto record = std::make_unique<LineEvent>();
  record->event = static_cast<std::int16_t>(event);
  record->line = static_cast<std::int16_t>(line);
  record->data2 = code;
  record->text = text;
  Post(std::move(record));
}

// Returns false only when lparam is not a pending key, for example after DropPendingLineEvents.
// Otherwise it returns true, even when the record is discarded because its owner is gone.
bool DispatchLineEvent(platform::LPARAM lparam) {
  std::unique_ptr<LineEvent> record;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_pending.find(lparam);
    if (it == g_pending.end()) return false;
    record = std::move(it->second);
    g_pending.erase(it);
  }
  // g_mutex is released before any handler fires, so a handler that posts another event does not
  // block on it.
  const int line = record->line;
  LineOwner* owner = OwnerOf(line);
  if (owner == nullptr) return true;  // the owner has gone: dropped
  // Most events log at any non-zero level, but AudioOn and AudioOff log only above 1.
  const int level = LineLogLevel(line);
  switch (record->event) {
    case kEventIncomingCall:
      if (level != 0) LogPrintf("[Line %d] IncomingCall\n", line);
      owner->FireIncomingCall();
      break;
    case kEventHangup:
      if (level != 0) LogPrintf("[Line %d] Hangup\n", line);
      // While the owner defers hangups, CallerHangUp is not fired for this event, although the
      // record is still consumed.
      if (!owner->HangupDefer()) {
        if (owner->LogLevel() > 1) LogPuts("@P Firing CallerHangUp Event\n");
        owner->FireCallerHangUp();
      }
      break;
    case kEventAudioOn:
      if (level > 1) LogPrintf("[Line %d] AudioOn\n", line);
      owner->FireAudioOn();
      break;
    case kEventAudioOff:
      if (level > 1) LogPrintf("[Line %d] AudioOff\n", line);
      owner->FireAudioOff();
      break;
    case kEventIncomingWink:
      if (level != 0) LogPrintf("[Line %d] IncomingWink\n", line);
      owner->FireIncomingWink();
      break;
    case kEventBitTransition:
      if (level != 0) {
        LogPrintf("[Line %d] BitTransition 0x%08lx 0x%08lx\n", line, record->data1, record->data2);
      }
      owner->FireBitTransition(record->data1, record->data2);
      break;
    case kEventTelephony:
      if (level != 0) {
        LogPrintf("[Line %d] Telephony Event 0x%lx 0x%lx 0x%lx %ld\n", line, record->data1, record->data2,
                  record->data3, record->data4);
      }
      owner->FireTelephony(record->data1, record->data2, record->data3, record->data4);
      break;
    case kEventUserInputIndication:
      if (level != 0) {
        LogPrintf("[Line %d] eventUserInputIndication Event 0x%lx '%s'\n", line, record->data2, record->text.c_str());
      }
      owner->FireUserInputIndication(record->text);
      break;
    case kEventNonStandardCommand:
      if (level != 0) {
        LogPrintf("[Line %d] eventNonStandardCommand Event 0x%lx '%s'\n", line, record->data2, record->text.c_str());
      }
      owner->FireNonStandardCommand(record->text);
      break;
    // Unknown event codes are consumed silently, and the function still returns true.
    default:
      break;
  }
  return true;
}

// Messages still queued for the cleared keys later find nothing, so DispatchLineEvent returns
// false for them.
void DropPendingLineEvents() {
  std::lock_guard lock(g_mutex);
  g_pending.clear();
}

// Caller data is set on the calling thread before the event is queued, so it is in place when
// IncomingCall fires. Null or empty fields become placeholder texts.
void PostIncomingCall(int line, const char* ani, const char* dnis, const char* callerName) {
  if (LineOwner* owner = OwnerOf(line)) {
    owner->SetCallerData(ani != nullptr && *ani != 0 ? ani : "Not available",
                         dnis != nullptr && *dnis != 0 ? dnis : "CallerID not available",
                         callerName != nullptr && *callerName != 0 ? callerName : "Not available");
  }
  PostEvent(line, kEventIncomingCall, 0, 0, 0, 0);
}

// Both flags are set before the event is queued, so they already read 1 when the hangup handler
// runs on the owner's thread.
void PostHangup(int line) {
  if (ScChan* c = Chan(line)) {
    c->HangupErrorPending.Store(1);
    c->HangupDetected.Store(1);
  }
  PostEvent(line, kEventHangup, 0, 0, 0, 0);
}

}  // namespace qrvlx
