/* The TAPI line interface of the simulated telephony provider: the line functions an
 * application binds by name from "TAPI32.DLL" (libtapi32.so here), the structures they
 * fill and the constants and messages they use, with the TAPI 2 names and values.
 *
 * Handles are 32-bit values; 0 is never a valid handle. Functions return 0 for
 * success, a negative LINEERR_ value for failure, or, for an asynchronous request, a
 * positive request id: the request's outcome arrives later as LINE_REPLY with that id
 * in dwParam1 and 0 or a LINEERR_ value in dwParam2. The call states a request causes
 * are reported before its reply.
 *
 * Messages are delivered to the LINECALLBACK given to lineInitialize(), on the thread
 * that called lineInitialize(), while that thread dispatches its window messages (the
 * provider posts them to a hidden window it made on that thread). dwCallbackInstance
 * is the value given to lineOpen(). No message arrives for a call handle after
 * lineDeallocateCall().
 *
 * Variable-size structures (VARSTRING, LINEDEVCAPS, LINECALLINFO, ...) are passed with
 * dwTotalSize set to the buffer's size; the provider fills dwNeededSize and dwUsedSize
 * and places strings after the fixed part, at the offsets it reports (strings are
 * NUL-terminated and their sizes count the NUL). A buffer smaller than the fixed part
 * gives LINEERR_STRUCTURETOOSMALL. */
#ifndef QRVLX_TAPI_TAPI_H
#define QRVLX_TAPI_TAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The three handle types are all plain uint32_t, so the compiler accepts a line handle where a
   call handle is wanted; only the name tells them apart. Since 0 is never valid, a zeroed handle
   variable can stand for none. */
typedef uint32_t HLINEAPP;
typedef uint32_t HLINE;
typedef uint32_t HCALL;

/* hDevice is a line or a call depending on dwMessage: LINE_CALLSTATE carries a call,
   LINE_LINEDEVSTATE a line. The last four parameters are pointer-sized, so a pointer given to
   lineOpen as dwCallbackInstance comes back whole. */
typedef void (*LINECALLBACK)(uint32_t hDevice, uint32_t dwMessage, uintptr_t dwCallbackInstance,
                             uintptr_t dwParam1, uintptr_t dwParam2, uintptr_t dwParam3);

/* ---- structures ---- */

typedef struct LINEDIALPARAMS {
  /* Four 32-bit values and no strings, so the struct is embedded by value: LINEDEVCAPS holds three
     copies and LINECALLINFO and LINECALLPARAMS one each, each adding 16 bytes to the fixed part. */
  uint32_t dwDialPause;
  uint32_t dwDialSpeed;
  uint32_t dwDigitDuration;
  uint32_t dwWaitForDialtone;
} LINEDIALPARAMS;

/* A 128-bit identifier split into four words, written through lineNegotiateAPIVersion's last
   argument. */
typedef struct LINEEXTENSIONID {
  uint32_t dwExtensionID0;
  uint32_t dwExtensionID1;
  uint32_t dwExtensionID2;
  uint32_t dwExtensionID3;
} LINEEXTENSIONID;

/* A variable-size result used by lineGetID and linePark. Its fixed part is 24 bytes; a string of 3
   characters placed right after it has dwStringSize 4 (with its NUL), dwStringOffset 24 and
   dwNeededSize 28. */
typedef struct VARSTRING {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  uint32_t dwStringFormat;
  uint32_t dwStringSize;
  uint32_t dwStringOffset;
} VARSTRING;

/* The first three words are shared by every variable-size result here: dwTotalSize is the caller's
   buffer, dwNeededSize what everything would take, dwUsedSize what was written. dwUsedSize below
   dwNeededSize shows that not everything fitted; a buffer of at least dwNeededSize bytes holds it
   all. */
typedef struct LINEDEVCAPS {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  /* Each Size/Offset pair in this struct locates one string or block after the fixed part; a size
     of 0 means it is absent. */
  uint32_t dwProviderInfoSize;
  uint32_t dwProviderInfoOffset;
  uint32_t dwSwitchInfoSize;
  uint32_t dwSwitchInfoOffset;
  uint32_t dwPermanentLineID;
  uint32_t dwLineNameSize;
  uint32_t dwLineNameOffset;
  /* One STRINGFORMAT_ value telling how the strings that the pairs locate are encoded. */
  uint32_t dwStringFormat;
  /* dwAddressModes, dwBearerModes and dwMediaModes are bit masks of LINEADDRESSMODE_,
     LINEBEARERMODE_ and LINEMEDIAMODE_ values, one bit per mode the line supports. */
  uint32_t dwAddressModes;
  uint32_t dwNumAddresses;
  uint32_t dwBearerModes;
  uint32_t dwMaxRate;
  uint32_t dwMediaModes;
  /* Masks of LINETONEMODE_ and LINEDIGITMODE_ bits for the tones and digits this line can generate
     with lineGenerateTone and lineGenerateDigits. */
  uint32_t dwGenerateToneModes;
  uint32_t dwGenerateToneMaxNumFreq;
  uint32_t dwGenerateDigitModes;
  uint32_t dwMonitorToneMaxNumFreq;
  uint32_t dwMonitorToneMaxNumEntries;
  uint32_t dwMonitorDigitModes;
  uint32_t dwGatherDigitsMinTimeout;
  uint32_t dwGatherDigitsMaxTimeout;
  uint32_t dwMedCtlDigitMaxListSize;
  uint32_t dwMedCtlMediaMaxListSize;
  uint32_t dwMedCtlToneMaxListSize;
  uint32_t dwMedCtlCallStateMaxListSize;
  uint32_t dwDevCapFlags;
  uint32_t dwMaxNumActiveCalls;
  uint32_t dwAnswerMode;
  uint32_t dwRingModes;
  /* The LINEDEVSTATE_ bits this line can report, the ones worth passing to lineSetStatusMessages. */
  uint32_t dwLineStates;
  uint32_t dwUUIAcceptSize;
  uint32_t dwUUIAnswerSize;
  uint32_t dwUUIMakeCallSize;
  uint32_t dwUUIDropSize;
  uint32_t dwUUISendUserUserInfoSize;
  uint32_t dwUUICallInfoSize;
  /* Limits and defaults for dialing; held by value inside the fixed part, so they need no offset. */
  LINEDIALPARAMS MinDialParams;
  LINEDIALPARAMS MaxDialParams;
  LINEDIALPARAMS DefaultDialParams;
  uint32_t dwNumTerminals;
  uint32_t dwTerminalCapsSize;
  uint32_t dwTerminalCapsOffset;
  uint32_t dwTerminalTextEntrySize;
  uint32_t dwTerminalTextSize;
  uint32_t dwTerminalTextOffset;
  uint32_t dwDevSpecificSize;
  uint32_t dwDevSpecificOffset;
  uint32_t dwLineFeatures;
  uint32_t dwSettableDevStatus;
  uint32_t dwDeviceClassesSize;
  uint32_t dwDeviceClassesOffset;
} LINEDEVCAPS;

