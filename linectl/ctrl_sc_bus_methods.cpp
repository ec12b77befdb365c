// The SC bus methods: transmit slots and listening of trunks and voice channels, and
// the pooled voice channel a line borrows. Their arguments are checked before the
// routing primitives or the line's back end are reached; each returns the
// primitive's or operation's result, -1 on error.
#include <cstdio>
#include <optional>
#include <string>

#include "channels/dxapi.h"
#include "channels/line_owner.h"
#include "channels/sc_bus.h"
#include "common/log.h"
#include "common/readprof.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;

namespace {

constexpr unsigned kErrScBus = 20126;
constexpr unsigned kErrAssignVox = 20132;
constexpr int kVoiceChannelsInfo = 10;  // GetPhonelineInfo: the number of voice channels

enum class Target { kTrunk, kVox };
enum class Primitive { kTransmitSlot, kListen, kUnlisten };

struct ScMethod {
  platform::DISPID id;
  const char* name;
  Target target;
  Primitive primitive;
};
constexpr ScMethod kScMethods[] = {
    {dispid::kSC_GetTransmitTrunk, "SC_GetTransmitTrunk", Target::kTrunk, Primitive::kTransmitSlot},
    {dispid::kSC_GetTransmitVox, "SC_GetTransmitVox", Target::kVox, Primitive::kTransmitSlot},
    {dispid::kSC_ListenTrunk, "SC_ListenTrunk", Target::kTrunk, Primitive::kListen},
    {dispid::kSC_ListenVox, "SC_ListenVox", Target::kVox, Primitive::kListen},
    {dispid::kSC_UnlistenTrunk, "SC_UnlistenTrunk", Target::kTrunk, Primitive::kUnlisten},
    {dispid::kSC_UnlistenVox, "SC_UnlistenVox", Target::kVox, Primitive::kUnlisten},
};

// "(Slot=3, Trunk=2)", "(Vox=4)": the arguments as the method's messages quote them.
std::string Quoted(const ScMethod& m, long slot, long device) {
  char text[96];
  const char* kind = m.target == Target::kTrunk ? "Trunk" : "Vox";
  if (m.primitive == Primitive::kListen)
    std::snprintf(text, sizeof text, "(Slot=%ld, %s=%ld)", slot, kind, device);
  else
    std::snprintf(text, sizeof text, "(%s=%ld)", kind, device);
  return text;
}

// The primitive's result; nullopt when the back end has not provided it.
std::optional<long> RunPrimitive(LineOwner* control, const ScMethod& m, long slot, long device) {
  const ScBusPrimitives& p = TheScBusPrimitives();
  const int line = static_cast<int>(device);
  const bool trunk = m.target == Target::kTrunk;
  switch (m.primitive) {
    case Primitive::kTransmitSlot: {
      auto fn = trunk ? p.TrunkTransmitSlot : p.VoxTransmitSlot;
      if (fn == nullptr) return std::nullopt;
      return fn(control, line);
    }
    case Primitive::kListen:
    case Primitive::kUnlisten: {
      auto fn = trunk ? p.TrunkListen : p.VoxListen;
      if (fn == nullptr) return std::nullopt;
      return fn(control, line, slot, m.primitive == Primitive::kListen);
    }
  }
  return std::nullopt;
}

long RunScMethod(CQrvlxCtrl& c, const ScMethod& m, long slot, long device) {
  MethodCall call(c, m.name);
  call.Begin();
  const std::string args = Quoted(m, slot, device);
  long result = -1;
  if (m.target == Target::kTrunk && device == 0) {
    ReportError(&c, kErrScBus, "Zero is not a valid trunk for %s %s.", m.name, args.c_str());
  } else if (const auto r = RunPrimitive(&c, m, slot, device); !r) {
    NotSupportedError(&c, c.Line());
  } else if (*r == -1) {
    ReportError(&c, kErrScBus, "%s %s has reported an error.", m.name, args.c_str());
  } else {
    result = *r;
  }
  if (call.Logging()) LogPrintf("@M Method:%s() Returns %ld\n", m.name, result);
  c.EndMethod();
  return result;
}

}  // namespace

// A pool operation's 16-bit result as the method returns it: -1 travels as 0xFFFF,
// and a refusal the operation reported is an error too.
long CtrlMembers::PoolResult(const CQrvlxCtrl& c, Status status) {
  if (status == 0xFFFF || c.errorPending_) return -1;
  return status;
}

void CtrlMembers::AddScBus(CQrvlxCtrl& c) {
  for (const ScMethod& m : kScMethods) {
    const Params params = Optional(m.primitive == Primitive::kListen ? 2 : 1);
    Method(c, m.id, m.name, params, [&c, m](std::span<Variant> a) {
      // A trunk or voice channel left out is the control's own line.
      const bool listen = m.primitive == Primitive::kListen;
      const long slot = listen ? Num(a[0], 0) : 0;
      const long device = Num(a[listen ? 1 : 0], c.Line());
      return Long(RunScMethod(c, m, slot, device));
    });
  }
  Method(c, dispid::kSC_AssignVox, "SC_AssignVox", Optional(1), [&c](std::span<Variant> a) {
    const long vox = Num(a[0], 0);
    MethodCall call(c, "SC_AssignVox");
    call.Begin();
    const long channels = PhonelineInfo(kVoiceChannelsInfo, c.phoneLine_);
    long result = -1;
    if (g_Control.AutoRoute != 0) {
      ReportError(&c, kErrAssignVox,
                  "Using SC Bus functions is not supported when \"AutoRoute\" is set to \"Yes\" in the \"qrvlx.ini\" "
                  "file. A VOX is already assigned with \"AutoRoute\" enabled, so \"SC_AssignVox\" may not be "
                  "necessary.");
    } else if (vox > channels) {
      ReportError(&c, kErrAssignVox, "Attempt to Assign VOX %ld when only %ld channels exist.", vox, channels);
    } else if (vox <= 0) {
      ReportError(&c, kErrAssignVox, "Attempt to Assign a VOX %ld <= 0\n", vox);
    } else {
      result = PoolResult(c, c.Api().SC_AssignVox(&c, c.Line(), vox));
    }
    if (call.Logging()) LogPrintf("@M Method:SC_AssignVox() Returns %ld\n", result);
    c.EndMethod();
    return Long(result);
  });
  Method(c, dispid::kSC_UnassignVox, "SC_UnassignVox", {}, [&c](std::span<Variant>) {
    MethodCall call(c, "SC_UnassignVox");
    call.Begin();
    long result = -1;
    if (g_Control.AutoRoute != 0) {
      ReportError(&c, kErrAssignVox,
                  "Using SC Bus functions is not supported when \"AutoRoute\" is set to \"Yes\" in the \"qrvlx.ini\" "
                  "file.");
    } else {
      result = PoolResult(c, c.Api().SC_UnassignVox(&c, c.Line()));
    }
    if (call.Logging()) LogPrintf("@M Method:SC_UnassignVox() Returns %ld\n", result);
    c.EndMethod();
    return Long(result);
  });
}

}  // namespace qrvlx
