// The network side's face to the board: requests go to the libre thread without
// waiting for it (the board calls with its lock held); the stack's start and stop.
#include "runtimes/dialogic/src/sip/sip_network.h"

#include <cstring>

#include "runtimes/dialogic/src/sip/sip_stack.h"

namespace dlgsim {

std::unique_ptr<IpNetwork> CreateIpNetwork() { return sip::CreateSipNetwork({}); }

}  // namespace dlgsim

namespace dlgsim::sip {

namespace {
// Hash-table sizes of the stack's transactions and connections.
constexpr std::uint32_t kClientTransactions = 32;
constexpr std::uint32_t kServerTransactions = 32;
constexpr std::uint32_t kConnections = 32;
constexpr int kSessionTable = 32;
// How often the media pacer looks at the clock: a frame leaves at most this late.
constexpr std::uint64_t kPaceMs = 5;
}  // namespace

std::unique_ptr<IpNetwork> CreateSipNetwork(SipOptions options) {
  return std::make_unique<SipNetwork>(std::move(options));
}

SipNetwork::~SipNetwork() { Stop(); }

bool SipNetwork::Start(const std::string& address, IpBoardSink* sink) {
  if (running_ || sink == nullptr) return false;
  sink_ = sink;
  loop_.emplace();
  if (!loop_->Running()) {
    Log("SIP: the libre thread did not start");
    loop_.reset();
    return false;
  }
  bool opened = false;
  loop_->Call([&] { opened = Open(address); });
  if (!opened) {
    loop_.reset();
    return false;
  }
  running_ = true;
  return true;
}

void SipNetwork::Stop() {
  if (!running_.exchange(false)) return;
  // Closing runs after every request queued before it.
  loop_->Call([this] { Close(); });
  loop_.reset();
}

bool SipNetwork::Open(const std::string& address) {
  if (sa_decode(&local_, address.data(), address.size()) != 0) {
    Log("SIP: bad address '" + Bounded(address, 80) + "'");
    return false;
  }
  struct sip* stack = nullptr;
  if (sip_alloc(&stack, nullptr, kClientTransactions, kServerTransactions, kConnections, "qrvlx",
                nullptr, nullptr) != 0) {
    Log("SIP: the stack could not be made");
    return false;
  }
  stack_.reset(stack);
  if (int err = sip_transp_add(stack, SIP_TRANSP_UDP, &local_); err != 0) {
    Log("SIP: cannot listen on " + address + ": " + std::strerror(err));
    stack_.reset();
    return false;
  }
  sipsess_sock* sessions = nullptr;
  if (sipsess_listen(&sessions, stack, kSessionTable, &SipNetwork::OnInvite, this) != 0) {
    Log("SIP: the session listener could not be made");
    stack_.reset();
    return false;
  }
  sessions_.reset(sessions);
  sip_lsnr* requests = nullptr;
  if (sip_listen(&requests, stack, true, &SipNetwork::OnRequest, this) != 0) {
    Log("SIP: the request listener could not be made");
    sessions_.reset();
    stack_.reset();
    return false;
  }
  requests_.reset(requests);
  tmr_start(&pacer_, kPaceMs, &SipNetwork::OnPace, this);
  Log("SIP: listening on " + address);
  return true;
}

void SipNetwork::Close() {
  tmr_cancel(&pacer_);
  calls_.clear();  // each session's release sends BYE or CANCEL
  requests_.reset();
  sessions_.reset();
  if (stack_) sip_close(stack_.get(), true);
  stack_.reset();
  std::lock_guard lock(counters_mutex_);
  counters_.clear();
}

// Requests outside a dialog that are not INVITEs: OPTIONS (a far end's keep-alive or
// probe) is answered, anything else refused, so no sender waits for a retransmission
// time-out. The session listener has seen them first (it takes INVITE and in-dialog
// requests, and answers 481 for a dialog it does not know).
bool SipNetwork::OnRequest(const sip_msg* msg, void* arg) {
  auto* self = static_cast<SipNetwork*>(arg);
  if (pl_strcmp(&msg->met, "ACK") == 0) return true;  // an ACK is never answered
  if (pl_strcmp(&msg->met, "OPTIONS") == 0)
    sip_replyf(self->stack_.get(), msg, 200, "OK", "Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS\r\n"
               "Content-Length: 0\r\n\r\n");
  else
    sip_replyf(self->stack_.get(), msg, 405, "Method Not Allowed",
               "Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS\r\nContent-Length: 0\r\n\r\n");
  return true;
}

void SipNetwork::OnPace(void* arg) {
  auto* self = static_cast<SipNetwork*>(arg);
  tmr_start(&self->pacer_, kPaceMs, &SipNetwork::OnPace, self);
  self->PaceAll();
}

void SipNetwork::PaceAll() {
  auto now = std::chrono::steady_clock::now();
  for (auto& [id, call] : calls_) {
    if (!call->media || !call->media->Started()) continue;
    // The board's lock is taken to pull audio; the counters' lock only afterwards, so
    // a board thread that reads counters under its lock never waits in a cycle.
    call->media->Pace(now);
    IpMediaCounters counters = call->media->Counters();
    std::lock_guard lock(counters_mutex_);
    counters_[id] = counters;
  }
}

void SipNetwork::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

Call* SipNetwork::Find(std::uint32_t id) const {
  auto at = calls_.find(id);
  return at == calls_.end() ? nullptr : at->second.get();
}

std::uint32_t SipNetwork::NextId() {
  std::uint32_t id = ++last_id_;
  if (id == 0) id = ++last_id_;  // 0 means "no call"
  return id;
}

void SipNetwork::Queue(std::function<void()> work) {
  if (running_) loop_->Post(std::move(work));
}

std::uint32_t SipNetwork::MakeCall(const IpOutgoingCall& call) {
  if (!running_) return 0;
  auto target = ParseTransportAddress(call.transport_address, options_.call_port);
  if (!target) {
    Log("SIP: bad transport address '" + Bounded(call.transport_address, 128) + "'");
    return 0;
  }
  std::uint32_t id = NextId();
  Queue([this, id, call, target = *target] { Place(id, call, target); });
  return id;
}

void SipNetwork::Answer(std::uint32_t call_id, int coder) {
  Queue([this, call_id, coder] { DoAnswer(call_id, static_cast<Coder>(coder)); });
}

void SipNetwork::Reject(std::uint32_t call_id, int reason) {
  (void)reason;  // the board's reason has no SIP form: a rejection declines
  Queue([this, call_id] { DoReject(call_id, 603); });
}

void SipNetwork::HangUp(std::uint32_t call_id) {
  Queue([this, call_id] { DoHangUp(call_id); });
}

void SipNetwork::SendDigits(std::uint32_t call_id, const std::string& digits) {
  Queue([this, call_id, digits] {
    if (Call* call = Find(call_id); call != nullptr && call->media) call->media->QueueDigits(digits);
  });
}

void SipNetwork::SendCommand(std::uint32_t call_id, const std::string& text) {
  Queue([this, call_id, text] { DoSendCommand(call_id, text); });
}

IpMediaCounters SipNetwork::Counters(std::uint32_t call_id) const {
  std::lock_guard lock(counters_mutex_);
  auto at = counters_.find(call_id);
  return at == counters_.end() ? IpMediaCounters{} : at->second;
}

}  // namespace dlgsim::sip