/* Filled by lineGetCallInfo. After a LINE_CALLINFO message, the LINECALLINFOSTATE_ bits in its
   dwParam1 say which fields changed, and another lineGetCallInfo reads them. */
typedef struct LINECALLINFO {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  /* The line the call belongs to, a handle that lineOpen returned. */
  HLINE hLine;
  uint32_t dwLineDeviceID;
  uint32_t dwAddressID;
  uint32_t dwBearerMode;
  uint32_t dwRate;
  uint32_t dwMediaMode;
  uint32_t dwAppSpecific;
  uint32_t dwCallID;
  uint32_t dwRelatedCallID;
  uint32_t dwCallParamFlags;
  /* A mask of LINECALLSTATE_ bits, so it can name several states at once, while LINE_CALLSTATE's
     dwParam1 carries one. */
  uint32_t dwCallStates;
  uint32_t dwMonitorDigitModes;
  uint32_t dwMonitorMediaModes;
  LINEDIALPARAMS DialParams;
  /* dwOrigin holds a LINECALLORIGIN_ value and dwReason a LINECALLREASON_ value. */
  uint32_t dwOrigin;
  uint32_t dwReason;
  uint32_t dwCompletionID;
  uint32_t dwNumOwners;
  uint32_t dwNumMonitors;
  uint32_t dwCountryCode;
  uint32_t dwTrunk;
  /* Each party has a Flags word of LINECALLPARTYID_ bits saying what is known, then a Size/Offset
     pair for its number and another for its name. */
  uint32_t dwCallerIDFlags;
  uint32_t dwCallerIDSize;
  uint32_t dwCallerIDOffset;
  uint32_t dwCallerIDNameSize;
  uint32_t dwCallerIDNameOffset;
  uint32_t dwCalledIDFlags;
  uint32_t dwCalledIDSize;
  uint32_t dwCalledIDOffset;
  uint32_t dwCalledIDNameSize;
  uint32_t dwCalledIDNameOffset;
  uint32_t dwConnectedIDFlags;
  uint32_t dwConnectedIDSize;
  uint32_t dwConnectedIDOffset;
  uint32_t dwConnectedIDNameSize;
  uint32_t dwConnectedIDNameOffset;
  uint32_t dwRedirectionIDFlags;
  uint32_t dwRedirectionIDSize;
  uint32_t dwRedirectionIDOffset;
  uint32_t dwRedirectionIDNameSize;
  uint32_t dwRedirectionIDNameOffset;
  uint32_t dwRedirectingIDFlags;
  uint32_t dwRedirectingIDSize;
  uint32_t dwRedirectingIDOffset;
  uint32_t dwRedirectingIDNameSize;
  uint32_t dwRedirectingIDNameOffset;
  uint32_t dwAppNameSize;
  uint32_t dwAppNameOffset;
  uint32_t dwDisplayableAddressSize;
  uint32_t dwDisplayableAddressOffset;
  uint32_t dwCalledPartySize;
  uint32_t dwCalledPartyOffset;
  uint32_t dwCommentSize;
  uint32_t dwCommentOffset;
  uint32_t dwDisplaySize;
  uint32_t dwDisplayOffset;
  uint32_t dwUserUserInfoSize;
  uint32_t dwUserUserInfoOffset;
  uint32_t dwHighLevelCompSize;
  uint32_t dwHighLevelCompOffset;
  uint32_t dwLowLevelCompSize;
  uint32_t dwLowLevelCompOffset;
  uint32_t dwChargingInfoSize;
  uint32_t dwChargingInfoOffset;
  uint32_t dwTerminalModesSize;
  uint32_t dwTerminalModesOffset;
  uint32_t dwDevSpecificSize;
  uint32_t dwDevSpecificOffset;
  uint32_t dwCallTreatment;
  uint32_t dwCallDataSize;
  uint32_t dwCallDataOffset;
  uint32_t dwSendingFlowspecSize;
  uint32_t dwSendingFlowspecOffset;
  uint32_t dwReceivingFlowspecSize;
  uint32_t dwReceivingFlowspecOffset;
} LINECALLINFO;

/* The time a call entered its state, as the provider's clock gives it. */
typedef struct LINESYSTEMTIME {
  /* Eight 16-bit fields make 16 bytes with no padding between them, so the struct adds exactly 16
     bytes at the end of LINECALLSTATUS. */
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} LINESYSTEMTIME;

/* Ten 32-bit words and the 16-byte time make a 56-byte fixed part. dwCallState holds one
   LINECALLSTATE_ value, dwCallStateMode its mode as in LINE_CALLSTATE's dwParam2, and
   dwCallPrivilege LINECALLPRIVILEGE_ bits. */
typedef struct LINECALLSTATUS {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  uint32_t dwCallState;
  uint32_t dwCallStateMode;
  uint32_t dwCallPrivilege;
  uint32_t dwCallFeatures;
  uint32_t dwDevSpecificSize;
  uint32_t dwDevSpecificOffset;
  uint32_t dwCallFeatures2;
  LINESYSTEMTIME tStateEntryTime;
} LINECALLSTATUS;

/* The application fills this struct, so it has only dwTotalSize and no needed or used size; the
   strings its Size/Offset pairs locate must lie within those dwTotalSize bytes. */
