// What an IP board's network reports, turned into the channels' call states, events,
// digits, commands and audio; and the audio the channels transmit, for the network.
//
// Audio crosses as 8 kHz linear samples. Towards the network: the bytes a voice channel
// plays reach an IP channel listening to its slot (G.711 and 16-bit linear at 8 kHz;
// other formats are not carried and the channel sends silence). From the network: what
// the far end says becomes the line's speech in the bus coding of the channel's
// assignment, a little behind the wall clock so that a recording finds each frame in
// place when its time comes.
#include "runtimes/dialogic/src/ip_board_link.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "dxxxlib.h"
#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/spandsp.h"

namespace dlgsim {
namespace {

constexpr std::uint32_t kCallerIdKey = 0x2000007, kCalledIdKey = 0x2000002, kDisplayKey = 0x200000E, kUuiKey = 34;
constexpr std::size_t kMaxQueuedSamples = 8000 * 4;  // what waits for the network: 4 s
constexpr SimTime kSpeechLead = 60'000;              // heard speech starts this far back (us)

bool TakesCalls(const IpChannel& ch) {
  return ch.state == MNT_EVT_CALL_NULL && ch.network_call == 0 && ch.detect.contains(MNT_EVT_CALL_OFFERED);
}

void DeliverH245(IpChannel& ch, std::uint32_t code, std::string text) {
  Dm3Event event;
  event.channel = ch.instance + 1;
  event.words[1] = code;
  event.words[3] = ch.call_id;
  event.h245 = std::move(text);
  DeliverEvent(ch, std::move(event), false);
}

// Linear samples of played bytes; nothing for a format the network does not carry.
bool Decode(const Format& f, const std::uint8_t* data, long n, std::deque<std::int16_t>& out) {
  if (f.rate != 8000) return false;
  switch (f.wave_tag) {
    case 6: for (long i = 0; i < n; ++i) out.push_back(alaw_to_linear(data[i])); return true;
    case 7: for (long i = 0; i < n; ++i) out.push_back(ulaw_to_linear(data[i])); return true;
    case 1:
      if (f.bits != 16) return false;
      for (long i = 0; i + 1 < n; i += 2) out.push_back(static_cast<std::int16_t>(data[i] | (data[i + 1] << 8)));
      return true;
    default: return false;
  }
}

}  // namespace

IpBoard::IpBoard() = default;
IpBoard::~IpBoard() = default;

void StartNetwork(IpBoard& board) {
  board.link = std::make_unique<IpBoardLink>(board);
  board.network = CreateIpNetwork();
  if (!board.network->Start(board.network_address, board.link.get())) {
    std::fprintf(stderr, "dm3: the network of %s does not start on %s\n", board.board->name.c_str(),
                 board.network_address.c_str());
    board.network.reset();
  }
}

void StopNetwork(IpBoard& board) {
  if (board.link) board.link->Detach();
  if (board.network) board.network->Stop();
  board.network.reset();
}

void PassPlayToIpLines(Voice* player, const std::uint8_t* data, long n) {
  if (Dm3State().boards.empty()) return;
  for (Line* line : LinesHearing(player->tx_slot)) {
    IpChannel* ch = ChannelOfLine(line);
    if (ch == nullptr || ch->network_call == 0 || ch->state != MNT_EVT_CALL_CONNECTED) continue;
    if (!Decode(player->op->fmt, data, n, ch->to_network)) continue;
    while (ch->to_network.size() > kMaxQueuedSamples) ch->to_network.pop_front();
  }
}

IpBoardLink::Locked IpBoardLink::Lock(std::uint32_t network_call) {
  Locked held{std::unique_lock(Runtime::Get().mu, std::defer_lock), nullptr};
  while (!held.lock.try_lock()) {
    if (detached_) return {};
    std::this_thread::yield();
  }
  if (detached_) return {};
  for (IpChannel& ch : board_.channels)
    if (network_call != 0 && ch.network_call == network_call) held.channel = &ch;
  return held;
}

std::optional<int> IpBoardLink::IncomingCall(std::uint32_t call_id, const IpCallIdentity& who) {
  Locked held = Lock(0);
  if (!held.lock.owns_lock()) return std::nullopt;
  IpChannel* target = nullptr;
  char* end = nullptr;
  const long named = std::strtol(who.request_user.c_str(), &end, 10);
  if (!who.request_user.empty() && *end == '\0') {
    // A numeric request user names the channel (from 1).
    if (named >= 1 && named <= static_cast<long>(board_.channels.size()))
      target = &board_.channels[static_cast<std::size_t>(named - 1)];
    if (target != nullptr && !TakesCalls(*target)) target = nullptr;
  } else {
    for (IpChannel& ch : board_.channels)
      if (TakesCalls(ch)) {
        target = &ch;
        break;
      }
  }
  if (target == nullptr) return std::nullopt;
  target->network_call = call_id;
  target->call_id = Dm3State().next_call_id++;
  target->call_info = {{kCallerIdKey, who.from_user},
                       {kCalledIdKey, who.request_user},
                       {kDisplayKey, who.display},
                       {kUuiKey, who.uui}};
  SetCallState(*target, MNT_EVT_CALL_OFFERED, 0);
  return static_cast<int>(target->instance);
}

void IpBoardLink::Alerting(std::uint32_t call_id) {
  Locked held = Lock(call_id);
  if (held.channel != nullptr && held.channel->state == MNT_EVT_CALL_DIALING)
    SetCallState(*held.channel, MNT_EVT_CALL_ALERTING, 0);
}

void IpBoardLink::Connected(std::uint32_t call_id, int coder, const std::string& peer) {
  Locked held = Lock(call_id);
  IpChannel* ch = held.channel;
  if (ch == nullptr) return;
  ch->coder = coder;
  ch->peer = peer;
  if (ch->state != MNT_EVT_CALL_CONNECTED) SetCallState(*ch, MNT_EVT_CALL_CONNECTED, 0);
}

void IpBoardLink::Cleared(std::uint32_t call_id, int reason) {
  Locked held = Lock(call_id);
  IpChannel* ch = held.channel;
  if (ch == nullptr) return;
  ch->network_call = 0;
  // A voice channel hearing the caller sees the loop drop.
  if (ch->state == MNT_EVT_CALL_CONNECTED) OnLoopDrop(ch->chan->line.get());
  if (ch->state != MNT_EVT_CALL_NULL && ch->state != MNT_EVT_CALL_IDLE)
    SetCallState(*ch, MNT_EVT_CALL_DISCONNECTED, static_cast<std::uint32_t>(reason));
}

void IpBoardLink::DigitReceived(std::uint32_t call_id, char digit) {
  Locked held = Lock(call_id);
  if (held.channel == nullptr) return;
  // The digit goes out on the channel's slot, where a listening voice channel collects
  // it, and reaches the program as user input.
  OnDigit(held.channel->chan->line.get(), digit, DG_DTMF);
  DeliverH245(*held.channel, MNT_MSG_H245_USER_INPUT, std::string(1, digit));
}

void IpBoardLink::CommandReceived(std::uint32_t call_id, const std::string& text) {
  Locked held = Lock(call_id);
  if (held.channel != nullptr)
    DeliverH245(*held.channel, MNT_MSG_H245_NONSTD_CMD, text.substr(0, MNT_EVT_H245_DATA_MAX));
}

bool IpBoardLink::PullFrame(std::uint32_t call_id, std::span<std::int16_t, kIpFrameSamples> frame) {
  std::fill(frame.begin(), frame.end(), std::int16_t{0});
  Locked held = Lock(call_id);
  IpChannel* ch = held.channel;
  if (ch == nullptr) return false;
  // A play on the slot listened to is brought up to now first.
  if (Voice* talker = VoiceOnSlot(ch->chan->line->listen_slot); talker != nullptr && talker->op && talker->op->play)
    TransferNow(talker);
  if (ch->to_network.empty()) return false;
  const std::size_t n = std::min<std::size_t>(ch->to_network.size(), kIpFrameSamples);
  std::copy_n(ch->to_network.begin(), n, frame.begin());
  ch->to_network.erase(ch->to_network.begin(), ch->to_network.begin() + static_cast<long>(n));
  return true;
}

void IpBoardLink::PushFrame(std::uint32_t call_id, std::span<const std::int16_t, kIpFrameSamples> frame) {
  Locked held = Lock(call_id);
  IpChannel* ch = held.channel;
  if (ch == nullptr || ch->state != MNT_EVT_CALL_CONNECTED) return;
  Line* line = ch->chan->line.get();
  const bool alaw = ch->law == MNT_LAW_ALAW;
  if (line->speech_start < 0) {
    line->speech.clear();
    line->speech_rate = 8000;
    line->speech_tag = alaw ? 6 : 7;
    line->speech_bits = 8;
    line->speech_start = Runtime::Get().Now() - kSpeechLead;
  }
  for (std::int16_t sample : frame) line->speech.push_back(alaw ? linear_to_alaw(sample) : linear_to_ulaw(sample));
  line->speech_end = line->speech_start + static_cast<SimTime>(line->speech.size()) * 1'000'000 / line->speech_rate;
}

}  // namespace dlgsim
