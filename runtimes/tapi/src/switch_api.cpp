// The switch's call operations: hold and swap, park and unpark, blind and
// consultation transfer, forwarding, secure calls, pickup, redirect and conferences.
#include <tapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtimes/tapi/src/provider.h"

using namespace tapisim;

namespace {

// Returns LINEERR_INVALCALLHANDLE both for an unknown handle and for a call whose line has no open
// handle. `line` is set before the state test, so a caller still learns the call's line when the
// state is wrong. `states` is a mask: kTalking | LINECALLSTATE_ONHOLD accepts a call in either
// state.
std::int32_t CallInState(Provider& p, HCALL handle, std::uint32_t states, std::size_t& line) {
  Call* call = p.CallByHandle(handle);
  if (call == nullptr || p.lines[call->line].open_handle == 0) return LINEERR_INVALCALLHANDLE;
  line = call->line;
  return (call->state & states) != 0 ? 0 : LINEERR_INVALCALLSTATE;
}

std::int32_t OpenLine(Provider& p, HLINE handle, std::size_t& line) {
  LineDevice* l = p.LineByHandle(handle);
  if (l == nullptr) return LINEERR_INVALLINEHANDLE;
  // The line's index is its position in `p.lines`, found by pointer difference from the element
  // LineByHandle returned.
  line = static_cast<std::size_t>(l - p.lines.data());
  return 0;
}

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

constexpr std::uint32_t kTalking = LINECALLSTATE_CONNECTED;

// The switch's orbit for a call parked without a destination: the first free of 700-799.
std::string FreeOrbit(const Provider& p) {
  for (int orbit = 700; orbit < 800; ++orbit)
    if (!p.parked.contains(std::to_string(orbit))) return std::to_string(orbit);
  // An empty string means all hundred orbits are taken; linePark turns that into
  // LINEERR_INVALPARKID.
  return std::string();
}

}  // namespace

TAPISIM_API int32_t lineHold(HCALL hCall) {
  return Request(
      "lineHold", [&](Provider& p, std::size_t& line) { return CallInState(p, hCall, kTalking, line); },
      [&](Provider& p, std::size_t) {
        // The apply step dereferences the handle unchecked; the check step above is what found the
        // call.
        p.SetState(*p.CallByHandle(hCall), LINECALLSTATE_ONHOLD);
        return 0;
      });
}

TAPISIM_API int32_t lineUnhold(HCALL hCall) {
  return Request(
      "lineUnhold",
      [&](Provider& p, std::size_t& line) { return CallInState(p, hCall, LINECALLSTATE_ONHOLD, line); },
      [&](Provider& p, std::size_t) {
        p.SetState(*p.CallByHandle(hCall), LINECALLSTATE_CONNECTED);
        return 0;
      });
}

TAPISIM_API int32_t lineSwapHold(HCALL hActiveCall, HCALL hHeldCall) {
  return Request(
      "lineSwapHold",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        // The active call must be connected, and the held call may be in any of the three holding
        // states.
        if (std::int32_t error = CallInState(p, hActiveCall, kTalking, line); error != 0) return error;
        std::size_t held_line = 0;
        const std::uint32_t holding = LINECALLSTATE_ONHOLD | LINECALLSTATE_ONHOLDPENDTRANSFER | LINECALLSTATE_ONHOLDPENDCONF;
        // A bad held handle is reported as a bad consultation handle, while a wrong state passes
        // through unchanged.
        if (std::int32_t error = CallInState(p, hHeldCall, holding, held_line); error != 0)
          return error == LINEERR_INVALCALLHANDLE ? LINEERR_INVALCONSULTCALLHANDLE : error;
        // Both calls must be on the same line; a held call on another line counts as a bad
        // consultation handle.
        return held_line == line ? 0 : LINEERR_INVALCONSULTCALLHANDLE;
      },
      [&](Provider& p, std::size_t) {
        p.SetState(*p.CallByHandle(hActiveCall), LINECALLSTATE_ONHOLD);
        p.SetState(*p.CallByHandle(hHeldCall), LINECALLSTATE_CONNECTED);
        return 0;
      });
}