typedef struct LINECALLPARAMS {
  uint32_t dwTotalSize;
  uint32_t dwBearerMode;
  uint32_t dwMinRate;
  uint32_t dwMaxRate;
  uint32_t dwMediaMode;
  /* dwCallParamFlags combines LINECALLPARAMFLAGS_ bits; dwAddressMode, a LINEADDRESSMODE_ value,
     says whether dwAddressID or the dwOrigAddress string picks the originating address. */
  uint32_t dwCallParamFlags;
  uint32_t dwAddressMode;
  uint32_t dwAddressID;
  LINEDIALPARAMS DialParams;
  uint32_t dwOrigAddressSize;
  uint32_t dwOrigAddressOffset;
  uint32_t dwDisplayableAddressSize;
  uint32_t dwDisplayableAddressOffset;
  uint32_t dwCalledPartySize;
  uint32_t dwCalledPartyOffset;
  uint32_t dwCommentSize;
  uint32_t dwCommentOffset;
  uint32_t dwUserUserInfoSize;
  uint32_t dwUserUserInfoOffset;
  uint32_t dwHighLevelCompSize;
  uint32_t dwHighLevelCompOffset;
  uint32_t dwLowLevelCompSize;
  uint32_t dwLowLevelCompOffset;
  uint32_t dwDevSpecificSize;
  uint32_t dwDevSpecificOffset;
  uint32_t dwPredictiveAutoTransferStates;
  uint32_t dwTargetAddressSize;
  uint32_t dwTargetAddressOffset;
  uint32_t dwSendingFlowspecSize;
  uint32_t dwSendingFlowspecOffset;
  uint32_t dwReceivingFlowspecSize;
  uint32_t dwReceivingFlowspecOffset;
  uint32_t dwDeviceClassSize;
  uint32_t dwDeviceClassOffset;
  uint32_t dwDeviceConfigSize;
  uint32_t dwDeviceConfigOffset;
  uint32_t dwCallDataSize;
  uint32_t dwCallDataOffset;
  uint32_t dwNoAnswerTimeout;
  uint32_t dwCallingPartyIDSize;
  uint32_t dwCallingPartyIDOffset;
} LINECALLPARAMS;

/* The calls form an array of HCALL at dwCallsOffset; each handle takes 4 bytes, so 3 calls give
   dwCallsNumEntries 3 and dwCallsSize 12. */
typedef struct LINECALLLIST {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  uint32_t dwCallsNumEntries;
  uint32_t dwCallsSize;
  uint32_t dwCallsOffset;
} LINECALLLIST;

/* One forwarding instruction; the addresses are strings at offsets from the start of
 * the LINEFORWARDLIST that holds it. */
typedef struct LINEFORWARD {
  /* One LINEFORWARDMODE_ value; the caller and destination address pairs count their offsets from
     the enclosing list's start, not from this entry. */
  uint32_t dwForwardMode;
  uint32_t dwCallerAddressSize;
  uint32_t dwCallerAddressOffset;
  uint32_t dwDestCountryCode;
  uint32_t dwDestAddressSize;
  uint32_t dwDestAddressOffset;
} LINEFORWARD;

/* ForwardList[1] declares one entry, yet dwNumEntries of them follow, so the buffer is allocated
   larger: the list header takes 8 bytes and each entry 24, so 2 entries fill 56 bytes and their
   strings can follow within dwTotalSize. */
typedef struct LINEFORWARDLIST {
  uint32_t dwTotalSize;
  uint32_t dwNumEntries;
  LINEFORWARD ForwardList[1];
} LINEFORWARDLIST;

/* One frequency of a custom tone: with LINETONEMODE_CUSTOM, lineGenerateTone reads dwNumTones of
   these, the cadence fields giving the on and off times. */
typedef struct LINEGENERATETONE {
  uint32_t dwFrequency;
  uint32_t dwCadenceOn;
  uint32_t dwCadenceOff;
  uint32_t dwVolume;
} LINEGENERATETONE;

/* A message as the provider queues it for the callback. */
typedef struct LINEMESSAGE {
  /* The same six values, in the same order, that the callback receives. In a 64-bit build the two
     32-bit fields share the first 8 bytes and the four pointer-sized ones follow, 40 bytes in all;
     in a 32-bit build it is 24. */
  uint32_t hDevice;
  uint32_t dwMessageID;
  uintptr_t dwCallbackInstance;
  uintptr_t dwParam1;
  uintptr_t dwParam2;
  uintptr_t dwParam3;
} LINEMESSAGE;

/* ---- functions ---- */

int32_t lineInitialize(HLINEAPP* lphLineApp, void* hInstance, LINECALLBACK lpfnCallback,
                       const char* lpszAppName, uint32_t* lpdwNumDevs);
int32_t lineShutdown(HLINEAPP hLineApp);
/* Writes a version between dwAPILowVersion and dwAPIHighVersion to *lpdwAPIVersion; lineGetDevCaps
   and lineOpen take that version as dwAPIVersion. */
int32_t lineNegotiateAPIVersion(HLINEAPP hLineApp, uint32_t dwDeviceID, uint32_t dwAPILowVersion,
                                uint32_t dwAPIHighVersion, uint32_t* lpdwAPIVersion,
                                LINEEXTENSIONID* lpExtensionID);
/* Takes the negotiated API version as input, so it comes after lineNegotiateAPIVersion; its result
   goes to lineGetDevCaps and lineOpen as dwExtVersion. */
int32_t lineNegotiateExtVersion(HLINEAPP hLineApp, uint32_t dwDeviceID, uint32_t dwAPIVersion,
                                uint32_t dwExtLowVersion, uint32_t dwExtHighVersion,
                                uint32_t* lpdwExtVersion);
/* The caller sets lpLineDevCaps->dwTotalSize first; the three size words at the struct's start
   show whether a larger buffer is needed. */
int32_t lineGetDevCaps(HLINEAPP hLineApp, uint32_t dwDeviceID, uint32_t dwAPIVersion,
                       uint32_t dwExtVersion, LINEDEVCAPS* lpLineDevCaps);
/* dwCallbackInstance comes back unchanged in every message for this line; dwMediaModes is a mask
   of LINEMEDIAMODE_ bits. */
int32_t lineOpen(HLINEAPP hLineApp, uint32_t dwDeviceID, HLINE* lphLine, uint32_t dwAPIVersion,
                 uint32_t dwExtVersion, uintptr_t dwCallbackInstance, uint32_t dwPrivileges,
                 uint32_t dwMediaModes, const LINECALLPARAMS* lpCallParams);
int32_t lineClose(HLINE hLine);
/* Masks of LINEDEVSTATE_ and LINEADDRESSSTATE_ bits choosing which LINE_LINEDEVSTATE and
   LINE_ADDRESSSTATE messages the application gets. */
int32_t lineSetStatusMessages(HLINE hLine, uint32_t dwLineStates, uint32_t dwAddressStates);
/* dwSelect, a LINECALLSELECT_ value, says whether hLine, dwAddressID on that line or hCall names
   the device; the identifier for lpszDeviceClass comes back in the VARSTRING. */
int32_t lineGetID(HLINE hLine, uint32_t dwAddressID, HCALL hCall, uint32_t dwSelect,
                  VARSTRING* lpDeviceID, const char* lpszDeviceClass);
