/* DM3 runtime: message paths to the boards' firmware, message buffers and their typed
 * fields, clusters and components, and bus time slots of a cluster.
 *
 * A message path is opened on the device name that mntEnumMpathDevice gives, either
 * synchronous or overlapped. On a synchronous path mntSendMessage sends a command and
 * waits for its reply, which replaces the request in the same buffer. On an overlapped
 * path mntSendMessage returns at once and the buffer comes back through the path's
 * handle, a descriptor that a completion port (platform/kernel/completion_port.h)
 * watches: the runtime writes one completion record per message (the request's
 * MNT_OVERLAPPED, the bytes in its buffer, 0 or an error code). A command comes back
 * reflected (MNT_FLAG_REFLECTED, empty body) once the firmware took it, or as a failure
 * message (type MNT_MSG_FAILURE) when it refused it; an event buffer (MNT_MSG_EVENT,
 * empty body) waits on the path until an event of a component that the path asked to
 * detect arrives, and comes back holding it.
 *
 * Functions returning int give 1 on success and 0 on failure; mntGetLastError then gives
 * the calling thread's error code (Windows numbering: 6 invalid handle, 8 not enough
 * memory, 87 invalid parameter, 122 buffer too small, 2 no such device, 170 in use by
 * another path, 1 refused by the firmware, 120 not implemented: the board set has no
 * DM3 board, so every path, component and cluster call fails so), and mntErrorText a
 * text for it. The binding layer hands this code on as the caller's last error.
 *
 * All numbers in message bodies are little-endian. */
#ifndef QRVLX_DIALOGIC_MNTLIB_H
#define QRVLX_DIALOGIC_MNTLIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* A component address: board, firmware node, component and instance. Also the address
 * of a message path and of a cluster. 6 bytes, as a QT_COMPDESC field. */
typedef struct MNT_COMP_ADDR {
  unsigned char board;
  unsigned char node;
  unsigned short component;
  unsigned short instance;
} MNT_COMP_ADDR;

/* The 24-byte message header. */
typedef struct MNT_MSG_HDR {
  unsigned int type;         /* message type (MNT_MSG_*, a command or reply number) */
  unsigned int trans_id;     /* transaction id; in an event, the channel (from 1 on its board) */
  MNT_COMP_ADDR dest;        /* destination component */
  MNT_COMP_ADDR src;         /* source: the sending path, or the component of a reply */
  unsigned short flags;      /* MNT_FLAG_* */
  unsigned short body_size;  /* bytes of the body in use */
} MNT_MSG_HDR;

#define MNT_FLAG_REFLECTED 0x0001 /* a command handed back, body empty */

/* The largest body a buffer holds. */
#define MNT_MAX_BODY 2048

/* A message buffer: the header and its body. */
typedef struct MNT_MMB {
  MNT_MSG_HDR hdr;
  unsigned char body[MNT_MAX_BODY];
} MNT_MMB;

/* The record of an overlapped send; its address is the completion's overlapped value. */
typedef struct MNT_OVERLAPPED {
  unsigned long status;  /* set at completion: 0 or the error code */
  unsigned long bytes;   /* set at completion: header and body bytes in the buffer */
  MNT_MMB* mmb;          /* the buffer sent, holding the reply or event afterwards */
  void* user;            /* the caller's own */
} MNT_OVERLAPPED;

/* A message path: a descriptor, -1 for none. */
typedef int MNT_HANDLE;
#define MNT_INVALID_HANDLE (-1)

/* Field types of a field descriptor. */
#define QT_INT8 0
#define QT_UINT8 4
#define QT_UINT16 5
#define QT_UINT24 6
#define QT_UINT32 7
#define QT_CHAR 10
#define QT_COMPDESC 16 /* MNT_COMP_ADDR, 6 bytes */
#define QT_PARM 17     /* a 32-bit parameter word */

/* A field descriptor: type << 19, element count - 1 << 11, offset from the running
 * position (0..2047). */
#define QT_DESC(type, count, offset) \
  ((((unsigned long)(type)) << 19) | ((((unsigned long)(count)) - 1) << 11) | ((unsigned long)(offset)))
#define QT_DESC_TYPE(d) (((unsigned long)(d) >> 19) & 0x1F)
#define QT_DESC_COUNT(d) ((((unsigned long)(d) >> 11) & 0xFF) + 1)
#define QT_DESC_OFFSET(d) ((unsigned long)(d) & 0x7FF)

/* Message types. */
#define MNT_MSG_FAILURE 0          /* the firmware refused a command; body: 32-bit type, 32-bit error */
#define MNT_MSG_QUERY_RESOURCES 18 /* reply 19 */
#define MNT_MSG_QUERY_RESOURCES_REPLY 19
#define MNT_MSG_DETECT_EVENTS 24 /* reply 25 */
#define MNT_MSG_DETECT_EVENTS_REPLY 25
#define MNT_MSG_CANCEL_EVENTS 28 /* reply 29 */
#define MNT_MSG_CANCEL_EVENTS_REPLY 29
#define MNT_MSG_EVENT 32
#define MNT_MSG_ANSWER 4609
#define MNT_MSG_DROP 4618
#define MNT_MSG_GET_CALL_INFO 4619 /* reply 4620 */
#define MNT_MSG_CALL_INFO 4620
#define MNT_MSG_MAKE_CALL 4628
#define MNT_MSG_RELEASE 4636
#define MNT_MSG_REJECT 4637
#define MNT_MSG_H245_NONSTD_CMD 7680
#define MNT_MSG_H245_USER_INPUT 7681

