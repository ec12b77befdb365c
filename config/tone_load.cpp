// Loading the tone list onto a voice channel through the runtime binding.
#include "config/tone_load.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/binding/dialapi.h"
#include "common/log.h"
#include "common/readprof.h"

namespace config {
namespace {

constexpr unsigned short kCpaIntFlag = 8;  // ca_intflg of every line's call analysis

// Milliseconds to the runtime's 10 ms units.
int Units(int ms) { return ms / 10; }

// Half of a continuous tone's minimum duration, rounded up, is what the runtime
// expects as its on time; its deviation is the negative of it.
int HalfUp(int units) { return (units + (units & 1)) / 2; }

// One Loader serves a single LoadTones call. It keeps the channel and line for messages and counts
// failures, which Load returns.
class Loader {
 public:
  Loader(int channel, int line, const ToneErrorReporter& report)
      : channel_(channel), line_(line), report_(report) {}

  // Each call counts one failure even when no reporter is set; an empty reporter is simply
  // skipped.
  [[gnu::format(printf, 3, 4)]] void Fail(int code, const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    ++failures_;
    if (report_) report_(code, buf);
  }

  // "Error %ld '%s'%s": the channel's last error, its text, and for a system error
  // the system's own text.
  void FailDevice(int code, const char* call) {
    // Read right after the failing call, before any other runtime call on the channel can replace
    // the error.
    const long err = ATDV_LASTERR(channel_);
    const char* msg = ATDV_ERRMSGP(channel_);
    std::string system;
    // Only for a system error, the system's own text is appended after a space.
    if (err == EDX_SYSTEM) {
      system = " ";
      system += SystemErrorText(-1);
    }
    Fail(code, "[Line %d] %s failed. Error %ld '%s'%s", line_, call, err, msg ? msg : "",
         system.c_str());
  }

  void CallProgressTone(const Tone& t) {
    const char* name = CpaToneName(t.Id);
    if (std::strcmp(name, "?CPA Id?") == 0) {
      Fail(30049, "Internal error 1 -- InitPCPATone id=%d", t.Id);
      return;
    }
    if (g_Control.LogStartup) LogPrintf("Define %s\n", name);
    // A failed frequency change is reported, but the durations and repeat count are still
    // attempted.
    int rc = dx_chgfreq(t.Id, t.F1, t.F1Tol, t.F2, t.F2Tol);
    if (rc == -1) {
      Fail(30049, "[Line %d] Error in setting the frequency for Tone '%s' (id=%d). Error = %d",
           line_, name, t.Id, rc);
    }
    int on = Units(t.On), on_tol = Units(t.OnTol), off = Units(t.Off), off_tol = Units(t.OffTol);
    // When no times are given, only the frequencies change and the built-in cadence is left as it
    // is.
    if (on == 0 && on_tol == 0 && off == 0 && off_tol == 0) return;
    if (t.Repeat == 0) {
      // A continuous tone with a minimum duration.
      on = (on + 1) / 2;
      // For example, On 250 ms gives 25 units, halved up to 13, with a deviation of -13; the off
      // time and its deviation are cleared.
      on_tol = -on;
      off = off_tol = 0;
    }
    rc = dx_chgdur(t.Id, on, on_tol, off, off_tol);
    if (rc == -1) {
      Fail(30049, "[Line %d] Tone '%s' (id=%d) does not support Cadence. Error = %d", line_,
           name, t.Id, rc);
    }
    // The repeat count is sent even when it is 0, as it is for a continuous tone.
    rc = dx_chgrepcnt(t.Id, t.Repeat);
    if (rc == -1) {
      Fail(30049, "[Line %d] Tone '%s' (id=%d) does not support Cadence count. Error = %d",
           line_, name, t.Id, rc);
    }
  }