int32_t lineGetNumRings(HLINE hLine, uint32_t dwAddressID, uint32_t* lpdwNumRings);
int32_t lineSetNumRings(HLINE hLine, uint32_t dwAddressID, uint32_t dwNumRings);
/* Not among the asynchronous requests below: a return of 0 means *lpCallInfo is already filled. */
int32_t lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo);

/* Asynchronous: a positive request id, then LINE_REPLY. */
int32_t lineMakeCall(HLINE hLine, HCALL* lphCall, const char* lpszDestAddress,
                     uint32_t dwCountryCode, const LINECALLPARAMS* lpCallParams);
/* Adds digits to a call already under way, while lineMakeCall gives the whole address at once;
   both report their outcome through LINE_REPLY. */
int32_t lineDial(HCALL hCall, const char* lpszDestAddress, uint32_t dwCountryCode);
/* User-user information is a pointer with a byte count in dwSize, not a NUL-terminated string;
   lineDrop takes it the same way. */
int32_t lineAnswer(HCALL hCall, const char* lpsUserUserInfo, uint32_t dwSize);
int32_t lineDrop(HCALL hCall, const char* lpsUserUserInfo, uint32_t dwSize);
int32_t lineHold(HCALL hCall);
int32_t lineUnhold(HCALL hCall);
/* Works on two calls at once: the held call becomes active and the active one is held. */
int32_t lineSwapHold(HCALL hActiveCall, HCALL hHeldCall);
/* dwParkMode, a LINEPARKMODE_ value: directed parking uses lpszDirAddress, while non-directed
   parking returns the address where the call waits in lpNonDirAddress. */
int32_t linePark(HCALL hCall, uint32_t dwParkMode, const char* lpszDirAddress,
                 VARSTRING* lpNonDirAddress);
int32_t lineUnpark(HLINE hLine, uint32_t dwAddressID, HCALL* lphCall, const char* lpszDestAddress);
int32_t lineBlindTransfer(HCALL hCall, const char* lpszDestAddress, uint32_t dwCountryCode);
/* *lphConsultCall receives a second call for reaching the transfer target; lineCompleteTransfer
   then joins the two. */
int32_t lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall, const LINECALLPARAMS* lpCallParams);
/* dwTransferMode, a LINETRANSFERMODE_ value, chooses a transfer or a conference; in the conference
   case *lphConfCall receives the conference's handle. */
int32_t lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                             uint32_t dwTransferMode);
/* A non-zero bAllAddresses applies the list to every address of the line, zero to dwAddressID
   alone; dwNumRingsNoAnswer is the ring count for the no-answer modes. */
int32_t lineForward(HLINE hLine, uint32_t bAllAddresses, uint32_t dwAddressID,
                    const LINEFORWARDLIST* lpForwardList, uint32_t dwNumRingsNoAnswer,
                    HCALL* lphConsultCall, const LINECALLPARAMS* lpCallParams);
int32_t lineSecureCall(HCALL hCall);
int32_t linePickup(HLINE hLine, uint32_t dwAddressID, HCALL* lphCall, const char* lpszDestAddress,
                   const char* lpszGroupID);
int32_t lineRedirect(HCALL hCall, const char* lpszDestAddress, uint32_t dwCountryCode);
/* Returns both the conference's handle and a consultation call for reaching the next party;
   dwNumParties is the expected number of parties. */
int32_t lineSetupConference(HCALL hCall, HLINE hLine, HCALL* lphConfCall, HCALL* lphConsultCall,
                            uint32_t dwNumParties, const LINECALLPARAMS* lpCallParams);
int32_t linePrepareAddToConference(HCALL hConfCall, HCALL* lphConsultCall,
                                   const LINECALLPARAMS* lpCallParams);
/* Adds the consultation call hConsultCall to the conference hConfCall. */
int32_t lineAddToConference(HCALL hConfCall, HCALL hConsultCall);

/* Synchronous media control on a call: 0 or a LINEERR_ value. Generation ends with
 * LINE_GENERATE (dwParam1 a LINEGENERATETERM_ value). */
int32_t lineMonitorDigits(HCALL hCall, uint32_t dwDigitModes);
/* A return of 0 only means generation began; the application learns it is over from LINE_GENERATE,
   DONE when every digit was sent and CANCEL when it was cut short. */
int32_t lineGenerateDigits(HCALL hCall, uint32_t dwDigitMode, const char* lpszDigits,
                           uint32_t dwDuration);
/* The lpTones array of dwNumTones entries is read for LINETONEMODE_CUSTOM; the other tone modes
   name a fixed tone and need none. */
int32_t lineGenerateTone(HCALL hCall, uint32_t dwToneMode, uint32_t dwDuration, uint32_t dwNumTones,
                         const LINEGENERATETONE* lpTones);

/* Once this succeeds no message arrives for hCall, so the application can drop the handle from its
   own records. */
int32_t lineDeallocateCall(HCALL hCall);

/* ---- messages (dwMessage of the callback) ---- */
#define LINE_ADDRESSSTATE 0L
/* Message numbers run from 0 to 26 with the PHONE_ numbers mixed into the same sequence, so
   dwMessage alone tells which message arrived. */
#define LINE_CALLINFO 1L
#define LINE_CALLSTATE 2L
#define LINE_CLOSE 3L
#define LINE_DEVSPECIFIC 4L
#define LINE_DEVSPECIFICFEATURE 5L
#define LINE_GATHERDIGITS 6L
#define LINE_GENERATE 7L
#define LINE_LINEDEVSTATE 8L
#define LINE_MONITORDIGITS 9L
#define LINE_MONITORMEDIA 10L
#define LINE_MONITORTONE 11L
/* Pending requests are told apart only by the id in dwParam1, so each returned id is kept.
   dwParam2 is pointer-sized: converting it to int32_t keeps the low 32 bits, so it matches a
   LINEERR_ value whether it was widened with or without sign extension. */
#define LINE_REPLY 12L
#define LINE_REQUEST 13L
/* This header declares no phone functions; these PHONE_ numbers sit in the same sequence as the
   LINE_ ones. */
#define PHONE_BUTTON 14L
#define PHONE_CLOSE 15L
#define PHONE_DEVSPECIFIC 16L
#define PHONE_REPLY 17L
#define PHONE_STATE 18L
#define LINE_CREATE 19L
#define PHONE_CREATE 20L
#define LINE_AGENTSPECIFIC 21L
#define LINE_AGENTSTATUS 22L
#define LINE_APPNEWCALL 23L
#define LINE_PROXYREQUEST 24L
#define LINE_REMOVE 25L
#define PHONE_REMOVE 26L