/* Component attributes. */
#define MNT_ATTR_NETTSC 30
#define MNT_ATTR_SCBUS 256

/* Event codes of an event body (word 1). */
#define MNT_EVT_CALL_NULL 4656
#define MNT_EVT_CALL_ACCEPTED 4657
#define MNT_EVT_CALL_CONNECTED 4658
#define MNT_EVT_CALL_CONNECTED_PEND_XFER 4659
#define MNT_EVT_CALL_DELIVERED 4660
#define MNT_EVT_CALL_DIALING 4661
#define MNT_EVT_CALL_DISCONNECTED 4662
#define MNT_EVT_CALL_DIAL_READY 4663
#define MNT_EVT_CALL_FAILED 4664
#define MNT_EVT_CALL_IDLE 4665
#define MNT_EVT_CALL_INITIATED 4666
#define MNT_EVT_CALL_OFFERED 4667
#define MNT_EVT_CALL_HOLD 4668
#define MNT_EVT_CALL_ON_HOLD_PEND_XFER 4669
#define MNT_EVT_CALL_ORIGINATED 4670
#define MNT_EVT_CALL_PROCEEDING 4671
#define MNT_EVT_CALL_UNKNOWN 4672
#define MNT_EVT_CALL_ALERTING 4673
#define MNT_EVT_CHAN_FIRST 4704 /* channel states 4704..4714 */
#define MNT_EVT_CHAN_LAST 4714
/* An event body: six 32-bit words, then for 7680/7681 a 16-bit data length at 52 and
 * 256 data bytes at 54. */
#define MNT_EVT_WORDS 6
#define MNT_EVT_H245_LENGTH_AT 52
#define MNT_EVT_H245_DATA_AT 54
#define MNT_EVT_H245_DATA_MAX 256

/* Law codes of a time-slot assignment. */
#define MNT_LAW_ALAW 1
#define MNT_LAW_MULAW 2

/* Message paths. index counts the runtime's path devices from 0; none left: 0 and
 * error 2. */
int mntEnumMpathDevice(unsigned int index, char* name, unsigned int size);
/* overlapped 0: synchronous path; else overlapped. MNT_INVALID_HANDLE on failure. */
MNT_HANDLE mntOpenMpath(const char* name, int overlapped);
int mntCloseMpath(MNT_HANDLE path);
int mntGetMpathAddr(MNT_HANDLE path, MNT_COMP_ADDR* addr);
/* enable 1: when the path closes (or the process ends) the firmware frees what the path
 * took: components in use, clusters, assigned slots, events it detects. 0 cancels. */
int mntSetExitNotify(MNT_HANDLE path, int enable);
/* overlapped NULL on a synchronous path, a record carrying mmb on an overlapped one. */
int mntSendMessage(MNT_HANDLE path, MNT_MMB* mmb, MNT_OVERLAPPED* overlapped);

/* Buffers. body_size above MNT_MAX_BODY fails. A new or cleared buffer is all zero. */
MNT_MMB* mntAllocateMMB(unsigned int body_size);
int mntClearMMB(MNT_MMB* mmb);
int mntFreeMMB(MNT_MMB* mmb);
unsigned int mntTransGen(void);

/* Fields, laid end to end from *position (body offset), which moves past the field:
 * the field goes at *position + the descriptor's offset. value points at count
 * elements in the caller's form: unsigned char for QT_INT8/QT_UINT8/QT_CHAR, unsigned
 * short for QT_UINT16, unsigned int for QT_UINT24 (low 24 bits)/QT_UINT32/QT_PARM,
 * MNT_COMP_ADDR for QT_COMPDESC. A field past the body fails with 122; Get also fails
 * past the body in use. Put extends the body in use. */
int qMsgVarFieldPut(MNT_MMB* mmb, unsigned long descriptor, unsigned long* position, const void* value);
int qMsgVarFieldGet(const MNT_MMB* mmb, unsigned long descriptor, unsigned long* position, void* value);

/* Components. mntCompFind fails with 87 when the board does not exist. */
int mntCompFind(MNT_HANDLE path, unsigned int board, unsigned int attribute, MNT_COMP_ADDR* comp);
int mntCompUse(MNT_HANDLE path, const MNT_COMP_ADDR* comp);
int mntCompUnuse(MNT_HANDLE path, const MNT_COMP_ADDR* comp);

/* Clusters: one per IP channel (instance counts a board's channels from 0). */
int mntClusterAllocate(MNT_HANDLE path, unsigned int board, unsigned int instance, MNT_COMP_ADDR* cluster);
int mntClusterFree(MNT_HANDLE path, const MNT_COMP_ADDR* cluster);
int mntClusterCompByAttr(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, unsigned int attribute, MNT_COMP_ADDR* comp);
/* The bus time slot the cluster transmits on. */
int mntClusterSlotInfo(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, long* tx_slot);
/* Listen: assign the slot to the cluster's bus component, then activate the cluster. */
int mntClusterTSAssign(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, const MNT_COMP_ADDR* bus_comp, long slot,
                       unsigned int law, unsigned int idle_code);
int mntClusterTSUnassign(MNT_HANDLE path, const MNT_COMP_ADDR* cluster, const MNT_COMP_ADDR* bus_comp);
int mntClusterActivate(MNT_HANDLE path, const MNT_COMP_ADDR* cluster);
int mntClusterDeactivate(MNT_HANDLE path, const MNT_COMP_ADDR* cluster);

/* The error of the calling thread's last failing call, and a text for a code. */
unsigned long mntGetLastError(void);
const char* mntErrorText(unsigned long code);

#ifdef __cplusplus
}
#endif

#endif
