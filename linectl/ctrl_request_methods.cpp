// The requests between controls: to the hub, to another line (each also under its
// older "Quorvel" name) and to every line.
#include "linectl/ctrl_members.h"
#include "linectl/line_mail.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;

namespace {

// A method's frame around one request: first log line, opening check, the request,
// closing check (which raises what the request recorded).
template <class Work>
auto Framed(CQrvlxCtrl& c, const char* name, Work work) {
  MethodCall call(c, name);
  call.Begin();
  // result takes whatever type work returns: a request's reply, or the int 0 that the broadcast
  // lambda gives back.
  auto result = work();
  // EndMethod closes the frame instead of MethodCall::Done, so the request's value goes back
  // exactly as work produced it.
  c.EndMethod();
  return result;
}

}  // namespace

void CtrlMembers::AddRequests(CQrvlxCtrl& c) {
  Method(c, dispid::kHubRequest, "HubRequest", Optional(2), [&c](std::span<Variant> a) {
    return Variant(Framed(c, "HubRequest", [&] {
      // Both arguments are optional, and Str turns an omitted one into an empty string. The hub
      // requests always pass 0 where the line-to-line requests pass a line.
      return LineMail::Request(c, messaging::kHubRequest, 0, Str(a[0]), Str(a[1]));
    }));
  });
  Method(c, dispid::kHubAsyncRequest, "HubAsyncRequest", Optional(2), [&c](std::span<Variant> a) {
    return Variant(Framed(c, "HubAsyncRequest", [&] {
      return LineMail::AsyncRequest(c, messaging::kHubAsyncRequest, 0, Str(a[0]), Str(a[1]));
    }));
  });
  // The same three behaviours are registered twice, at DISPIDs 110 to 112 and at 131 to 133. The
  // two sets differ only in their DISPIDs and in the names passed to Framed.
  struct Named {
    platform::DISPID request, asyncRequest, broadcast;
    const char* requestName;
    const char* asyncName;
    const char* broadcastName;
  };
  for (const Named& n : {Named{dispid::kQRvlxRequest, dispid::kQRvlxAsyncRequest, dispid::kQRvlxBroadcast,
                              "QRvlxRequest", "QRvlxAsyncRequest", "QRvlxBroadcast"},
                        Named{dispid::kQuorvelRequest, dispid::kQuorvelAsyncRequest, dispid::kQuorvelBroadcast,
                              "QuorvelRequest", "QuorvelAsyncRequest", "QuorvelBroadcast"}}) {
    // name is captured by value as a pointer to a string literal, so it stays valid after the
    // initializer list of Named is gone.
    Method(c, n.request, n.requestName, Optional(3), [&c, name = n.requestName](std::span<Variant> a) {
      return Variant(Framed(c, name, [&] {
        // Argument 0 is the target line; an omitted or non-numeric value becomes 0 through Num,
        // then is narrowed to int.
        return LineMail::Request(c, messaging::kQrvlxRequest, static_cast<int>(Num(a[0], 0)), Str(a[1]), Str(a[2]));
      }));
    });
    Method(c, n.asyncRequest, n.asyncName, Optional(3), [&c, name = n.asyncName](std::span<Variant> a) {
      return Variant(Framed(c, name, [&] {
        return LineMail::AsyncRequest(c, messaging::kQrvlxAsyncRequest, static_cast<int>(Num(a[0], 0)), Str(a[1]),
                                      Str(a[2]));
      }));
    });
    Method(c, n.broadcast, n.broadcastName, Optional(2), [&c, name = n.broadcastName](std::span<Variant> a) {
      Framed(c, name, [&] {
        LineMail::Broadcast(c, Str(a[0]), Str(a[1]));
        return 0;
      });
      // A broadcast has no result to hand back, so the method returns an empty Variant. The
      // lambda's 0 only gives Framed a value to return.
      return Variant();
    });
  }
}

}  // namespace qrvlx