/* LINE_CALLSTATE: hDevice the call, dwParam1 the state, dwParam2 its mode (for DIALTONE,
 * BUSY, SPECIALINFO and DISCONNECTED), dwParam3 a privilege change (0 when none). */
#define LINECALLSTATE_IDLE 0x00000001L
/* Each call state is its own bit: LINE_CALLSTATE's dwParam1 carries one, while a mask such as
   LINECALLINFO's dwCallStates can hold several, e.g. CONNECTED|ONHOLD is 0x500. */
#define LINECALLSTATE_OFFERING 0x00000002L
#define LINECALLSTATE_ACCEPTED 0x00000004L
#define LINECALLSTATE_DIALTONE 0x00000008L
#define LINECALLSTATE_DIALING 0x00000010L
#define LINECALLSTATE_RINGBACK 0x00000020L
#define LINECALLSTATE_BUSY 0x00000040L
#define LINECALLSTATE_SPECIALINFO 0x00000080L
#define LINECALLSTATE_CONNECTED 0x00000100L
#define LINECALLSTATE_PROCEEDING 0x00000200L
#define LINECALLSTATE_ONHOLD 0x00000400L
#define LINECALLSTATE_CONFERENCED 0x00000800L
#define LINECALLSTATE_ONHOLDPENDCONF 0x00001000L
#define LINECALLSTATE_ONHOLDPENDTRANSFER 0x00002000L
/* A DISCONNECTED state comes with a LINEDISCONNECTMODE_ value as its mode in dwParam2. */
#define LINECALLSTATE_DISCONNECTED 0x00004000L
#define LINECALLSTATE_UNKNOWN 0x00008000L

/* Modes for a DIALTONE state, carried in LINE_CALLSTATE's dwParam2. */
#define LINEDIALTONEMODE_NORMAL 0x00000001L
#define LINEDIALTONEMODE_SPECIAL 0x00000002L
#define LINEDIALTONEMODE_INTERNAL 0x00000004L
#define LINEDIALTONEMODE_EXTERNAL 0x00000008L
#define LINEDIALTONEMODE_UNKNOWN 0x00000010L
#define LINEDIALTONEMODE_UNAVAIL 0x00000020L

/* Modes for a BUSY state. */
#define LINEBUSYMODE_STATION 0x00000001L
#define LINEBUSYMODE_TRUNK 0x00000002L
#define LINEBUSYMODE_UNKNOWN 0x00000004L
#define LINEBUSYMODE_UNAVAIL 0x00000008L

/* Modes for a SPECIALINFO state. */
#define LINESPECIALINFO_NOCIRCUIT 0x00000001L
#define LINESPECIALINFO_CUSTIRREG 0x00000002L
#define LINESPECIALINFO_REORDER 0x00000004L
#define LINESPECIALINFO_UNKNOWN 0x00000008L
#define LINESPECIALINFO_UNAVAIL 0x00000010L

#define LINEDISCONNECTMODE_NORMAL 0x00000001L
#define LINEDISCONNECTMODE_UNKNOWN 0x00000002L
#define LINEDISCONNECTMODE_REJECT 0x00000004L
#define LINEDISCONNECTMODE_PICKUP 0x00000008L
#define LINEDISCONNECTMODE_FORWARDED 0x00000010L
#define LINEDISCONNECTMODE_BUSY 0x00000020L
#define LINEDISCONNECTMODE_NOANSWER 0x00000040L
#define LINEDISCONNECTMODE_BADADDRESS 0x00000080L
#define LINEDISCONNECTMODE_UNREACHABLE 0x00000100L
#define LINEDISCONNECTMODE_CONGESTION 0x00000200L
#define LINEDISCONNECTMODE_INCOMPATIBLE 0x00000400L
#define LINEDISCONNECTMODE_UNAVAIL 0x00000800L
#define LINEDISCONNECTMODE_NODIALTONE 0x00001000L
#define LINEDISCONNECTMODE_NUMBERCHANGED 0x00002000L
#define LINEDISCONNECTMODE_OUTOFORDER 0x00004000L
#define LINEDISCONNECTMODE_TEMPFAILURE 0x00008000L
#define LINEDISCONNECTMODE_QOSUNAVAIL 0x00010000L
#define LINEDISCONNECTMODE_BLOCKED 0x00020000L
#define LINEDISCONNECTMODE_DONOTDISTURB 0x00040000L
#define LINEDISCONNECTMODE_CANCELLED 0x00080000L

/* None of the privilege values is 0, so a dwParam3 of 0 in LINE_CALLSTATE cannot be taken for a
   privilege change. */
#define LINECALLPRIVILEGE_NONE 0x00000001L
#define LINECALLPRIVILEGE_MONITOR 0x00000002L
#define LINECALLPRIVILEGE_OWNER 0x00000004L

/* LINE_CALLINFO: hDevice the call, dwParam1 the changed items. */
#define LINECALLINFOSTATE_OTHER 0x00000001L
/* One LINE_CALLINFO can set several of these bits, e.g. CALLERID|CALLEDID is 0x18000; each names
   fields to read again with lineGetCallInfo. */
#define LINECALLINFOSTATE_DEVSPECIFIC 0x00000002L
#define LINECALLINFOSTATE_BEARERMODE 0x00000004L
#define LINECALLINFOSTATE_RATE 0x00000008L
#define LINECALLINFOSTATE_MEDIAMODE 0x00000010L
#define LINECALLINFOSTATE_APPSPECIFIC 0x00000020L
#define LINECALLINFOSTATE_CALLID 0x00000040L
#define LINECALLINFOSTATE_RELATEDCALLID 0x00000080L
#define LINECALLINFOSTATE_ORIGIN 0x00000100L
#define LINECALLINFOSTATE_REASON 0x00000200L
#define LINECALLINFOSTATE_COMPLETIONID 0x00000400L
#define LINECALLINFOSTATE_NUMOWNERINCR 0x00000800L
#define LINECALLINFOSTATE_NUMOWNERDECR 0x00001000L
#define LINECALLINFOSTATE_NUMMONITORS 0x00002000L
#define LINECALLINFOSTATE_TRUNK 0x00004000L
#define LINECALLINFOSTATE_CALLERID 0x00008000L
#define LINECALLINFOSTATE_CALLEDID 0x00010000L
#define LINECALLINFOSTATE_CONNECTEDID 0x00020000L
#define LINECALLINFOSTATE_REDIRECTIONID 0x00040000L
#define LINECALLINFOSTATE_REDIRECTINGID 0x00080000L
#define LINECALLINFOSTATE_DISPLAY 0x00100000L
#define LINECALLINFOSTATE_USERUSERINFO 0x00200000L
#define LINECALLINFOSTATE_HIGHLEVELCOMP 0x00400000L
#define LINECALLINFOSTATE_LOWLEVELCOMP 0x00800000L
#define LINECALLINFOSTATE_CHARGINGINFO 0x01000000L
#define LINECALLINFOSTATE_TERMINAL 0x02000000L
#define LINECALLINFOSTATE_DIALPARAMS 0x04000000L
#define LINECALLINFOSTATE_MONITORMODES 0x08000000L
#define LINECALLINFOSTATE_TREATMENT 0x10000000L
#define LINECALLINFOSTATE_QOS 0x20000000L
#define LINECALLINFOSTATE_CALLDATA 0x40000000L

