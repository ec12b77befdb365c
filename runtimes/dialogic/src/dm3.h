// The simulated DM3 family: IP boards ([IPLinkN] sections of the board-set file), the
// message paths the program opens to them, their clusters and components, and the
// call state of every IP channel.
//
// Each IP channel is a cluster holding a NetTSC component (the call) and an SCBus
// component (the bus side); its line transmits on a bus slot of its own and, while its
// cluster is active with a slot assigned, listens to that slot. Everything here is
// guarded by the runtime's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mntlib.h"
#include "runtimes/dialogic/src/ip_network.h"
#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {

// Error codes of the family (Windows numbering).
inline constexpr unsigned long kDm3Refused = 1;
inline constexpr unsigned long kDm3NoDevice = 2;
inline constexpr unsigned long kDm3BadHandle = 6;
inline constexpr unsigned long kDm3NoMemory = 8;
inline constexpr unsigned long kDm3BadParameter = 87;
inline constexpr unsigned long kDm3NotImplemented = 120;
inline constexpr unsigned long kDm3SmallBuffer = 122;
inline constexpr unsigned long kDm3Busy = 170;

// Component numbers inside a component address.
inline constexpr unsigned short kClusterComponent = 0xC1;
inline constexpr unsigned char kFirmwareNode = 1;
inline constexpr unsigned char kHostBoard = 0xFF;  // paths live on the host

// An event waiting for an event buffer of its path.
struct Dm3Event {
  unsigned channel = 0;
  std::uint32_t words[MNT_EVT_WORDS] = {};
  std::optional<std::string> h245;     // the data of 7680 / 7681
  std::optional<unsigned> h245_length;  // a length field other than the data's own
  unsigned long error = 0;  // not 0: the buffer completes with this error, unfilled
};

// A message path.
struct Dm3Path {
  int id = 0;
  int user_fd = -1;     // the caller's end (the path handle)
  int runtime_fd = -1;  // where completion records are written
  bool overlapped = false;
  bool exit_notify = false;
  std::deque<MNT_OVERLAPPED*> event_buffers;  // waiting for events
  std::deque<Dm3Event> events;                // waiting for event buffers
  MNT_COMP_ADDR Address() const;
};

struct IpBoard;
class IpBoardLink;

// The call side of one IP channel.
struct IpChannel {
  IpBoard* board = nullptr;
  Chan* chan = nullptr;  // its line: bus slots, far-end number
  unsigned instance = 0;  // from 0
  int cluster_owner = 0;  // path id that allocated the cluster, 0: free
  int nettsc_user = 0;    // path id using the NetTSC component, 0: none
  std::optional<long> assigned_slot;
  bool active = false;
  // Events detected: event code -> (path id, label).
  std::map<std::uint32_t, std::pair<int, std::uint32_t>> detect;
  // The call.
  std::uint32_t state = MNT_EVT_CALL_NULL;
  std::uint32_t call_id = 0;         // the firmware's, given to the program
  std::uint32_t network_call = 0;    // the network's, 0: none
  std::map<std::uint32_t, std::string> call_info;  // received call information by key
  int coder = -1;  // agreed: 2 mu-law, 3 A-law; -1 none
  std::string peer;
  unsigned messages = 0;  // messages the channel took or gave
  unsigned law = MNT_LAW_MULAW;  // the bus coding of its time-slot assignment
  std::deque<std::int16_t> to_network;  // what it transmits, not yet sent
};

struct IpBoard {
  std::unique_ptr<Board> board;  // its channels (not among the voice and T1/E1 boards)
  unsigned index = 0;            // DM3 board number, from 0
  std::string network_address;   // Sip=
  std::vector<IpChannel> channels;
  int resource_user = 0;  // path id using the board's NetTSC component
  std::unique_ptr<IpNetwork> network;  // none without a Sip= address
  std::unique_ptr<IpBoardLink> link;   // what the network reports to
  IpBoard();
  ~IpBoard();
};

struct Dm3 {
  std::vector<std::unique_ptr<IpBoard>> boards;
  std::map<int, std::unique_ptr<Dm3Path>> paths;  // by path handle (user_fd)
  std::uint32_t next_call_id = 1;
  int next_path_id = 1;
};

// The family's state (lock held).
Dm3& Dm3State();

// Board set (lock held): builds the IP boards of [IPLinkN] sections (their keys, lower
// case), adding their lines to `lines` and giving them bus slots from next_slot;
// ResetDm3 stops their networks and frees every path and board.
void LoadIpBoards(std::vector<Line*>& lines, const std::vector<std::map<std::string, std::string>>& sections,
                  int& next_slot);
void ResetDm3();

// The thread's error for mntGetLastError.
void SetDm3Error(unsigned long code);
// Sets the error and returns 0 for a failing call.
int Dm3Fail(unsigned long code);

// Paths and components (lock held).
Dm3Path* FindPath(MNT_HANDLE handle);
Dm3Path* FindPathByAddress(const MNT_COMP_ADDR& addr);
IpBoard* FindIpBoard(unsigned index);
// The channel of a cluster, NetTSC or SCBus address; nullptr for none.
IpChannel* ChannelOf(const MNT_COMP_ADDR& addr);
IpChannel* ChannelOfLine(const Line* line);
// Frees what a closing path with exit notification took.
void ReleasePathResources(int path_id);

// Writes one completion record for an overlapped request of path.
void CompleteRequest(Dm3Path& path, MNT_OVERLAPPED* overlapped, unsigned long error);
// Takes an event buffer: filled at once from the path's waiting events, else kept.
void SubmitEventBuffer(Dm3Path& path, MNT_OVERLAPPED* overlapped);
// Fills waiting event buffers from the path's waiting events.
void FlushEvents(Dm3Path& path);

// Messages (dm3_messages.cpp, lock held): handles one command sent to the firmware.
// A synchronous command's reply replaces it in mmb; an asynchronous one is reflected or
// turned into a failure message.
void HandleCommand(MNT_MMB& mmb, bool synchronous);

// Events (dm3_calls.cpp, lock held).
// The channel's call moves to state (a call-state code) and the event goes to the
// path detecting it.
void SetCallState(IpChannel& ch, std::uint32_t state, std::uint32_t reason);
// Delivers an event to the path detecting its code; `raw` delivers it to the path
// that detects any event of the channel, whatever its code.
void DeliverEvent(IpChannel& ch, Dm3Event event, bool raw);
// Logs a message the channel took (direction "cmd") or gave ("reply", "event"):
// "dm3 <direction> <type> <body in hex>" in the line's capture log.
void LogMessage(IpChannel& ch, const char* direction, const MNT_MMB& mmb);

// The network side (ip_board_link.cpp, lock held): starts the board's network on its
// address; stops it, after which nothing it reports reaches the board.
void StartNetwork(IpBoard& board);
void StopNetwork(IpBoard& board);
// A voice channel's play moved n bytes: the IP channels listening to it in a call
// take them for their network, as linear samples.
void PassPlayToIpLines(Voice* player, const std::uint8_t* data, long n);

// Far end (ip_farend.cpp, lock held): EVENT on IP lines, and STATUS's words.
// EVENT on another line answers an error; other commands give nullopt.
std::optional<std::string> ExecuteIpCommand(Runtime& rt, const std::string& name, Line* line,
                                            const std::vector<std::string>& words,
                                            const std::map<std::string, std::string>& keys, SimTime at);
bool IsIpLine(const Line* line);
std::string IpStatusWords(const Line* line);

}  // namespace dlgsim
