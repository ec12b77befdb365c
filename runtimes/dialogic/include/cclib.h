/* ISDN (PRI) call control of the simulated boards: the call-setup block, the events a
 * line device reports and the cause values calls end with.
 *
 * A line device is opened with cc_Open on a time slot of a board in ISDN mode
 * ("dtiB1T1") or on the board itself ("dtiB1", for the protocol trace only). Events
 * of a line device are delivered like every other device's (sr_enbhdlr); their data is
 * the runtime's: read the call reference with cc_GetCRN and the result (for
 * CCEV_DISCONNECTED the release cause) with cc_ResultValue. The first 32-bit word of
 * the data is the call reference. */
#ifndef QRVLX_DIALOGIC_CCLIB_H
#define QRVLX_DIALOGIC_CCLIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Events of a line device. */
#define CCEV_TASKFAIL 2049
#define CCEV_ANSWERED 2050
#define CCEV_ACCEPT 2052
#define CCEV_DROPCALL 2053
#define CCEV_RESTART 2054
#define CCEV_CALLINFO 2055
#define CCEV_REQANI 2056
#define CCEV_SETCHANSTATE 2057
#define CCEV_FACILITY_ACK 2058
#define CCEV_FACILITY_REJ 2059
#define CCEV_MOREDIGITS 2060
#define CCEV_SETBILLING 2062
#define CCEV_ALERTING 2081
#define CCEV_CONNECTED 2082
#define CCEV_ERROR 2083
#define CCEV_OFFERED 2084
#define CCEV_DISCONNECTED 2086
#define CCEV_PROCEEDING 2087
#define CCEV_PROGRESSING 2088
#define CCEV_USRINFO 2089
#define CCEV_FACILITY 2090
#define CCEV_CONGESTION 2091
#define CCEV_D_CHAN_STATUS 2094
#define CCEV_NOUSRINFOBUF 2096
#define CCEV_NOFACILITYBUF 2097
#define CCEV_BLOCKED 2098
#define CCEV_UNBLOCKED 2099
#define CCEV_ISDNMSG 2100
#define CCEV_NOTIFY 2101
#define CCEV_L2FRAME 2102
#define CCEV_L2BFFRFULL 2103
#define CCEV_L2NOBFFR 2104

/* Release causes (the network's numbering) and the runtime's own. */
#define CC_CAUSE_NORMAL_CLEARING 16
#define CC_CAUSE_USER_BUSY 17
#define CC_CAUSE_NO_USER_RESPONDING 18
#define CC_CAUSE_CALL_REJECTED 21
#define CC_CAUSE_NOT_SUPPORTED 170 /* the protocol does not offer the request */
#define CC_CAUSE_BAD_STATE 171     /* the call is not in a state for the request */
#define CC_CAUSE_BAD_CALL 172      /* no such call reference */
#define CC_CAUSE_BAD_PARAMETER 173

/* cc_GetANI and cc_GetDNIS write at most this many bytes, the terminating zero
 * included: a longer number is cut. */
#define CC_NUMBER_BUFFER 48

/* The value cc_SetParm gives a line-device parameter: a 32-bit number. */
typedef struct CC_PARM {
  int intvalue;
} CC_PARM;

/* The parameters of an outgoing call (127 bytes, no padding: fields are addressed by
 * offset). Number texts are zero-terminated within their 32 bytes; the runtime never
 * reads past a field. */
#define CC_PHONE_FIELD 32
#pragma pack(push, 1)
typedef struct MAKECALL_BLK {
  unsigned char BC_xfer_cap;
  unsigned char BC_xfer_mode;
  unsigned char BC_xfer_rate;
  unsigned char usrinfo_layer1_protocol;
  unsigned char usr_rate;
  unsigned char destination_number_type;
  unsigned char destination_number_plan;
  unsigned char destination_sub_number_type;
  unsigned char destination_sub_number_plan;
  char destination_sub_phone_number[CC_PHONE_FIELD];
  unsigned char origination_number_type;
  unsigned char origination_number_plan;
  char origination_phone_number[CC_PHONE_FIELD];
  unsigned char origination_sub_number_type;
  unsigned char origination_sub_number_plan;
  char origination_sub_phone_number[CC_PHONE_FIELD];
  unsigned char facility_feature_service;
  unsigned char facility_coding_value;
  unsigned int completion_point;
  unsigned int rfu[3];
} MAKECALL_BLK;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(MAKECALL_BLK) == 127, "MAKECALL_BLK is 127 bytes");
static_assert(__builtin_offsetof(MAKECALL_BLK, destination_sub_phone_number) == 9, "field offset");
static_assert(__builtin_offsetof(MAKECALL_BLK, origination_number_type) == 41, "field offset");
static_assert(__builtin_offsetof(MAKECALL_BLK, origination_phone_number) == 43, "field offset");
static_assert(__builtin_offsetof(MAKECALL_BLK, origination_sub_number_type) == 75, "field offset");
static_assert(__builtin_offsetof(MAKECALL_BLK, origination_sub_phone_number) == 77, "field offset");
static_assert(__builtin_offsetof(MAKECALL_BLK, facility_feature_service) == 109, "field offset");
static_assert(__builtin_offsetof(MAKECALL_BLK, completion_point) == 111, "field offset");
#else
_Static_assert(sizeof(MAKECALL_BLK) == 127, "MAKECALL_BLK is 127 bytes");
#endif

#ifdef __cplusplus
}
#endif

#endif