TAPISIM_API int32_t linePark(HCALL hCall, uint32_t dwParkMode, const char* lpszDirAddress,
                             VARSTRING* lpNonDirAddress) {
  return Request(
      "linePark",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        // A call may be parked from connected or from on hold.
        if (std::int32_t error = CallInState(p, hCall, kTalking | LINECALLSTATE_ONHOLD, line); error != 0) return error;
        // A directed park needs a non-empty orbit; the VARSTRING is only checked for a
        // non-directed park.
        if (dwParkMode == LINEPARKMODE_DIRECTED) return Empty(lpszDirAddress) ? LINEERR_INVALADDRESS : 0;
        if (dwParkMode != LINEPARKMODE_NONDIRECTED) return LINEERR_INVALPARKMODE;
        if (lpNonDirAddress == nullptr) return LINEERR_INVALPOINTER;
        return lpNonDirAddress->dwTotalSize < sizeof(VARSTRING) ? LINEERR_STRUCTURETOOSMALL : 0;
      },
      [&](Provider& p, std::size_t) -> std::int32_t {
        Call& call = *p.CallByHandle(hCall);
        std::string orbit = dwParkMode == LINEPARKMODE_DIRECTED ? std::string(lpszDirAddress) : FreeOrbit(p);
        // A directed orbit that is already occupied is refused rather than overwritten, and an
        // empty orbit from a full FreeOrbit is refused the same way.
        if (orbit.empty() || p.parked.contains(orbit)) return LINEERR_INVALPARKID;
        if (dwParkMode == LINEPARKMODE_NONDIRECTED) {
          VARSTRING& out = *lpNonDirAddress;
          const std::uint32_t total = out.dwTotalSize;
          // Clears the fixed part but keeps the caller's dwTotalSize, the only field the caller
          // sets.
          out = VARSTRING{};
          out.dwTotalSize = total;
          out.dwStringFormat = STRINGFORMAT_ASCII;
          const auto size = static_cast<std::uint32_t>(orbit.size() + 1);
          // The string goes right after the fixed part, with its NUL. For orbit "700", size is 4
          // and dwNeededSize is sizeof(VARSTRING) + 4.
          out.dwNeededSize = sizeof(VARSTRING) + size;
          out.dwUsedSize = sizeof(VARSTRING);
          // A buffer that is too small gets dwNeededSize filled and the call is not parked,
          // because this returns before the parked map and the state change.
          if (total < out.dwNeededSize) return LINEERR_STRUCTURETOOSMALL;
          std::memcpy(reinterpret_cast<char*>(&out) + sizeof(VARSTRING), orbit.c_str(), size);
          out.dwStringSize = size;
          out.dwStringOffset = sizeof(VARSTRING);
          out.dwUsedSize = out.dwNeededSize;
        }
        // The orbit keeps only the party; the parked call itself goes idle, and lineUnpark later
        // builds a new call from this entry.
        p.parked[orbit] = call.party;
        p.SetState(call, LINECALLSTATE_IDLE);
        return 0;
      });
}

TAPISIM_API int32_t lineUnpark(HLINE hLine, uint32_t, HCALL* lphCall, const char* lpszDestAddress) {
  return Request(
      "lineUnpark",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = OpenLine(p, hLine, line); error != 0) return error;
        if (lphCall == nullptr) return LINEERR_INVALPOINTER;
        return Empty(lpszDestAddress) ? LINEERR_INVALADDRESS : 0;
      },
      [&](Provider& p, std::size_t line) -> std::int32_t {
        auto it = p.parked.find(lpszDestAddress);
        // On a miss, *lphCall is set to 0 so the caller does not keep a stale handle.
        if (it == p.parked.end()) {
          *lphCall = 0;
          return LINEERR_INVALPARKID;
        }
        Call& call = p.NewCall(line, Role::kUnparked, it->second);
        call.reason = LINECALLREASON_UNPARK;
        // Erasing the orbit means a second unpark of the same orbit fails with
        // LINEERR_INVALPARKID.
        p.parked.erase(it);
        *lphCall = call.handle;
        p.SetState(call, LINECALLSTATE_CONNECTED);
        return 0;
      });
}