/* LINE_ADDRESSSTATE: dwParam1 the address, dwParam2 the state. */
#define LINEADDRESSSTATE_OTHER 0x00000001L
/* The same bits form the dwAddressStates mask of lineSetStatusMessages. */
#define LINEADDRESSSTATE_DEVSPECIFIC 0x00000002L
#define LINEADDRESSSTATE_INUSEZERO 0x00000004L
#define LINEADDRESSSTATE_INUSEONE 0x00000008L
#define LINEADDRESSSTATE_INUSEMANY 0x00000010L
#define LINEADDRESSSTATE_NUMCALLS 0x00000020L
#define LINEADDRESSSTATE_FORWARD 0x00000040L
#define LINEADDRESSSTATE_TERMINALS 0x00000080L
#define LINEADDRESSSTATE_CAPSCHANGE 0x00000100L

/* LINE_LINEDEVSTATE: hDevice the line, dwParam1 the state; for RINGING dwParam2 the
 * ring mode and dwParam3 the ring count of the offered call (1 for its first ring). */
#define LINEDEVSTATE_OTHER 0x00000001L
/* With RINGING, dwParam3 counts the offered call's rings from 1; the same bits form the
   dwLineStates mask of lineSetStatusMessages. */
#define LINEDEVSTATE_RINGING 0x00000002L
#define LINEDEVSTATE_CONNECTED 0x00000004L
#define LINEDEVSTATE_DISCONNECTED 0x00000008L
#define LINEDEVSTATE_MSGWAITON 0x00000010L
#define LINEDEVSTATE_MSGWAITOFF 0x00000020L
#define LINEDEVSTATE_INSERVICE 0x00000040L
#define LINEDEVSTATE_OUTOFSERVICE 0x00000080L
#define LINEDEVSTATE_MAINTENANCE 0x00000100L
#define LINEDEVSTATE_OPEN 0x00000200L
#define LINEDEVSTATE_CLOSE 0x00000400L
#define LINEDEVSTATE_NUMCALLS 0x00000800L
#define LINEDEVSTATE_NUMCOMPLETIONS 0x00001000L
#define LINEDEVSTATE_TERMINALS 0x00002000L
#define LINEDEVSTATE_ROAMMODE 0x00004000L
#define LINEDEVSTATE_BATTERY 0x00008000L
#define LINEDEVSTATE_SIGNAL 0x00010000L
#define LINEDEVSTATE_DEVSPECIFIC 0x00020000L
#define LINEDEVSTATE_REINIT 0x00040000L
#define LINEDEVSTATE_LOCK 0x00080000L
#define LINEDEVSTATE_CAPSCHANGE 0x00100000L
#define LINEDEVSTATE_CONFIGCHANGE 0x00200000L
#define LINEDEVSTATE_TRANSLATECHANGE 0x00400000L
#define LINEDEVSTATE_COMPLCANCEL 0x00800000L
#define LINEDEVSTATE_REMOVED 0x01000000L

/* LINE_MONITORDIGITS: hDevice the call, dwParam1 the digit in its low byte, dwParam2
 * the digit mode. */
#define LINEDIGITMODE_PULSE 0x00000001L
/* For LINE_MONITORDIGITS the digit is dwParam1 & 0xFF and dwParam2 holds one of these modes; being
   separate bits, DTMF and DTMFEND can be asked for together in lineMonitorDigits. */
#define LINEDIGITMODE_DTMF 0x00000002L
#define LINEDIGITMODE_DTMFEND 0x00000004L

/* CUSTOM takes its frequencies from the LINEGENERATETONE array; the other modes need none. */
#define LINETONEMODE_CUSTOM 0x00000001L
#define LINETONEMODE_RINGBACK 0x00000002L
#define LINETONEMODE_BUSY 0x00000004L
#define LINETONEMODE_BEEP 0x00000008L
#define LINETONEMODE_BILLING 0x00000010L

/* LINE_GATHERDIGITS dwParam1. */
#define LINEGATHERTERM_BUFFERFULL 0x00000001L
/* Why digit gathering stopped, given in LINE_GATHERDIGITS dwParam1. */
#define LINEGATHERTERM_TERMDIGIT 0x00000002L
#define LINEGATHERTERM_FIRSTTIMEOUT 0x00000004L
#define LINEGATHERTERM_INTERTIMEOUT 0x00000008L
#define LINEGATHERTERM_CANCEL 0x00000010L

/* LINE_GENERATE dwParam1. */
#define LINEGENERATETERM_DONE 0x00000001L
/* LINE_GENERATE ends generation started by lineGenerateDigits or lineGenerateTone with one of
   these two values. */
#define LINEGENERATETERM_CANCEL 0x00000002L

/* LINE_REQUEST dwParam1. */
#define LINEREQUESTMODE_MAKECALL 0x00000001L
#define LINEREQUESTMODE_MEDIACALL 0x00000002L
#define LINEREQUESTMODE_DROP 0x00000004L

#define LINEMEDIAMODE_UNKNOWN 0x00000002L
/* Media modes are bits, so lineOpen's dwMediaModes can combine several:
   INTERACTIVEVOICE|AUTOMATEDVOICE is 0xC. */
#define LINEMEDIAMODE_INTERACTIVEVOICE 0x00000004L
#define LINEMEDIAMODE_AUTOMATEDVOICE 0x00000008L
#define LINEMEDIAMODE_DATAMODEM 0x00000010L
#define LINEMEDIAMODE_G3FAX 0x00000020L
#define LINEMEDIAMODE_TDD 0x00000040L
#define LINEMEDIAMODE_G4FAX 0x00000080L
#define LINEMEDIAMODE_DIGITALDATA 0x00000100L
#define LINEMEDIAMODE_TELETEX 0x00000200L
#define LINEMEDIAMODE_VIDEOTEX 0x00000400L
#define LINEMEDIAMODE_TELEX 0x00000800L
#define LINEMEDIAMODE_MIXED 0x00001000L
#define LINEMEDIAMODE_ADSI 0x00002000L
#define LINEMEDIAMODE_VOICEVIEW 0x00004000L

