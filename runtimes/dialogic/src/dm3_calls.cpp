// The IP boards of the board set, the call state of their channels and the events
// that state changes send to the program's paths, and the channels' message log.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtimes/dialogic/src/dm3.h"

namespace dlgsim {
namespace {

constexpr int kDefaultChannels = 30;
constexpr int kMaxChannels = 240;
constexpr std::size_t kMaxWaitingEvents = 256;  // per path, when nobody submits buffers

// std::atoi gives 0 for text that is not a number, so that case falls back to def along with zero
// and negative values. For example, "abc" or "-4" gives def, while "500" gives 500, which the
// caller then caps at 240.
int NumberOr(const std::map<std::string, std::string>& keys, const char* key, int def) {
  auto it = keys.find(key);
  if (it == keys.end()) return def;
  const int v = std::atoi(it->second.c_str());
  return v > 0 ? v : def;
}

}  // namespace

void LoadIpBoards(std::vector<Line*>& lines, const std::vector<std::map<std::string, std::string>>& sections,
                  int& next_slot) {
  Dm3& dm3 = Dm3State();
  for (const auto& keys : sections) {
    auto ip = std::make_unique<IpBoard>();
    // The index is the board's position in dm3.boards, read before the push_back at the end of the
    // loop. The first board is therefore index 0 and named ipmB1, and its channels are ipmB1C1,
    // ipmB1C2 and so on.
    ip->index = static_cast<unsigned>(dm3.boards.size());
    ip->board = std::make_unique<Board>();
    ip->board->name = "ipmB" + std::to_string(ip->index + 1);
    if (auto it = keys.find("sip"); it != keys.end()) ip->network_address = it->second;
    const int count = std::min(NumberOr(keys, "channels", kDefaultChannels), kMaxChannels);
    ip->channels.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      auto chan = std::make_unique<Chan>();
      chan->name = ip->board->name + "C" + std::to_string(i + 1);
      chan->board = ip->board.get();
      chan->number = i + 1;
      chan->line = std::make_unique<Line>();
      chan->line->chan = chan.get();
      // Every channel takes the next value of the caller's shared slot counter. Slots therefore
      // run on across boards and continue from wherever next_slot stood before this call.
      chan->line->tx_slot = next_slot++;
      lines.push_back(chan->line.get());
      // ip->channels was sized before this loop, so the IpChannel entries keep their addresses
      // while ch, ip and chan pointers are stored. Moving chan into board->chans afterwards keeps
      // the Chan object at the same address.
      IpChannel& ch = ip->channels[static_cast<std::size_t>(i)];
      ch.board = ip.get();
      ch.chan = chan.get();
      ch.instance = static_cast<unsigned>(i);
      ip->board->chans.push_back(std::move(chan));
    }
    // The network is started only for sections with a "sip" key, and before the board joins
    // dm3.boards.
    if (!ip->network_address.empty()) StartNetwork(*ip);
    dm3.boards.push_back(std::move(ip));
  }
}

// Stops every board's network and closes both socket ends of every path, then drops all paths
// before all boards.
void ResetDm3() {
  Dm3& dm3 = Dm3State();
  for (auto& board : dm3.boards) StopNetwork(*board);
  for (auto& [handle, path] : dm3.paths) {
    ::close(path->runtime_fd);
    ::close(path->user_fd);
  }
  dm3.paths.clear();
  dm3.boards.clear();
}

// The event carries the new state in words[1], the call id in words[3] and the reason in words[5].
// Its channel is the 1-based instance, as ChannelOf expects. Going to NULL also forgets the
// network call, coder, peer, pending network data and the line's speech, so the next call starts
// with none of them.
void SetCallState(IpChannel& ch, std::uint32_t state, std::uint32_t reason) {
  ch.state = state;
  Dm3Event event;
  event.channel = ch.instance + 1;
  event.words[1] = state;
  event.words[3] = ch.call_id;
  event.words[5] = reason;
  if (state == MNT_EVT_CALL_NULL) {
    ch.network_call = 0;
    ch.coder = -1;
    ch.peer.clear();
    ch.to_network.clear();
    Line* line = ch.chan->line.get();
    line->speech.clear();
    line->speech_start = line->speech_end = -1;
  }
  DeliverEvent(ch, std::move(event), false);
}

// ch.detect maps an event code to the registering path id and its user word. An exact code match
// puts that word in words[0]. A raw event with no exact entry goes to the path of the lowest
// registered code, with words[0] set to 0. The event is dropped when no entry matches or the
// registering path is gone.
void DeliverEvent(IpChannel& ch, Dm3Event event, bool raw) {
  const std::uint32_t code = event.words[1];
  auto it = ch.detect.find(code);
  if (it == ch.detect.end() && raw && !ch.detect.empty()) it = ch.detect.begin();
  if (it == ch.detect.end()) return;  // nobody asked for it
  Dm3Path* path = nullptr;
  for (auto& [handle, p] : Dm3State().paths)
    if (p->id == it->second.first) path = p.get();
  if (path == nullptr) return;
  event.words[0] = it->first == code ? it->second.second : 0;
  // Keeps at most kMaxWaitingEvents queued per path. FlushEvents then hands out as many events as
  // there are submitted buffers.
  if (path->events.size() >= kMaxWaitingEvents) {
    std::fprintf(stderr, "dm3: path %d takes no events, the oldest dropped\n", path->id);
    path->events.pop_front();
  }
  path->events.push_back(std::move(event));
  FlushEvents(*path);
}

// Logs "dm3 <direction> <type> " followed by two uppercase hex digits per body byte, with the size
// capped at MNT_MAX_BODY. For example, type 5 with body 0A FF gives "dm3 cmd 5 0AFF". An empty
// body is logged as "-".
void LogMessage(IpChannel& ch, const char* direction, const MNT_MMB& mmb) {
  ++ch.messages;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned size = std::min<unsigned>(mmb.hdr.body_size, MNT_MAX_BODY);
  std::string text = std::string("dm3 ") + direction + " " + std::to_string(mmb.hdr.type) + " ";
  for (unsigned i = 0; i < size; ++i) {
    text += kHex[mmb.body[i] >> 4];
    text += kHex[mmb.body[i] & 15];
  }
  if (size == 0) text += "-";
  CaptureLog(ch.chan->line.get(), text);
}

}  // namespace dlgsim