TAPISIM_API int32_t lineBlindTransfer(HCALL hCall, const char* lpszDestAddress, uint32_t) {
  return Request(
      "lineBlindTransfer",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        // A blind transfer is allowed from connected or from offering.
        if (std::int32_t error = CallInState(p, hCall, kTalking | LINECALLSTATE_OFFERING, line); error != 0) return error;
        return Empty(lpszDestAddress) ? LINEERR_INVALADDRESS : 0;
      },
      [&](Provider& p, std::size_t) {
        Call& call = *p.CallByHandle(hCall);
        // Each transfer is recorded as "party>destination".
        p.transfers.push_back(call.party + ">" + lpszDestAddress);
        // The switch holds the call while it rings the destination, then lets it go.
        p.SetState(call, LINECALLSTATE_ONHOLDPENDTRANSFER);
        // The handle is copied by value because the timed event runs later on the clock's thread;
        // it finds the call again by handle instead of keeping the reference.
        const HCALL handle = call.handle;
        // The delay is 100 ms of simulated time, so the real wait shrinks or grows with the
        // clock's scale.
        p.clock.After(100 * kMillisecond, [&p, handle] {
          // The call is idled only if it still exists and is still pending transfer; a call that
          // was dropped or moved on in the meantime is left alone.
          if (Call* c = p.CallByHandle(handle); c != nullptr && c->state == LINECALLSTATE_ONHOLDPENDTRANSFER)
            p.SetState(*c, LINECALLSTATE_IDLE);
        });
        return 0;
      });
}

TAPISIM_API int32_t lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall, const LINECALLPARAMS*) {
  return Request(
      "lineSetupTransfer",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = CallInState(p, hCall, kTalking, line); error != 0) return error;
        return lphConsultCall == nullptr ? LINEERR_INVALPOINTER : 0;
      },
      [&](Provider& p, std::size_t line) {
        // The original call waits in ONHOLDPENDTRANSFER; lineCompleteTransfer accepts only that
        // state.
        p.SetState(*p.CallByHandle(hCall), LINECALLSTATE_ONHOLDPENDTRANSFER);
        // The consultation call starts with an empty party and is placed on the same line as the
        // original.
        Call& consult = p.NewCall(line, Role::kConsult, "");
        *lphConsultCall = consult.handle;
        p.SetState(consult, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL);
        return 0;
      });
}

TAPISIM_API int32_t lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall, uint32_t dwTransferMode) {
  return Request(
      "lineCompleteTransfer",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        // Only a plain transfer is supported; the conference mode is refused before any handle is
        // checked.
        if (dwTransferMode != LINETRANSFERMODE_TRANSFER) return LINEERR_INVALTRANSFERMODE;
        if (std::int32_t error = CallInState(p, hCall, LINECALLSTATE_ONHOLDPENDTRANSFER, line); error != 0) return error;
        std::size_t consult_line = 0;
        // Any failure on the consultation call, whether its handle or its state, becomes
        // LINEERR_INVALCONSULTCALLHANDLE. It may be connected, ringing back or proceeding.
        if (CallInState(p, hConsultCall, kTalking | LINECALLSTATE_RINGBACK | LINECALLSTATE_PROCEEDING, consult_line) != 0)
          return LINEERR_INVALCONSULTCALLHANDLE;
        return 0;
      },
      [&](Provider& p, std::size_t) {
        Call& call = *p.CallByHandle(hCall);
        Call& consult = *p.CallByHandle(hConsultCall);
        p.transfers.push_back(call.party + ">" + consult.party);
        // No conference is created, so a supplied conference handle is set to 0.
        if (lphConfCall != nullptr) *lphConfCall = 0;
        p.SetState(call, LINECALLSTATE_IDLE);
        p.SetState(consult, LINECALLSTATE_IDLE);
        return 0;
      });
}

