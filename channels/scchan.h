// The process-wide channel table ScChan: one record per phone line.
//
// Index 0 is the record of a control without a line, 1..MaxScChannels the board lines
// (line 1 is the simulated line while the simulator is connected), MaxScChannels + 1
// the TAPI record and MaxScChannels + 2 a spare. TAPI lines have records of their own
// after these (TapiLineRecord), so that a TAPI line and the board line of the same
// number never share a table or any state. DialAlloc creates the table at the first control's
// start-up, DialDeAlloc frees it at the last one's stop. All controls of a process
// run on one thread and the table has no lock; back-end threads only write a line's
// flag fields and post a window message (channels/term_event.h, line_event.h). The
// fields those threads touch are SharedFields, used only through their accessors.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "channels/dxapi.h"
#include "channels/shared_field.h"
#include "common/named_mutex.h"
#include "platform/kernel/mailslot.h"
#include "platform/window/descriptor_watch.h"
#include "platform/window/types.h"
#include "runtimes/dialogic/include/dxxxlib.h"

namespace qrvlx {

inline constexpr int PHONELINE_WAV = 9999;
inline constexpr std::uint16_t kMaxScChannelsDefault = 240;

// Per-line work blocks.
inline constexpr std::size_t kPhraseBufferSize = 1536;
inline constexpr std::size_t kPhraseAuxBufferSize = 128;
inline constexpr int kTptCapacity = 32;
inline constexpr int kIottCapacity = 10;

struct ScChan {
  LineOwner* hCtl = nullptr;   // the control holding the line (set by Assign)
  platform::HWND hWnd = 0;     // its window
  ::qrvlx::DxApi DxApi{};      // copy of the serving back end's table
  SharedField<std::int32_t> WaitingForTermEvent{0};
  SharedField<std::int32_t> ReceivedTermEvent{0};
  SharedField<std::int32_t> HangupErrorPending{0};
  SharedField<std::int32_t> HangupDetected{0};
  std::int32_t AudioEventEnabled = 0;
  std::int32_t AbortPending = 0;
  std::int32_t MakeCallPending = 0;
  std::int16_t LogLevel = 0;
  SharedField<std::int32_t> TermEvent{0};
  SharedField<std::int32_t> TermEventData{0};
  std::int32_t RingsBeforeAnswer = 1;
  std::unique_ptr<std::uint8_t[]> PhraseBuffer;     // kPhraseBufferSize bytes
  std::unique_ptr<std::uint8_t[]> PhraseAuxBuffer;  // kPhraseAuxBufferSize bytes
  std::unique_ptr<NamedMutex> PortMutex;            // "Quorvel Port %d Mutex" while assigned
  std::int32_t TelephonyType = kTelephonyUndefined;
  std::int32_t UseOsFiles = 0;
  // Signalling patterns: set on the control's thread, read by the T1/E1 handler.
  SharedField<std::int32_t> BitTransitionOn{0};
  SharedField<std::int32_t> BitTransitionOff{0};
  SharedField<std::int32_t> HangupBitsOn{0x0000};
  SharedField<std::int32_t> HangupBitsOff{0x1100};
  SharedField<std::int32_t> RingBitsOn{0x1100};
  SharedField<std::int32_t> RingBitsOff{0x0000};
  std::int32_t OnHookBits = 0x0000;
  std::int32_t OffHookBits = 0x1100;
  SharedField<std::int32_t> HookState{0};
  std::int32_t AsyncMode = 0;
  std::int32_t TelephonyEventsEnabled = 0;
  std::int32_t VoiceDevice = 0;
  std::int32_t ISDNDevice = 0;
  std::int32_t LSIDevice = 0;
  std::int32_t DTIDevice = 0;
  std::int32_t BoardDevice = 0;
  DV_DIGIT DigitBuffer{};
  platform::MailslotServer AsyncSlot;  // "...\\Async\\Line%03d" (channels/async_slot.h)
  platform::DescriptorWatch AsyncWatch;  // wakes the holder's timer when a message waits
  std::unique_ptr<DV_TPT[]> TptArray;
  DV_TPT* TptCursor = nullptr;
  std::int32_t TptCount = 0;
  std::int32_t TptCapacity = kTptCapacity;
  std::unique_ptr<DX_IOTT[]> IottArray;
  DX_IOTT* IottCursor = nullptr;
  std::int32_t IottCount = 0;
  std::int32_t IottCapacity = kIottCapacity;
  DX_XPB WaveXpb{};
  DX_CAP CpaParms{};
  SC_TSINFO TsInfo{};
  long TsArray[1] = {};  // the time slot TsInfo points at when used
  std::int32_t VoxIndex = 0;
  std::int32_t OpenFileHandle = 0;
  std::uint16_t DigitTypes = 0;
  std::uint8_t MakeCallBlock[127] = {};
  std::int32_t hCall = 0;
  std::int32_t hCallOffered = 0;
  void* MakeCallThread = nullptr;  // ISDN make-call time-out thread (dialogic/ owns it)
  std::int32_t hIPLinkDevice = 0;
  SharedField<std::uint8_t> bCallOffered{0};
  std::int32_t dwXmitSlot = -1;
};

// The table and its sizes. ScChan is null before DialAlloc and after DialDeAlloc.
extern ScChan* ScChanTable;
extern std::uint16_t MaxScChannels;
extern std::uint16_t NrScChannels;

// The record of a line, or nullptr when the index is outside 0..MaxScChannels + 2 or
// the table does not exist.
ScChan* Chan(int line);
// The record of the TAPI line (MaxScChannels + 1).
inline int TapiRecordIndex() { return MaxScChannels + 1; }

// The record of TAPI line L (from 1; 0 gives 0): a control on a TAPI line holds this
// index as its line. TapiLineOf turns such an index back into L and leaves any other
// number as it is.
int TapiLineRecord(int tapiLine);
int TapiLineOf(int line);
bool IsTapiLineRecord(int line);

// Whether the line simulator is connected (set by the simulator link).
bool DialetteConnected();
void SetDialetteConnected(bool connected);

// Allocates and initialises the table (first control instance). See the comment
// of the .cpp for the steps; false when the runtime cannot count its voice boards
// or memory runs out (then a one-record table keeps controls without a line alive).
bool DialAlloc();
// Frees every record and the table; logs "DialDeAlloc() OK.\n" with verbose logging.
// Waits for the back-end threads that are using the table (ChannelTableUse).
void DialDeAlloc();

// Held by a back-end thread (an event handler of a runtime) for as long as it reads
// or writes records. The control's thread may go on as soon as a termination is set,
// and may free the table with the last control; DialDeAlloc waits until no thread
// holds one. The holder must not wait for the control's thread.
class ChannelTableUse {
 public:
  ChannelTableUse();
  ChannelTableUse(const ChannelTableUse&) = delete;
  ChannelTableUse& operator=(const ChannelTableUse&) = delete;