  // False when the tone's type is unknown: loading stops.
  bool Template(const Tone& t) {
    // Converted once to 10 ms units. An on time of 0 (under 10 ms) selects the plain template
    // without a duration.
    const unsigned id = static_cast<unsigned>(t.Id);
    const int on = Units(t.On), on_tol = Units(t.OnTol), off = Units(t.Off),
              off_tol = Units(t.OffTol);
    switch (t.Type) {
      case TONE_SINGLE_CONTINUOUS:
      case TONE_SINGLE_CADENCE:
        // A single continuous tone with no minimum duration is built with TN_LEADING and no times.
        if (t.Type == TONE_SINGLE_CONTINUOUS && on == 0) {
          const int rc = dx_bldst(id, static_cast<unsigned>(t.F1), static_cast<unsigned>(t.F1Tol),
                                  TN_LEADING);
          if (rc == -1) {
            Fail(30051, "[Line %d] dx_bldst(%d, %d, %d, TN_LEADING)=%d", line_, t.Id, t.F1,
                 t.F1Tol, rc);
          }
        } else {
          const bool continuous = t.Type == TONE_SINGLE_CONTINUOUS;
          // A continuous tone with a minimum duration is built as a cadence template with halved
          // on time, negative deviation, no off time and repeat 0. For example, On 1000 ms gives
          // 100 units, which becomes 50 with deviation -50, passed through an unsigned cast.
          const int c_on = continuous ? HalfUp(on) : on;
          const int c_on_tol = continuous ? -c_on : on_tol;
          const int c_off = continuous ? 0 : off;
          const int c_off_tol = continuous ? 0 : off_tol;
          const int rc = dx_bldstcad(id, static_cast<unsigned>(t.F1), static_cast<unsigned>(t.F1Tol),
                                     static_cast<unsigned>(c_on), static_cast<unsigned>(c_on_tol),
                                     static_cast<unsigned>(c_off),
                                     static_cast<unsigned>(c_off_tol),
                                     static_cast<unsigned>(continuous ? 0 : t.Repeat));
          if (rc == -1) {
            Fail(30052, "[Line %d] dx_bldstcad(%d, %d, %d, %d, %d, %d, %d, %d)=%d", line_, t.Id,
                 t.F1, t.F1Tol, c_on, c_on_tol, c_off, c_off_tol, continuous ? 0 : t.Repeat, rc);
          }
        }
        break;
      case TONE_DUAL_CONTINUOUS:
      case TONE_DUAL_CADENCE:
        // Same choice as for single tones, with both frequencies passed.
        if (t.Type == TONE_DUAL_CONTINUOUS && on == 0) {
          const int rc = dx_blddt(id, static_cast<unsigned>(t.F1), static_cast<unsigned>(t.F1Tol),
                                  static_cast<unsigned>(t.F2), static_cast<unsigned>(t.F2Tol),
                                  TN_LEADING);
          if (rc == -1) {
            Fail(30053, "[Line %d] dx_blddt(%d, %d, %d, %d, %d, TN_LEADING)=%d", line_, t.Id,
                 t.F1, t.F1Tol, t.F2, t.F2Tol, rc);
          }
        } else {
          const bool continuous = t.Type == TONE_DUAL_CONTINUOUS;
          const int c_on = continuous ? HalfUp(on) : on;
          const int c_on_tol = continuous ? -c_on : on_tol;
          const int c_off = continuous ? 0 : off;
          const int c_off_tol = continuous ? 0 : off_tol;
          const int repeat = continuous ? 0 : t.Repeat;
          const int rc = dx_blddtcad(id, static_cast<unsigned>(t.F1), static_cast<unsigned>(t.F1Tol),
                                     static_cast<unsigned>(t.F2), static_cast<unsigned>(t.F2Tol),
                                     static_cast<unsigned>(c_on), static_cast<unsigned>(c_on_tol),
                                     static_cast<unsigned>(c_off),
                                     static_cast<unsigned>(c_off_tol),
                                     static_cast<unsigned>(repeat));
          if (rc == -1) {
            Fail(30054, "[Line %d] dx_blddtcad(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d)=%d", line_,
                 t.Id, t.F1, t.F1Tol, t.F2, t.F2Tol, c_on, c_on_tol, c_off, c_off_tol, repeat, rc);
          }
        }
        break;
      default:
        // An unknown type is reported and ends loading, so later tones are not loaded and call
        // analysis is not initialised.
        Fail(30049, "Internal error -- Tone->Type=%d", t.Type);
        return false;
    }
    // The template is added even when building it failed: the runtime then refuses
    // the add and the failure is reported for this tone.
    if (dx_addtone(channel_, t.Digit, t.Digit != 0 ? DG_USER1 : 0) == -1) {
      char call[64];
      std::snprintf(call, sizeof call, "dx_addtone(%d)", channel_);
      FailDevice(30055, call);
    }
    // Enables tone-on events for the template just added, using the same id.
    if (dx_enbtone(channel_, id, DM_TONEON) == -1) {
      char call[64];
      std::snprintf(call, sizeof call, "dx_enbtone(%d, %d, DM_TONEON)", channel_, t.Id);
      FailDevice(30055, call);
    }
    return true;
  }

  int Load(const ToneList& list, DX_CAP* cpa) {
    // The capability block is cleared and its flag set first, so this happens even when deleting
    // the tones fails.
    if (cpa) {
      *cpa = DX_CAP{};
      cpa->ca_intflg = kCpaIntFlag;
    }
    // If the old tones cannot be deleted, loading stops before any tone is tried and call analysis
    // is not initialised.
    if (dx_deltones(channel_) == -1) {
      char call[64];
      std::snprintf(call, sizeof call, "dl_deltones(%d)", channel_);
      FailDevice(30050, call);
      return failures_;
    }
    // Tones are loaded from the head of the list, newest entry first.
    for (const Tone& t : list.Tones()) {
      // Ids 250 to 259 change the runtime's built-in definitions; every other id becomes a
      // template on the channel.
      if (t.Id >= TID_CALLPROGRESS_FIRST && t.Id <= TID_CALLPROGRESS_LAST) {
        CallProgressTone(t);
      } else if (!Template(t)) {
        return failures_;
      }
    }
    // Runs once after all tones, whatever failures came before; its result is not counted.
    dx_initcallp(channel_);
    return failures_;
  }

 private:
  int channel_;
  int line_;
  const ToneErrorReporter& report_;
  int failures_ = 0;
};

}  // namespace

// The temporary Loader lives only for this call, so its reference to the reporter stays valid
// throughout.
int LoadTones(const ToneList& list, int channel, int line, DX_CAP* cpa,
              const ToneErrorReporter& report) {
  return Loader(channel, line, report).Load(list, cpa);
}

}  // namespace config