TAPISIM_API int32_t lineForward(HLINE hLine, uint32_t, uint32_t, const LINEFORWARDLIST* lpForwardList,
                                uint32_t dwNumRingsNoAnswer, HCALL* lphConsultCall, const LINECALLPARAMS*) {
  return Request(
      "lineForward",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = OpenLine(p, hLine, line); error != 0) return error;
        // A null list or a list with no entries is valid and means forwarding is cancelled.
        if (lpForwardList == nullptr || lpForwardList->dwNumEntries == 0) return 0;
        const LINEFORWARD& entry = lpForwardList->ForwardList[0];
        // The end is summed in 64 bits so a large offset cannot wrap. For example, offset
        // 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass the bound.
        const std::uint64_t end = static_cast<std::uint64_t>(entry.dwDestAddressOffset) + entry.dwDestAddressSize;
        if (entry.dwDestAddressSize == 0 || end > lpForwardList->dwTotalSize) return LINEERR_INVALPARAM;
        return 0;
      },
      [&](Provider& p, std::size_t line) {
        LineDevice& l = p.lines[line];
        // Forwarding never creates a consultation call, so the output is always 0.
        if (lphConsultCall != nullptr) *lphConsultCall = 0;
        if (lpForwardList == nullptr || lpForwardList->dwNumEntries == 0) {
          l.forward_to.clear();
          l.forward_rings = 0;
          return 0;
        }
        // Only the first entry is used; any further entries are ignored.
        const LINEFORWARD& entry = lpForwardList->ForwardList[0];
        const char* text = reinterpret_cast<const char*>(lpForwardList) + entry.dwDestAddressOffset;
        // The address is read up to its first NUL but never past dwDestAddressSize, so an entry
        // without a terminator still stays inside its bounds.
        l.forward_to.assign(text, strnlen(text, entry.dwDestAddressSize));
        l.forward_rings = dwNumRingsNoAnswer;
        return 0;
      });
}

TAPISIM_API int32_t lineSecureCall(HCALL hCall) {
  return Request(
      "lineSecureCall",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        Call* call = p.CallByHandle(hCall);
        if (call == nullptr || p.lines[call->line].open_handle == 0) return LINEERR_INVALCALLHANDLE;
        line = call->line;
        // Securing is allowed in any state except idle. This is CallInState with the state test
        // inverted.
        return call->state == LINECALLSTATE_IDLE ? LINEERR_INVALCALLSTATE : 0;
      },
      [&](Provider& p, std::size_t) {
        p.CallByHandle(hCall)->secure = true;
        return 0;
      });
}

TAPISIM_API int32_t linePickup(HLINE hLine, uint32_t, HCALL* lphCall, const char* lpszDestAddress,
                               const char* lpszGroupID) {
  return Request(
      "linePickup",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = OpenLine(p, hLine, line); error != 0) return error;
        if (lphCall == nullptr) return LINEERR_INVALPOINTER;
        // At least one filter is required; a pickup with neither a group nor an address is
        // LINEERR_INVALGROUPID.
        return Empty(lpszGroupID) && Empty(lpszDestAddress) ? LINEERR_INVALGROUPID : 0;
      },
      [&](Provider& p, std::size_t line) -> std::int32_t {
        const std::string group = lpszGroupID != nullptr ? lpszGroupID : "";
        const std::string address = lpszDestAddress != nullptr ? lpszDestAddress : "";
        // The first offer wins where each non-empty filter matches exactly. With group "" and
        // address "201", the first offer to 201 in any group is taken.
        auto it = std::find_if(p.offers.begin(), p.offers.end(), [&](const GroupOffer& offer) {
          return (group.empty() || offer.group == group) && (address.empty() || offer.address == address);
        });
        if (it == p.offers.end()) {
          *lphCall = 0;
          return LINEERR_INVALGROUPID;
        }
        // The picked-up call's party is the offer's caller, and the offer is removed so it cannot
        // be picked up twice.
        Call& call = p.NewCall(line, Role::kPickedUp, it->ani);
        call.ani = it->ani;
        call.dnis = it->address;
        call.reason = LINECALLREASON_PICKUP;
        p.offers.erase(it);
        *lphCall = call.handle;
        p.SetState(call, LINECALLSTATE_CONNECTED);
        return 0;
      });
}

TAPISIM_API int32_t lineRedirect(HCALL hCall, const char* lpszDestAddress, uint32_t) {
  return Request(
      "lineRedirect",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        // Only a call that has not been answered yet, offering or accepted, can be redirected.
        if (std::int32_t error = CallInState(p, hCall, LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED, line); error != 0)
          return error;
        return Empty(lpszDestAddress) ? LINEERR_INVALADDRESS : 0;
      },
      [&](Provider& p, std::size_t) {
        Call& call = *p.CallByHandle(hCall);
        p.redirects.push_back(call.party + ">" + lpszDestAddress);
        p.SetState(call, LINECALLSTATE_IDLE);
        return 0;
      });
}

