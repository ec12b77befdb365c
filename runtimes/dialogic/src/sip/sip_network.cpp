// The network side's public face: every request goes to the libre thread; the stack's
// start and stop.
#include "runtimes/dialogic/src/sip/sip_network.h"

#include <cstring>

#include "runtimes/dialogic/src/sip/sip_stack.h"

namespace dlgsim::sip {

namespace {
// Hash-table sizes of the stack's transactions and connections.
constexpr std::uint32_t kClientTransactions = 32;
constexpr std::uint32_t kServerTransactions = 32;
constexpr std::uint32_t kConnections = 32;
constexpr int kSessionTable = 32;
// How often the media pacer looks at the clock: a frame is sent at most this late.
constexpr std::uint64_t kPaceMs = 5;
}  // namespace

std::unique_ptr<SipNetwork> SipNetwork::Start(const NetworkConfig& config, BoardEvents& board) {
  auto impl = std::make_unique<Impl>(config, board);
  if (!impl->Loop().Running()) {
    if (config.log) config.log("SIP: the libre thread did not start");
    return nullptr;
  }
  bool opened = false;
  impl->Loop().Call([&] { opened = impl->Open(); });
  if (!opened) return nullptr;
  return std::unique_ptr<SipNetwork>(new SipNetwork(std::move(impl)));
}

SipNetwork::SipNetwork(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SipNetwork::~SipNetwork() = default;

SipNetwork::Impl::~Impl() {
  // Closing runs after every request queued before it.
  loop_.Call([this] { Close(); });
}

bool SipNetwork::Impl::Open() {
  if (sa_decode(&local_, config_.sip_address.data(), config_.sip_address.size()) != 0) {
    Log("SIP: bad address '" + config_.sip_address + "'");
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
    Log("SIP: cannot listen on " + config_.sip_address + ": " + std::strerror(err));
    stack_.reset();
    return false;
  }
  sipsess_sock* sessions = nullptr;
  if (sipsess_listen(&sessions, stack, kSessionTable, &Impl::OnInvite, this) != 0) {
    Log("SIP: the session listener could not be made");
    stack_.reset();
    return false;
  }
  sessions_.reset(sessions);
  tmr_start(&pacer_, kPaceMs, &Impl::OnPace, this);
  Log("SIP: listening on " + config_.sip_address);
  return true;
}

void SipNetwork::Impl::Close() {
  tmr_cancel(&pacer_);
  for (auto& call : calls_) call.reset();  // sends BYE or CANCEL
  sessions_.reset();
  if (stack_) sip_close(stack_.get(), true);
  stack_.reset();
}

void SipNetwork::Impl::OnPace(void* arg) {
  auto* self = static_cast<Impl*>(arg);
  tmr_start(&self->pacer_, kPaceMs, &Impl::OnPace, self);
  self->PaceAll();
}

void SipNetwork::Impl::PaceAll() {
  auto now = std::chrono::steady_clock::now();
  for (auto& call : calls_)
    if (call && call->media) call->media->Pace(now);
}

void SipNetwork::Impl::Log(const std::string& line) const {
  if (config_.log) config_.log(line);
}

Call* SipNetwork::Impl::CallOf(int channel) const {
  if (!ValidChannel(channel)) return nullptr;
  return calls_[static_cast<std::size_t>(channel)].get();
}

SipNetwork::MediaCounters SipNetwork::Impl::Counters(int channel) const {
  Call* call = CallOf(channel);
  if (call == nullptr || !call->media) return {};
  return call->media->Counters();
}

// Requests from the board's threads: checked for a channel here, carried out later.
namespace {
template <typename Work>
bool Queue(SipNetwork::Impl& impl, int channel, Work work) {
  if (!impl.ValidChannel(channel)) return false;
  return impl.Loop().Post(std::move(work));
}
}  // namespace

bool SipNetwork::MakeCall(int channel, const OutgoingCall& call) {
  bool accepted = false;
  if (!impl_->ValidChannel(channel)) return false;
  impl_->Loop().Call([&] { accepted = impl_->MakeCall(channel, call); });
  return accepted;
}

bool SipNetwork::Answer(int channel, Coder coder) {
  return Queue(*impl_, channel, [impl = impl_.get(), channel, coder] { impl->Answer(channel, coder); });
}

bool SipNetwork::Reject(int channel, int sip_status) {
  return Queue(*impl_, channel, [impl = impl_.get(), channel, sip_status] { impl->Reject(channel, sip_status); });
}

bool SipNetwork::HangUp(int channel) {
  return Queue(*impl_, channel, [impl = impl_.get(), channel] { impl->HangUp(channel); });
}

bool SipNetwork::SendDigits(int channel, const std::string& digits) {
  return Queue(*impl_, channel, [impl = impl_.get(), channel, digits] { impl->SendDigits(channel, digits); });
}

bool SipNetwork::SendCommand(int channel, const std::string& text) {
  return Queue(*impl_, channel, [impl = impl_.get(), channel, text] { impl->SendCommand(channel, text); });
}

SipNetwork::MediaCounters SipNetwork::Counters(int channel) const {
  MediaCounters counters;
  impl_->Loop().Call([&] { counters = impl_->Counters(channel); });
  return counters;
}

}  // namespace dlgsim::sip