/* LINEDEVCAPS dwBearerModes lists the bearer modes a line supports as a mask, while LINECALLPARAMS
   and LINECALLINFO dwBearerMode carry one. */
#define LINEBEARERMODE_VOICE 0x00000001L
#define LINEBEARERMODE_SPEECH 0x00000002L
#define LINEBEARERMODE_MULTIUSE 0x00000004L
#define LINEBEARERMODE_DATA 0x00000008L
#define LINEBEARERMODE_ALTSPEECHDATA 0x00000010L
#define LINEBEARERMODE_NONCALLSIGNALING 0x00000020L
#define LINEBEARERMODE_PASSTHROUGH 0x00000040L

/* dwCallParamFlags of LINECALLPARAMS; a call made with IDLE wants the line idle first. */
#define LINECALLPARAMFLAGS_SECURE 0x00000001L
/* These flags are bits and combine: SECURE|BLOCKID is 0x5. */
#define LINECALLPARAMFLAGS_BLOCKID 0x00000004L
#define LINECALLPARAMFLAGS_IDLE 0x00000008L

#define LINEADDRESSMODE_ADDRESSID 0x00000001L
#define LINEADDRESSMODE_DIALABLEADDR 0x00000002L

#define LINECALLSELECT_LINE 0x00000001L
#define LINECALLSELECT_ADDRESS 0x00000002L
#define LINECALLSELECT_CALL 0x00000004L

#define LINEPARKMODE_DIRECTED 0x00000001L
#define LINEPARKMODE_NONDIRECTED 0x00000002L

#define LINETRANSFERMODE_TRANSFER 0x00000001L
#define LINETRANSFERMODE_CONFERENCE 0x00000002L

/* Four families, unconditional, busy, no answer and busy-or-no-answer, each come in plain,
   internal, external and specific forms, one bit apiece, from 0x1 up to 0x8000. */
#define LINEFORWARDMODE_UNCOND 0x00000001L
#define LINEFORWARDMODE_UNCONDINTERNAL 0x00000002L
#define LINEFORWARDMODE_UNCONDEXTERNAL 0x00000004L
#define LINEFORWARDMODE_UNCONDSPECIFIC 0x00000008L
#define LINEFORWARDMODE_BUSY 0x00000010L
#define LINEFORWARDMODE_BUSYINTERNAL 0x00000020L
#define LINEFORWARDMODE_BUSYEXTERNAL 0x00000040L
#define LINEFORWARDMODE_BUSYSPECIFIC 0x00000080L
#define LINEFORWARDMODE_NOANSW 0x00000100L
#define LINEFORWARDMODE_NOANSWINTERNAL 0x00000200L
#define LINEFORWARDMODE_NOANSWEXTERNAL 0x00000400L
#define LINEFORWARDMODE_NOANSWSPECIFIC 0x00000800L
#define LINEFORWARDMODE_BUSYNA 0x00001000L
#define LINEFORWARDMODE_BUSYNAINTERNAL 0x00002000L
#define LINEFORWARDMODE_BUSYNAEXTERNAL 0x00004000L
#define LINEFORWARDMODE_BUSYNASPECIFIC 0x00008000L

/* How an incoming call came to the line, given in LINECALLINFO dwReason. */
#define LINECALLREASON_DIRECT 0x00000001L
#define LINECALLREASON_FWDBUSY 0x00000002L
#define LINECALLREASON_FWDNOANSWER 0x00000004L
#define LINECALLREASON_FWDUNCOND 0x00000008L
#define LINECALLREASON_PICKUP 0x00000010L
#define LINECALLREASON_UNPARK 0x00000020L
#define LINECALLREASON_REDIRECT 0x00000040L
#define LINECALLREASON_CALLCOMPLETION 0x00000080L
#define LINECALLREASON_TRANSFER 0x00000100L
#define LINECALLREASON_REMINDER 0x00000200L
#define LINECALLREASON_UNKNOWN 0x00000400L
#define LINECALLREASON_UNAVAIL 0x00000800L

#define LINECALLORIGIN_OUTBOUND 0x00000001L
#define LINECALLORIGIN_INTERNAL 0x00000002L
#define LINECALLORIGIN_EXTERNAL 0x00000004L
#define LINECALLORIGIN_UNKNOWN 0x00000010L
#define LINECALLORIGIN_UNAVAIL 0x00000020L
#define LINECALLORIGIN_CONFERENCE 0x00000040L
#define LINECALLORIGIN_INBOUND 0x00000080L

/* Party-id flags combine: a party whose name and number are both known has NAME|ADDRESS, 0xC, with
   a Size/Offset pair for each. */
#define LINECALLPARTYID_BLOCKED 0x00000001L
#define LINECALLPARTYID_OUTOFAREA 0x00000002L
#define LINECALLPARTYID_NAME 0x00000004L
#define LINECALLPARTYID_ADDRESS 0x00000008L
#define LINECALLPARTYID_PARTIAL 0x00000010L
#define LINECALLPARTYID_UNKNOWN 0x00000020L
#define LINECALLPARTYID_UNAVAIL 0x00000040L

/* String formats are numbers, not bits: UNICODE is 3, which has the ASCII and DBCS bits set, so
   dwStringFormat is tested with == rather than &. */
#define STRINGFORMAT_ASCII 0x00000001L
#define STRINGFORMAT_DBCS 0x00000002L
#define STRINGFORMAT_UNICODE 0x00000003L
#define STRINGFORMAT_BINARY 0x00000004L

/* ---- errors (negative results and LINE_REPLY dwParam2) ---- */
#define LINEERR_ALLOCATED ((int32_t)0x80000001)
/* Each error is a 32-bit value with the top bit set, cast to int32_t so it is negative:
   LINEERR_BADDEVICEID is -2147483646. No error can therefore equal 0 or a positive request id. */