TAPISIM_API int32_t lineSetupConference(HCALL hCall, HLINE, HCALL* lphConfCall, HCALL* lphConsultCall,
                                        uint32_t dwNumParties, const LINECALLPARAMS*) {
  return Request(
      "lineSetupConference",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = CallInState(p, hCall, kTalking, line); error != 0) return error;
        if (lphConfCall == nullptr || lphConsultCall == nullptr) return LINEERR_INVALPOINTER;
        // A conference needs room for at least two parties.
        return dwNumParties < 2 ? LINEERR_INVALPARAM : 0;
      },
      [&](Provider& p, std::size_t line) {
        Call& conference = p.NewCall(line, Role::kConference, "");
        conference.max_parties = dwNumParties;
        const HCALL conf = conference.handle;
        // The code never uses a call reference taken before a NewCall after that NewCall. It reads
        // the original after creating the conference, and refetches every call by handle for the
        // state changes.
        Call& first = *p.CallByHandle(hCall);
        // The original call and the consultation call both point at the conference call through
        // its handle.
        first.conference = conf;
        Call& consult = p.NewCall(line, Role::kConsult, "");
        consult.conference = conf;
        *lphConfCall = conf;
        *lphConsultCall = consult.handle;
        // The original becomes conferenced, the conference waits in ONHOLDPENDCONF for
        // lineAddToConference, and the consultation call gets dial tone.
        p.SetState(*p.CallByHandle(hCall), LINECALLSTATE_CONFERENCED);
        p.SetState(*p.CallByHandle(conf), LINECALLSTATE_ONHOLDPENDCONF);
        p.SetState(*p.CallByHandle(*lphConsultCall), LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL);
        return 0;
      });
}

TAPISIM_API int32_t linePrepareAddToConference(HCALL hConfCall, HCALL* lphConsultCall, const LINECALLPARAMS*) {
  return Request(
      "linePrepareAddToConference",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        if (std::int32_t error = CallInState(p, hConfCall, kTalking, line); error != 0)
          return error == LINEERR_INVALCALLHANDLE ? LINEERR_INVALCONFCALLHANDLE : error;
        const Call& conference = *p.CallByHandle(hConfCall);
        // A connected call that is not a conference call is refused.
        if (conference.role != Role::kConference) return LINEERR_INVALCONFCALLHANDLE;
        if (lphConsultCall == nullptr) return LINEERR_INVALPOINTER;
        // The conference is full when its members reach max_parties. With max_parties 3 and 3
        // members, no further consultation call may be prepared.
        return ConferenceMembers(p, hConfCall) >= conference.max_parties ? LINEERR_CONFERENCEFULL : 0;
      },
      [&](Provider& p, std::size_t line) {
        Call& consult = p.NewCall(line, Role::kConsult, "");
        consult.conference = hConfCall;
        *lphConsultCall = consult.handle;
        // The conference goes back to ONHOLDPENDCONF, which is the state lineAddToConference
        // requires.
        p.SetState(*p.CallByHandle(hConfCall), LINECALLSTATE_ONHOLDPENDCONF);
        p.SetState(*p.CallByHandle(*lphConsultCall), LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL);
        return 0;
      });
}

TAPISIM_API int32_t lineAddToConference(HCALL hConfCall, HCALL hConsultCall) {
  return Request(
      "lineAddToConference",
      [&](Provider& p, std::size_t& line) -> std::int32_t {
        // Every failure on either call, whether handle or state, is reported as the matching
        // handle error.
        if (CallInState(p, hConfCall, LINECALLSTATE_ONHOLDPENDCONF, line) != 0) return LINEERR_INVALCONFCALLHANDLE;
        std::size_t consult_line = 0;
        if (CallInState(p, hConsultCall, kTalking, consult_line) != 0) return LINEERR_INVALCONSULTCALLHANDLE;
        const Call& conference = *p.CallByHandle(hConfCall);
        return ConferenceMembers(p, hConfCall) >= conference.max_parties ? LINEERR_CONFERENCEFULL : 0;
      },
      [&](Provider& p, std::size_t) {
        Call& consult = *p.CallByHandle(hConsultCall);
        consult.conference = hConfCall;
        // The consultation call joins as conferenced, and the conference is connected again.
        p.SetState(consult, LINECALLSTATE_CONFERENCED);
        p.SetState(*p.CallByHandle(hConfCall), LINECALLSTATE_CONNECTED);
        return 0;
      });
}