 private:
  std::shared_lock<std::shared_mutex> lock_;
};

// The TAPI line range as the application sees it (first..last; last < first when
// there are no TAPI devices).
struct TapiLineRange {
  int First = 1;
  int Last = 0;
  int Devices = 0;
};
extern TapiLineRange TapiLines;

// The number of TAPI line devices TAPI initialisation found (0 until the TAPI back
// end exists; the TAPI back end sets it).
int TapiLineDeviceCount();
void SetTapiLineDeviceCount(int count);

// Start-up after DialAlloc: record 0's tables, NrScChannels and the TAPI line range.
// `dialAllocOk` is DialAlloc's result; `boardScanLines` the board scan's line count
// (used when the device map is empty); `initTapi` runs TAPI initialisation with
// record 0 on "TAPI" (may be null).
void ChooseStartupBackEnds(bool dialAllocOk, int boardScanLines, void (*initTapi)());

// The application's PhoneLine of a TAPI line's record and back.
inline int TapiToPhoneLine(int record) { return TapiLineOf(record) + TapiLines.First - 1; }
inline int PhoneLineToTapi(int phoneLine) { return TapiLineRecord(phoneLine - TapiLines.First + 1); }
bool IsTapiPhoneLine(int phoneLine);

// Chooses the back end of line L > 0 (simulator, TAPI range, device map) and returns
// the internal line number to use; the record keeps its table when nothing matches.
int ChooseBackEnd(LineOwner* control, int phoneLine);

// Names of the per-line locks.
std::string PortMutexName(int line);  // "Quorvel Port %d Mutex"
std::string TapiMutexName(int line);  // "Quorvel TAPI%d Mutex"
inline constexpr const char* kAssignMutexName = "Quorvel Assign Phone Line Mutex";
inline constexpr const char* kCreateMutexName = "Quorvel Create Mutex";

// The record dump into the log (after device events with LogForce on).
void DumpScChan(int line);

}  // namespace qrvlx
