// The channel table: allocation, start-up choice of record 0's tables and the line
// count, the TAPI line range, choosing a line's back end, and the record dump.
#include "channels/scchan.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <mutex>
#include <shared_mutex>

#include "channels/line_event.h"
#include "channels/line_owner.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "runtimes/dialogic/include/srllib.h"

namespace qrvlx {

// Points at g_records, or at g_fallback after a failed allocation. It is null before DialAlloc and
// after DialDeAlloc, and Chan checks it first.
ScChan* ScChanTable = nullptr;
std::uint16_t MaxScChannels = kMaxScChannelsDefault;
std::uint16_t NrScChannels = 0;
TapiLineRange TapiLines;

namespace {
std::atomic<bool> g_dialette{false};
std::atomic<int> g_tapi_devices{0};
// The records themselves; ScChanTable points into it (or at the static fallback).
std::unique_ptr<ScChan[]> g_records;
// How many records ScChanTable indexes directly: MaxScChannels + 3 after a good DialAlloc (243 by
// default), 1 with the fallback, 0 when freed.
std::size_t g_record_count = 0;
// The records of the TAPI lines, one per TAPI line device, made once TAPI has counted
// them; they follow the fixed records in the numbering.
std::unique_ptr<ScChan[]> g_tapi_records;
int g_tapi_record_count = 0;
// The single record that keeps controls without a line working when allocation fails.
ScChan g_fallback;
// Held shared by back-end threads while they use records, exclusively while the
// table is freed.
std::shared_mutex g_table_use;

bool Verbose() { return g_Control.LogStartup != 0; }

// Used only for the DialAlloc log line; each record's work blocks are allocated separately.
std::size_t PerLineSize() {
  return sizeof(ScChan) + kPhraseBufferSize + kPhraseAuxBufferSize + kTptCapacity * sizeof(DV_TPT) +
         kIottCapacity * sizeof(DX_IOTT);
}

// Sets the defaults DialAlloc gives every record and its four work blocks.
bool InitRecord(ScChan& c) {
  // The arrays are value-initialised, so they start zeroed. Because of nothrow, a failure leaves a
  // null pointer that the final check reports instead of throwing.
  c.PhraseBuffer.reset(new (std::nothrow) std::uint8_t[kPhraseBufferSize]());
  c.PhraseAuxBuffer.reset(new (std::nothrow) std::uint8_t[kPhraseAuxBufferSize]());
  c.TptArray.reset(new (std::nothrow) DV_TPT[kTptCapacity]());
  c.IottArray.reset(new (std::nothrow) DX_IOTT[kIottCapacity]());
  // A record no back end was chosen for answers every operation as "not assigned".
  c.DxApi = GetDxApiTable(kUndefinedApiName);
  return c.PhraseBuffer && c.PhraseAuxBuffer && c.TptArray && c.IottArray;
}


// TAPI line records come after the fixed records: with the default 240, the fixed records are
// 0..242 and the first TAPI line record is 243.
int FirstTapiLineRecord() { return MaxScChannels + 3; }

// One record for every TAPI line device (none while the single fallback record is all
// there is).
void AllocTapiLineRecords(int devices) {
  // Earlier TAPI records are dropped first, so a repeated start-up replaces them. On failure the
  // count stays 0 and IsTapiLineRecord answers false for every line.
  g_tapi_records.reset();
  g_tapi_record_count = 0;
  // No TAPI records are made when the fallback record is all there is (g_records null).
  if (devices <= 0 || g_records == nullptr) return;
  std::unique_ptr<ScChan[]> records(new (std::nothrow) ScChan[static_cast<std::size_t>(devices)]);
  bool ok = records != nullptr;
  for (int i = 0; ok && i < devices; ++i) ok = InitRecord(records[static_cast<std::size_t>(i)]);
  if (!ok) {
    ErrorBox(30002, "Out of memory");
    return;
  }
  g_tapi_records = std::move(records);
  g_tapi_record_count = devices;
}
}  // namespace

// Fixed records are indexed directly. Numbers past them reach the separate TAPI array through
// IsTapiLineRecord, and anything else, including a negative line, gives nullptr.
ScChan* Chan(int line) {
  if (ScChanTable == nullptr || line < 0) return nullptr;
  if (static_cast<std::size_t>(line) < g_record_count) return &ScChanTable[line];
  if (IsTapiLineRecord(line)) return &g_tapi_records[static_cast<std::size_t>(line - FirstTapiLineRecord())];
  return nullptr;
}

int TapiLineRecord(int tapiLine) { return tapiLine <= 0 ? tapiLine : FirstTapiLineRecord() + tapiLine - 1; }

int TapiLineOf(int line) { return IsTapiLineRecord(line) ? line - FirstTapiLineRecord() + 1 : line; }

// Requires the TAPI records to exist. Before AllocTapiLineRecords has made them, every number is
// treated as a fixed line.
bool IsTapiLineRecord(int line) {
  return g_tapi_records != nullptr && line >= FirstTapiLineRecord() && line < FirstTapiLineRecord() + g_tapi_record_count;
}

bool DialetteConnected() { return g_dialette.load(); }
void SetDialetteConnected(bool connected) { g_dialette.store(connected); }
int TapiLineDeviceCount() { return g_tapi_devices.load(); }
void SetTapiLineDeviceCount(int count) { g_tapi_devices.store(count); }

// Resets the sizes and allocates MaxScChannels + 3 records, each with its work blocks and the
// "Undefined" table. Then it picks record 0's back end: "Wave" with the simulator, otherwise it
// asks the voice runtime for a board count.
bool DialAlloc() {
  if (Verbose()) LogPuts("Begin DialAlloc()\n");
  MaxScChannels = kMaxScChannelsDefault;
  NrScChannels = MaxScChannels;
  LogPrintf("Set NrScChannels = %d\n", NrScChannels);
  LogPrintf("Set MaxScChannels = %d\n", MaxScChannels);
  const std::size_t count = MaxScChannels + 3u;
  LogPrintf("Internal structures consumed %ld bytes with %ld per %d structures\n",
            static_cast<long>(count * PerLineSize()), static_cast<long>(PerLineSize()),
            MaxScChannels);

  g_records.reset(new (std::nothrow) ScChan[count]);
  bool ok = g_records != nullptr;
  for (std::size_t i = 0; ok && i < count; ++i) ok = InitRecord(g_records[i]);
  // On any allocation failure the whole array goes. A single default record keeps Chan(0) usable
  // while every other line answers nullptr, and zeroed sizes mean no board line is counted.
  if (!ok) {
    ErrorBox(30002, "Out of memory");
    g_records.reset();
    NrScChannels = 0;
    MaxScChannels = 0;
    g_fallback = ScChan{};
    ScChanTable = &g_fallback;
    g_record_count = 1;
    return false;
  }
  ScChanTable = g_records.get();
  g_record_count = count;

  if (DialetteConnected()) {
    SetDxApi(kWaveApiName, 1);
    return true;
  }
  int boards = 0;
  // When the runtime cannot count voice boards, the table stays but no lines are counted and
  // record 0 is put on "Wave". The count itself is not used here.
  if (sr_getboardcnt("Voice", &boards) == -1) {
    NrScChannels = 0;
    SetDxApi(kWaveApiName, 0);
    return false;
  }
  return true;
}

// Takes the lock shared, so any number of back-end threads may hold it together, while
// DialDeAlloc's exclusive lock waits for all of them to leave.
ChannelTableUse::ChannelTableUse() : lock_(g_table_use) {}

void DialDeAlloc() {
  // Pending line events are dropped first, outside the lock, before the records they name go away.
  DropPendingLineEvents();
  {
    // Blocks until every ChannelTableUse is gone. After this block Chan answers nullptr for every
    // line.
    std::unique_lock wait_for_back_ends(g_table_use);
    g_records.reset();
    g_tapi_records.reset();
    g_tapi_record_count = 0;
    g_fallback = ScChan{};
    ScChanTable = nullptr;
    g_record_count = 0;
  }
  if (Verbose()) LogPuts("DialDeAlloc() OK.\n");
}

// Each SetDxApi(..., 0) replaces record 0's table, so the order matters: "Win32" while lines are
// counted, "TAPI" while initTapi runs, then "Wave" or "Undefined" at the end.
void ChooseStartupBackEnds(bool dialAllocOk, int boardScanLines, void (*initTapi)()) {
  const config::DeviceMap& map = config::TheDeviceMap();
  if (dialAllocOk) {
    SetDxApi(kWin32ApiName, 0);
    int lines = 0;
    if (DialetteConnected()) {
      lines = 1;
      LogPuts("DIALETTE simulating channel 1.\n");
    } else {
      // The line count comes from the simulator (1), from the board scan when the device map is
      // empty, or from the map. It is then clamped to 0..MaxScChannels, so 300 becomes 240.
      lines = map.Empty() ? boardScanLines : config::BoardLineCount(map);
    }
    NrScChannels = static_cast<std::uint16_t>(lines < 0 ? 0 : (lines > MaxScChannels ? MaxScChannels : lines));
    LogPrintf("NrScChannels is now %d\n", NrScChannels);
    LogPrintf("MaxScChannels is now %d\n", MaxScChannels);
  }
  SetDxApi(kTapiApiName, 0);
  if (initTapi != nullptr) initTapi();
  if (!DialetteConnected()) {
    // Without the simulator, a Dialogic setting of 0 leaves one line. Otherwise the TAPI devices
    // are added to the board lines, again capped at MaxScChannels.
    if (g_Control.Dialogic == 0) {
      NrScChannels = 1;
    } else {
      const int total = NrScChannels + TapiLineDeviceCount();
      NrScChannels = static_cast<std::uint16_t>(total > MaxScChannels ? MaxScChannels : total);
    }
  }
  SetDxApi(DialetteConnected() ? kWaveApiName : kUndefinedApiName, 0);
  // TAPI phone lines follow the highest mapped line: with highest 8 and 3 devices they are 9..11.
  // With no devices, Last is First - 1, an empty range.
  const int highest = config::HighestLine(map);
  TapiLines.Devices = TapiLineDeviceCount();
  TapiLines.First = highest + 1;
  TapiLines.Last = TapiLines.First + TapiLines.Devices - 1;
  // No TAPI line records are made while the simulator is connected.
  AllocTapiLineRecords(DialetteConnected() ? 0 : TapiLines.Devices);
}

bool IsTapiPhoneLine(int phoneLine) {
  return TapiLines.Devices > 0 && phoneLine >= TapiLines.First && phoneLine <= TapiLines.Last;
}

int ChooseBackEnd(LineOwner* control, int phoneLine) {
  if (phoneLine <= 0) return phoneLine;
  if (DialetteConnected()) {
    SetDxApi(kWaveApiName, phoneLine);
    return phoneLine;
  }
  if (IsTapiPhoneLine(phoneLine)) {
    const int internal = PhoneLineToTapi(phoneLine);
    SetTelephonyType(kTelephonyTapi, control, internal);
    return internal;
  }
  const config::DeviceMap& map = config::TheDeviceMap();
  for (int i = 0; i < map.Count; ++i) {
    const config::DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    // Entries that do not cover the line are skipped. A covering entry of another type does not
    // stop the search either, so a later entry may still match.
    if (phoneLine < e.FirstLine || phoneLine > e.LastLine) continue;
    if (e.Type == config::DEV_LSI || e.Type == config::DEV_DTI) {
      SetTelephonyType(kTelephonyWin32, control, phoneLine);
      break;
    }
    if (e.Type == config::DEV_ISDN) {
      SetTelephonyType(kTelephonyIsdn, control, phoneLine);
      break;
    }
    if (e.Type == config::DEV_IPLINK) {
      SetTelephonyType(kTelephonyIPLink, control, phoneLine);
      break;
    }
  }
  return phoneLine;
}

std::string PortMutexName(int line) {
  char name[64];
  std::snprintf(name, sizeof name, "Quorvel Port %d Mutex", line);
  return name;
}

std::string TapiMutexName(int line) {
  char name[64];
  std::snprintf(name, sizeof name, "Quorvel TAPI%d Mutex", line);
  return name;
}

// Logs nothing for a line without a record. Each field is printed in hex as ScChan[line].name =
// 0x..., and the call and IP-link fields appear only for records of those telephony types.
void DumpScChan(int line) {
  const ScChan* c = Chan(line);
  if (c == nullptr) return;
  auto field = [line](const char* name, unsigned long value) {
    LogPrintf("ScChan[%d].%s = 0x%lx\n", line, name, value);
  };
  field("hCtl", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(c->hCtl)));
  field("hWnd", static_cast<unsigned long>(c->hWnd));
  field("WaitingForTermEvent", static_cast<unsigned long>(c->WaitingForTermEvent.Load()));
  field("ReceivedTermEvent", static_cast<unsigned long>(c->ReceivedTermEvent.Load()));
  field("HangupErrorPending", static_cast<unsigned long>(c->HangupErrorPending.Load()));
  field("HangupDetected", static_cast<unsigned long>(c->HangupDetected.Load()));
  field("AudioEventEnabled", static_cast<unsigned long>(c->AudioEventEnabled));
  field("AbortPending", static_cast<unsigned long>(c->AbortPending));
  field("LogLevel", static_cast<unsigned long>(c->LogLevel));
  field("TermEvent", static_cast<unsigned long>(static_cast<std::uint32_t>(c->TermEvent.Load())));
  field("TermEventData", static_cast<unsigned long>(static_cast<std::uint32_t>(c->TermEventData.Load())));
  field("RingsBeforeAnswer", static_cast<unsigned long>(c->RingsBeforeAnswer));
  field("LSIDevice", static_cast<unsigned long>(c->LSIDevice));
  field("DTIDevice", static_cast<unsigned long>(c->DTIDevice));
  field("ISDNDevice", static_cast<unsigned long>(c->ISDNDevice));
  field("VoiceDevice", static_cast<unsigned long>(c->VoiceDevice));
  field("BoardDevice", static_cast<unsigned long>(c->BoardDevice));
  if (c->TelephonyType == kTelephonyIsdn) {
    field("hCall", static_cast<unsigned long>(c->hCall));
    field("hCallOffered", static_cast<unsigned long>(c->hCallOffered));
  }
  if (c->TelephonyType == kTelephonyIPLink) {
    field("hIPLinkDevice", static_cast<unsigned long>(c->hIPLinkDevice));
    // These two carry extra spaces before "=" in the product's dump.
    LogPrintf("ScChan[%d].bCallOffered  = 0x%lx\n", line, static_cast<unsigned long>(c->bCallOffered.Load()));
    LogPrintf("ScChan[%d].dwXmitSlot    = 0x%lx\n", line,
              static_cast<unsigned long>(static_cast<std::uint32_t>(c->dwXmitSlot)));
  }
}

}  // namespace qrvlx
