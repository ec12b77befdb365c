// Structure dumps of the traced calls (trace bit 0x04): one "@S" line per field, with
// symbolic values by name, written while the log's line prefix is off.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/binding/binding_internal.h"

namespace dialapi {
namespace {

// Turns a pointer into the unsigned long that the dumps print with %lx.
unsigned long P(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

// Writes the lines of one dump with the prefix off.
class Dump {
 public:
  // Turns the log's line prefix off and keeps the previous setting; the destructor restores it, so
  // every early return from a dump function restores it too. If the first byte is not readable,
  // one BadPtr line is written and ok() turns false, and the dump functions then read no fields.
  explicit Dump(const char* name, const void* p) : prefix_(SetPrefix(false)) {
    if (!Readable(p, 1)) {
      Printf("@S %s = 0x%lx : BadPtr", name, P(p));
      ok_ = false;
    }
  }
  ~Dump() { SetPrefix(prefix_); }
  Dump(const Dump&) = delete;
  Dump& operator=(const Dump&) = delete;
  bool ok() const { return ok_; }

  // vsnprintf is given 255 bytes, so it writes at most 254 characters, but n is the untruncated
  // length. Clamping to 254 leaves room for the newline at index 254 and the terminator at 255.
  // Example: a 300-character line is cut to 254 characters plus '\n'. A negative n drops the line.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 2);
    line[len] = '\n';
    line[len + 1] = '\0';
    ToMain(line);
  }

 private:
  bool prefix_;
  bool ok_ = true;
};

// Each bit mask fully present in v is named and then cleared, so bits are not named twice, and
// earlier entries in the list claim shared bits first. Zero masks are skipped. Leftover bits, or a
// value with no names, are appended in hex. Example: names {1:"A",4:"B"} give "A|B" for 5,
// "A|B|0x2" for 7, and "0x0" for 0.
std::string Flags(unsigned v, std::initializer_list<std::pair<unsigned, const char*>> names) {
  std::string s;
  for (auto& [bit, name] : names) {
    if ((v & bit) == bit && bit != 0) {
      if (!s.empty()) s += '|';
      s += name;
      v &= ~bit;
    }
  }
  if (v != 0 || s.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    if (!s.empty()) s += '|';
    s += buf;
  }
  return s;
}

// Any termination number not listed prints as "?".
const char* TermName(unsigned t) {
  switch (t) {
    case DX_MAXDTMF: return "DX_MAXDTMF";
    case DX_MAXSIL: return "DX_MAXSIL";
    case DX_MAXNOSIL: return "DX_MAXNOSIL";
    case DX_LCOFF: return "DX_LCOFF";
    case DX_IDDTIME: return "DX_IDDTIME";
    case DX_MAXTIME: return "DX_MAXTIME";
    case DX_DIGMASK: return "DX_DIGMASK";
    case DX_PMOFF: return "DX_PMOFF";
    case DX_PMON: return "DX_PMON";
    case DX_DIGTYPE: return "DX_DIGTYPE";
    case DX_TONE: return "DX_TONE";
    default: return "?";
  }
}

}  // namespace

// Walks at most 64 entries, which bounds a chain that loops back on itself. Each entry is checked
// readable in full before its fields are read. The walk ends at IO_EOT or a null pointer. IO_LINK
// follows io_nextp; without it, the next array element is read.
void DumpIott(const DX_IOTT* p) {
  Dump d("DX_IOTT", p);
  for (int i = 0; d.ok() && p != nullptr && i < 64; ++i) {
    if (!Readable(p, sizeof *p)) {
      d.Printf("@S DX_IOTT = 0x%lx : BadPtr", P(p));
      return;
    }
    d.Printf("@S DX_IOTT[%d] = 0x%lx", i, P(p));
    d.Printf("@S   io_type    = %s", Flags(p->io_type, {{IO_CONT, "IO_CONT"}, {IO_LINK, "IO_LINK"}, {IO_EOT, "IO_EOT"},
                                                        {IO_MEM, "IO_MEM"}, {IO_UIO, "IO_UIO"}}).c_str());
    d.Printf("@S   io_fhandle = %d", p->io_fhandle);
    d.Printf("@S   io_bufp    = 0x%lx", P(p->io_bufp));
    d.Printf("@S   io_offset  = %lu", p->io_offset);
    d.Printf("@S   io_length  = %ld", p->io_length);
    d.Printf("@S   io_nextp   = 0x%lx", P(p->io_nextp));
    d.Printf("@S   io_prevp   = 0x%lx", P(p->io_prevp));
    if (p->io_type & IO_EOT) return;
    p = (p->io_type & IO_LINK) ? p->io_nextp : p + 1;
  }
}

// This follows the same walk as DumpIott, with tp_type and tp_nextp and one line per entry.
void DumpTpt(const DV_TPT* p) {
  Dump d("DV_TPT", p);
  for (int i = 0; d.ok() && p != nullptr && i < 64; ++i) {
    if (!Readable(p, sizeof *p)) {
      d.Printf("@S DV_TPT = 0x%lx : BadPtr", P(p));
      return;
    }
    d.Printf("@S DV_TPT[%d] %s %s length=%u flags=%s data=%u", i,
             Flags(p->tp_type, {{IO_CONT, "IO_CONT"}, {IO_LINK, "IO_LINK"}, {IO_EOT, "IO_EOT"}}).c_str(),
             TermName(p->tp_termno), p->tp_length,
             Flags(p->tp_flags, {{TF_LEVEL, "TF_LEVEL"}, {TF_CLREND, "TF_CLREND"}, {TF_CLRBEG, "TF_CLRBEG"},
                                 {TF_USE, "TF_USE"}, {TF_SETINIT, "TF_SETINIT"}, {TF_10MS, "TF_10MS"},
                                 {TF_FIRST, "TF_FIRST"}}).c_str(),
             p->tp_data);
    if (p->tp_type & IO_EOT) return;
    p = (p->tp_type & IO_LINK) ? p->tp_nextp : p + 1;
  }
}

// Formats and data formats not listed print "?"; the sample rate is printed by name and also as a
// number.
void DumpXpb(const DX_XPB* p) {
  Dump d("DX_XPB", p);
  if (!d.ok() || p == nullptr) return;
  d.Printf("@S DX_XPB = 0x%lx", P(p));
  d.Printf("@S   wFileFormat    = %s", p->wFileFormat == FILE_FORMAT_VOX    ? "FILE_FORMAT_VOX"
                                       : p->wFileFormat == FILE_FORMAT_WAVE ? "FILE_FORMAT_WAVE"
                                                                            : "?");
  const char* data = p->wDataFormat == DATA_FORMAT_DIALOGIC_ADPCM ? "DATA_FORMAT_DIALOGIC_ADPCM"
                     : p->wDataFormat == DATA_FORMAT_ALAW         ? "DATA_FORMAT_ALAW"
                     : p->wDataFormat == DATA_FORMAT_MULAW        ? "DATA_FORMAT_MULAW"
                     : p->wDataFormat == DATA_FORMAT_PCM          ? "DATA_FORMAT_PCM"
                                                                  : "?";
  d.Printf("@S   wDataFormat    = %s", data);
  const char* rate = p->nSamplesPerSec == DRT_6KHZ ? "DRT_6KHZ" : p->nSamplesPerSec == DRT_8KHZ ? "DRT_8KHZ"
                     : p->nSamplesPerSec == DRT_11KHZ ? "DRT_11KHZ" : "?";
  d.Printf("@S   nSamplesPerSec = %s (%lu)", rate, p->nSamplesPerSec);
  d.Printf("@S   wBitsPerSample = %u", p->wBitsPerSample);
}

// kNames must keep DX_CAP's order for its first 53 unsigned short fields, because those fields are
// copied out and printed as one flat array.
void DumpCap(const DX_CAP* p) {
  Dump d("DX_CAP", p);
  if (!d.ok() || p == nullptr) return;
  static const char* const kNames[] = {
      "ca_nbrdna", "ca_stdely", "ca_cnosig", "ca_lcdly", "ca_lcdly1", "ca_hedge", "ca_cnosil",
      "ca_lo1tola", "ca_lo1tolb", "ca_lo2tola", "ca_lo2tolb", "ca_hi1tola", "ca_hi1tolb",
      "ca_lo1bmax", "ca_lo2bmax", "ca_hi1bmax", "ca_nsbusy", "ca_logltch", "ca_higltch",
      "ca_lo1rmax", "ca_lo2rmin", "ca_intflg", "rfu1", "rfu2", "rfu3", "rfu4", "rfu5",
      "ca_hisiz", "ca_alowmax", "ca_blowmax", "ca_nbrbeg", "ca_hi1ceil", "ca_lo1ceil",
      "ca_lowerfrq", "ca_upperfrq", "ca_timefrq", "ca_rejctfrq", "ca_maxansr", "ca_ansrdgl",
      "ca_mxtimefrq", "ca_lower2frq", "ca_upper2frq", "ca_time2frq", "ca_mxtime2frq",
      "ca_lower3frq", "ca_upper3frq", "ca_time3frq", "ca_mxtime3frq", "ca_dtn_pres",
      "ca_dtn_npres", "ca_dtn_deboff", "ca_pamd_failtime", "ca_pamd_minring"};
  static const char* const kModes[] = {"?", "DX_OPTEN", "DX_OPTDIS", "DX_OPTNOCON", "DX_PVDENABLE",
                                       "DX_PVDOPTEN", "DX_PVDOPTNOCON", "DX_PAMDENABLE", "DX_PAMDOPTEN"};
  d.Printf("@S DX_CAP = 0x%lx", P(p));
  unsigned short words[53];
  std::memcpy(words, p, sizeof words);
  for (std::size_t i = 0; i < 53; ++i) {
    // ca_intflg, the 22nd name, prints as a mode name indexed by its value; 0 and values of 9 or
    // more give "?".
    if (std::strcmp(kNames[i], "ca_intflg") == 0)
      d.Printf("@S   %-16s = %s", kNames[i], words[i] < 9 ? kModes[words[i]] : "?");
    else
      d.Printf("@S   %-16s = %u", kNames[i], words[i]);
  }
  // A value that matches neither name prints as "0", here and for ca_pamd_qtemp.
  d.Printf("@S   %-16s = %s", "ca_pamd_spdval", p->ca_pamd_spdval == PAMD_FULL ? "PAMD_FULL"
                                                : p->ca_pamd_spdval == PAMD_QUICK ? "PAMD_QUICK" : "0");
  d.Printf("@S   %-16s = %s", "ca_pamd_qtemp", p->ca_pamd_qtemp == PAMD_QUAL1TMP ? "PAMD_QUAL1TMP"
                                               : p->ca_pamd_qtemp == PAMD_QUAL2TMP ? "PAMD_QUAL2TMP" : "0");
  d.Printf("@S   %-16s = %u", "ca_noanswer", p->ca_noanswer);
  d.Printf("@S   %-16s = %u", "ca_maxintering", p->ca_maxintering);
}

// Prints count entries, capped at 64; a digit outside printable ASCII is shown as '?'.
void DumpSvcb(const DX_SVCB* p, int count) {
  Dump d("DX_SVCB", p);
  for (int i = 0; d.ok() && p != nullptr && i < count && i < 64; ++i) {
    const DX_SVCB& c = p[i];
    d.Printf("@S DX_SVCB[%d] type=%s adjsize=%d digit='%c' digtype=%u", i,
             Flags(c.type, {{SV_SPEEDTBL, "SV_SPEEDTBL"}, {SV_VOLUMETBL, "SV_VOLUMETBL"},
                            {SV_RELCURPOS, "SV_RELCURPOS"}, {SV_TOGGLE, "SV_TOGGLE"}}).c_str(),
             c.adjsize, c.digit >= 32 && c.digit < 127 ? c.digit : '?', c.digtype);
  }
}

void DumpDigit(const DV_DIGIT* p) {
  Dump d("DV_DIGIT", p);
  if (!d.ok() || p == nullptr) return;
  // The digit buffer is copied and terminated here, so a dg_value that fills all LEN_DIGBUF bytes
  // still prints within its bounds.
  char value[LEN_DIGBUF + 1];
  std::memcpy(value, p->dg_value, LEN_DIGBUF);
  value[LEN_DIGBUF] = '\0';
  d.Printf("@S DV_DIGIT = 0x%lx dg_value=\"%s\"", P(p), value);
}

void DumpTngen(const TN_GEN* p) {
  Dump d("TN_GEN", p);
  if (!d.ok() || p == nullptr) return;
  d.Printf("@S TN_GEN = 0x%lx", P(p));
  d.Printf("@S   tg_dflag = %s", p->tg_dflag == TN_SINGLE ? "TN_SINGLE" : p->tg_dflag == TN_DUAL ? "TN_DUAL" : "?");
  d.Printf("@S   tg_freq1 = %u Hz", p->tg_freq1);
  d.Printf("@S   tg_freq2 = %u Hz", p->tg_freq2);
  d.Printf("@S   tg_ampl1 = %d dB", p->tg_ampl1);
  d.Printf("@S   tg_ampl2 = %d dB", p->tg_ampl2);
  // TN_INFINITE is printed by name; any other duration prints as a number.
  if (p->tg_dur == TN_INFINITE) d.Printf("@S   tg_dur   = TN_INFINITE");
  else d.Printf("@S   tg_dur   = %d", p->tg_dur);
}

// Each field here has only two or three names, and any other value prints as the last one:
// CT_DMRESOURCE, CT_NTNONE, CT_BMPEB or CT_BEULAW.
void DumpDevinfo(const CT_DEVINFO* p) {
  Dump d("CT_DEVINFO", p);
  if (!d.ok() || p == nullptr) return;
  d.Printf("@S CT_DEVINFO = 0x%lx", P(p));
  d.Printf("@S   ct_prodid      = 0x%lx", p->ct_prodid);
  d.Printf("@S   ct_devfamily   = %u", p->ct_devfamily);
  d.Printf("@S   ct_devmode     = %s", p->ct_devmode == CT_DMNETWORK ? "CT_DMNETWORK" : "CT_DMRESOURCE");
  const char* net = p->ct_nettype == CT_NTANALOG ? "CT_NTANALOG" : p->ct_nettype == CT_NTT1 ? "CT_NTT1"
                    : p->ct_nettype == CT_NTE1 ? "CT_NTE1" : "CT_NTNONE";
  d.Printf("@S   ct_nettype     = %s", net);
  d.Printf("@S   ct_busmode     = %s", p->ct_busmode == CT_BMSCBUS ? "CT_BMSCBUS" : "CT_BMPEB");
  d.Printf("@S   ct_busencoding = %s", p->ct_busencoding == CT_BEALAW ? "CT_BEALAW" : "CT_BEULAW");
}

void DumpTsinfo(const SC_TSINFO* p) {
  Dump d("SC_TSINFO", p);
  if (!d.ok() || p == nullptr) return;
  d.Printf("@S SC_TSINFO = 0x%lx sc_numts=%lu", P(p), p->sc_numts);
  // Prints at most 64 time slots, checking each array element before it is read; an unreadable
  // element ends the dump with one BadPtr line.
  for (unsigned long i = 0; i < p->sc_numts && i < 64; ++i) {
    if (!Readable(p->sc_tsarrayp + i, sizeof(long))) {
      d.Printf("@S   sc_tsarrayp = 0x%lx : BadPtr", P(p->sc_tsarrayp));
      return;
    }
    d.Printf("@S   sc_tsarrayp[%lu] = %ld", i, p->sc_tsarrayp[i]);
  }
}

// A value of the call-setup block by its name, or the number.
std::string Named(unsigned value, std::initializer_list<std::pair<unsigned, const char*>> names) {
  // Takes the first matching entry; an unlisted value prints in decimal. Example: Named(3, plans)
  // gives "3".
  for (auto& [v, name] : names)
    if (v == value) return name;
  return std::to_string(value);
}

void DumpMakeCall(const MAKECALL_BLK* p) {
  Dump d("MAKECALL_BLK", p);
  if (!d.ok() || p == nullptr) return;
  // The number types and plans are shared by the destination and origination fields.
  const std::initializer_list<std::pair<unsigned, const char*>> types = {
      {0, "EN_BLOC_NUMBER"}, {1, "INTL_NUMBER"}, {2, "NAT_NUMBER"}, {4, "LOC_NUMBER"}, {5, "OVERLAP_NUMBER"}};
  const std::initializer_list<std::pair<unsigned, const char*>> plans = {
      {0, "UNKNOWN_NUMB_PLAN"}, {1, "ISDN_NUMB_PLAN"}, {2, "TELEPHONY_NUMB_PLAN"}, {9, "PRIVATE_NUMB_PLAN"}};
  const std::initializer_list<std::pair<unsigned, const char*>> sub_types = {
      {0, "OSI_SUB_ADDR"}, {2, "USER_SPECIFIC_SUB_ADDR"}, {80, "IA_5_FORMAT"}};
  // Number texts are printed within their field, zero or not.
  auto text = [](const char(&field)[CC_PHONE_FIELD]) { return std::string(field, strnlen(field, sizeof field)); };
  d.Printf("@S MAKECALL_BLK = 0x%lx", P(p));
  d.Printf("@S   BC_xfer_cap                  = %s",
           Named(p->BC_xfer_cap, {{0, "BEAR_CAP_SPEECH"}, {8, "BEAR_CAP_UNREST_DIG"}, {9, "BEAR_CAP_REST_DIG"},
                                  {16, "BEAR_CAP_3DOT1K_AUDIO"}, {17, "BEAR_CAP_7K_AUDIO"}, {24, "BEAR_CAP_VIDEO"}})
               .c_str());
  d.Printf("@S   BC_xfer_mode                 = %s",
           Named(p->BC_xfer_mode, {{0, "ISDN_ITM_CIRCUIT"}, {2, "ISDN_ITM_PACKET"}}).c_str());
  // Only the 64 kbps rate has a name; any other rate prints as its number.
  d.Printf("@S   BC_xfer_rate                 = %s", Named(p->BC_xfer_rate, {{16, "BEAR_RATE_64KBPS"}}).c_str());
  d.Printf("@S   usrinfo_layer1_protocol      = %s",
           Named(p->usrinfo_layer1_protocol,
                 {{1, "ISDN_UIL1_CCITTV110"}, {2, "ISDN_UIL1_G711ULAW"}, {3, "ISDN_UIL1_G711ALAW"},
                  {4, "ISDN_UIL1_G721ADCPM"}, {6, "ISDN_UIL1_H261"}, {7, "ISDN_UIL1_NONCCITT"},
                  {8, "ISDN_UIL1_CCITTV120"}, {9, "ISDN_UIL1_CCITTX31"}})
               .c_str());
  d.Printf("@S   usr_rate                     = %s",
           Named(p->usr_rate, {{0, "ISDN_UR_EINI460"}, {1, "ISDN_UR_600"}, {2, "ISDN_UR_1200"}, {3, "ISDN_UR_2400"},
                               {4, "ISDN_UR_4800"}, {5, "ISDN_UR_9600"}, {6, "ISDN_UR_19200"}})
               .c_str());
  d.Printf("@S   destination_number_type      = %s", Named(p->destination_number_type, types).c_str());
  d.Printf("@S   destination_number_plan      = %s", Named(p->destination_number_plan, plans).c_str());
  d.Printf("@S   destination_sub_number_type  = %s", Named(p->destination_sub_number_type, sub_types).c_str());
  d.Printf("@S   destination_sub_number_plan  = %u", p->destination_sub_number_plan);
  d.Printf("@S   destination_sub_phone_number = '%s'", text(p->destination_sub_phone_number).c_str());
  d.Printf("@S   origination_number_type      = %s", Named(p->origination_number_type, types).c_str());
  d.Printf("@S   origination_number_plan      = %s", Named(p->origination_number_plan, plans).c_str());
  d.Printf("@S   origination_phone_number     = '%s'", text(p->origination_phone_number).c_str());
  d.Printf("@S   origination_sub_number_type  = %s", Named(p->origination_sub_number_type, sub_types).c_str());
  d.Printf("@S   origination_sub_number_plan  = %u", p->origination_sub_number_plan);
  d.Printf("@S   origination_sub_phone_number = '%s'", text(p->origination_sub_phone_number).c_str());
  d.Printf("@S   facility_feature_service     = %s",
           Named(p->facility_feature_service, {{0, "ISDN_FEATURE"}, {1, "ISDN_SERVICE"}}).c_str());
  d.Printf("@S   facility_coding_value        = %s",
           Named(p->facility_coding_value, {{1, "ISDN_SDN"}, {2, "ISDN_BN_PREF"}, {6, "ISDN_ACCUNET"},
                                            {7, "ISDN_LONG_DS"}, {8, "ISDN_INT_800"}, {9, "ISDN_CA_TSC"},
                                            {16, "ISDN_ATT_MULTIQ"}})
               .c_str());
  d.Printf("@S   completion_point             = %u", p->completion_point);
}

void DumpParm(const CC_PARM* p) {
  Dump d("CC_PARM", p);
  if (!d.ok() || p == nullptr) return;
  d.Printf("@S CC_PARM = 0x%lx", P(p));
  // Shown both signed and as hex. Example: an intvalue of -1 prints "-1 (0xffffffff)" when
  // unsigned is 32 bits.
  d.Printf("@S   intvalue = %d (0x%x)", p->intvalue, static_cast<unsigned>(p->intvalue));
}

}  // namespace dialapi