#define LINEERR_BADDEVICEID ((int32_t)0x80000002)
#define LINEERR_BEARERMODEUNAVAIL ((int32_t)0x80000003)
#define LINEERR_CALLUNAVAIL ((int32_t)0x80000005)
#define LINEERR_COMPLETIONOVERRUN ((int32_t)0x80000006)
#define LINEERR_CONFERENCEFULL ((int32_t)0x80000007)
#define LINEERR_DIALBILLING ((int32_t)0x80000008)
#define LINEERR_DIALDIALTONE ((int32_t)0x80000009)
#define LINEERR_DIALPROMPT ((int32_t)0x8000000A)
#define LINEERR_DIALQUIET ((int32_t)0x8000000B)
#define LINEERR_INCOMPATIBLEAPIVERSION ((int32_t)0x8000000C)
#define LINEERR_INCOMPATIBLEEXTVERSION ((int32_t)0x8000000D)
#define LINEERR_INIFILECORRUPT ((int32_t)0x8000000E)
#define LINEERR_INUSE ((int32_t)0x8000000F)
#define LINEERR_INVALADDRESS ((int32_t)0x80000010)
#define LINEERR_INVALADDRESSID ((int32_t)0x80000011)
#define LINEERR_INVALADDRESSMODE ((int32_t)0x80000012)
#define LINEERR_INVALADDRESSSTATE ((int32_t)0x80000013)
#define LINEERR_INVALAPPHANDLE ((int32_t)0x80000014)
#define LINEERR_INVALAPPNAME ((int32_t)0x80000015)
#define LINEERR_INVALBEARERMODE ((int32_t)0x80000016)
#define LINEERR_INVALCALLCOMPLMODE ((int32_t)0x80000017)
#define LINEERR_INVALCALLHANDLE ((int32_t)0x80000018)
#define LINEERR_INVALCALLPARAMS ((int32_t)0x80000019)
#define LINEERR_INVALCALLPRIVILEGE ((int32_t)0x8000001A)
#define LINEERR_INVALCALLSELECT ((int32_t)0x8000001B)
#define LINEERR_INVALCALLSTATE ((int32_t)0x8000001C)
#define LINEERR_INVALCALLSTATELIST ((int32_t)0x8000001D)
#define LINEERR_INVALCARD ((int32_t)0x8000001E)
#define LINEERR_INVALCOMPLETIONID ((int32_t)0x8000001F)
#define LINEERR_INVALCONFCALLHANDLE ((int32_t)0x80000020)
#define LINEERR_INVALCONSULTCALLHANDLE ((int32_t)0x80000021)
#define LINEERR_INVALCOUNTRYCODE ((int32_t)0x80000022)
#define LINEERR_INVALDEVICECLASS ((int32_t)0x80000023)
#define LINEERR_INVALDEVICEHANDLE ((int32_t)0x80000024)
#define LINEERR_INVALDIALPARAMS ((int32_t)0x80000025)
#define LINEERR_INVALDIGITLIST ((int32_t)0x80000026)
#define LINEERR_INVALDIGITMODE ((int32_t)0x80000027)
#define LINEERR_INVALDIGITS ((int32_t)0x80000028)
#define LINEERR_INVALEXTVERSION ((int32_t)0x80000029)
#define LINEERR_INVALGROUPID ((int32_t)0x8000002A)
#define LINEERR_INVALLINEHANDLE ((int32_t)0x8000002B)
#define LINEERR_INVALLINESTATE ((int32_t)0x8000002C)
#define LINEERR_INVALLOCATION ((int32_t)0x8000002D)
#define LINEERR_INVALMEDIALIST ((int32_t)0x8000002E)
#define LINEERR_INVALMEDIAMODE ((int32_t)0x8000002F)
#define LINEERR_INVALMESSAGEID ((int32_t)0x80000030)
#define LINEERR_INVALPARAM ((int32_t)0x80000032)
#define LINEERR_INVALPARKID ((int32_t)0x80000033)
#define LINEERR_INVALPARKMODE ((int32_t)0x80000034)
#define LINEERR_INVALPOINTER ((int32_t)0x80000035)
#define LINEERR_INVALPRIVSELECT ((int32_t)0x80000036)
#define LINEERR_INVALRATE ((int32_t)0x80000037)
#define LINEERR_INVALREQUESTMODE ((int32_t)0x80000038)
#define LINEERR_INVALTERMINALID ((int32_t)0x80000039)
#define LINEERR_INVALTERMINALMODE ((int32_t)0x8000003A)
#define LINEERR_INVALTIMEOUT ((int32_t)0x8000003B)
#define LINEERR_INVALTONE ((int32_t)0x8000003C)
#define LINEERR_INVALTONELIST ((int32_t)0x8000003D)
#define LINEERR_INVALTONEMODE ((int32_t)0x8000003E)
#define LINEERR_INVALTRANSFERMODE ((int32_t)0x8000003F)
#define LINEERR_LINEMAPPERFAILED ((int32_t)0x80000040)
#define LINEERR_NOCONFERENCE ((int32_t)0x80000041)
#define LINEERR_NODEVICE ((int32_t)0x80000042)
#define LINEERR_NODRIVER ((int32_t)0x80000043)
#define LINEERR_NOMEM ((int32_t)0x80000044)
#define LINEERR_NOREQUEST ((int32_t)0x80000045)
#define LINEERR_NOTOWNER ((int32_t)0x80000046)
#define LINEERR_NOTREGISTERED ((int32_t)0x80000047)
#define LINEERR_OPERATIONFAILED ((int32_t)0x80000048)
#define LINEERR_OPERATIONUNAVAIL ((int32_t)0x80000049)
#define LINEERR_RATEUNAVAIL ((int32_t)0x8000004A)
#define LINEERR_RESOURCEUNAVAIL ((int32_t)0x8000004B)
#define LINEERR_REQUESTOVERRUN ((int32_t)0x8000004C)
/* Returned when dwTotalSize is below the structure's fixed part, e.g. a VARSTRING whose
   dwTotalSize is under 24. */
#define LINEERR_STRUCTURETOOSMALL ((int32_t)0x8000004D)
#define LINEERR_TARGETNOTFOUND ((int32_t)0x8000004E)
#define LINEERR_TARGETSELF ((int32_t)0x8000004F)
#define LINEERR_UNINITIALIZED ((int32_t)0x80000050)
#define LINEERR_USERUSERINFOTOOBIG ((int32_t)0x80000051)
#define LINEERR_REINIT ((int32_t)0x80000052)
#define LINEERR_ADDRESSBLOCKED ((int32_t)0x80000053)
#define LINEERR_BILLINGREJECTED ((int32_t)0x80000054)
#define LINEERR_INVALFEATURE ((int32_t)0x80000055)
#define LINEERR_NOMULTIPLEINSTANCE ((int32_t)0x80000056)

#ifdef __cplusplus
}
#endif

#endif
