/* Voice family of the Dialogic runtime: voice channels and boards, play and record
 * through transfer lists, termination tables, digits, dialling and call progress,
 * hook and wink, tones, speed and volume, parameters, caller identity and time-slot
 * routing.
 *
 * Operations started with EV_ASYNC return 0 at once and later deliver exactly one
 * completion event (TDX_*) to the handlers registered with sr_enbhdlr(); the reason it
 * ended is read with ATDX_TERMMSK(). Started with EV_SYNC they return when the
 * operation has ended and deliver no event. Every function returns -1 on failure; the
 * device's ATDV_LASTERR() and ATDV_ERRMSGP() then tell why (EDX_BUSY when the channel
 * already runs an operation).
 *
 * File handles in transfer lists (io_fhandle) are Linux file descriptors: those that
 * dx_fileopen() returns and those of the operating system are the same kind. */
#ifndef QRVLX_DIALOGIC_DXXXLIB_H
#define QRVLX_DIALOGIC_DXXXLIB_H

#include "srllib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- events ---- */
#define TDX_PLAY 0x81
#define TDX_RECORD 0x82
#define TDX_GETDIG 0x83
#define TDX_DIAL 0x84
#define TDX_CALLP 0x85
#define TDX_CST 0x86
#define TDX_SETHOOK 0x87
#define TDX_WINK 0x88
#define TDX_ERROR 0x89
#define TDX_PLAYTONE 0x8A

/* Data of a TDX_CST event. */
typedef struct DX_CST {
  unsigned short cst_event;
  unsigned short cst_data;
} DX_CST;

/* Call-status event codes (cst_event). */
#define DE_RINGS 1     /* cst_data bit 0: caller identity available */
#define DE_SILON 2
#define DE_SILOF 3
#define DE_LCON 4
#define DE_LCOF 5
#define DE_WINK 6
#define DE_RNGOFF 7
#define DE_DIGITS 8    /* cst_data: the digit */
#define DE_DIGOFF 9
#define DE_LCREV 13
#define DE_TONEON 17   /* cst_data: the tone template id */
#define DE_TONEOFF 18
#define DE_STOPRINGS 19

/* Event mask of dx_setevtmsk(). */
#define DM_RINGS 0x0001
#define DM_SILOF 0x0002
#define DM_SILON 0x0004
#define DM_LCOFF 0x0008
#define DM_LCON 0x0010
#define DM_WINK 0x0020
#define DM_RNGOFF 0x0040
#define DM_DIGITS 0x0080
#define DM_DIGOFF 0x0100
#define DM_LCREV 0x0200

/* ---- termination reasons (ATDX_TERMMSK) ---- */
#define TM_NORMTERM 0x00000
#define TM_MAXDTMF 0x00001
#define TM_MAXSIL 0x00002
#define TM_MAXNOSIL 0x00004
#define TM_LCOFF 0x00008
#define TM_IDDTIME 0x00010
#define TM_MAXTIME 0x00020
#define TM_DIGIT 0x00040
#define TM_PATTERN 0x00080
#define TM_USRSTOP 0x00100
#define TM_EOD 0x00200
#define TM_TONE 0x02000
#define TM_ERROR 0x80000

/* ---- transfer list ---- */
#define IO_DEV 0x00  /* io_fhandle is a file descriptor */
#define IO_CONT 0x01 /* the next entry follows in memory */
#define IO_LINK 0x02 /* the next entry is io_nextp */
#define IO_EOT 0x04  /* last entry */
#define IO_MEM 0x08  /* io_bufp holds the data */
#define IO_UIO 0x10  /* read and written through the dx_setuio() functions */

typedef struct DX_IOTT {
  unsigned short io_type;
  unsigned short rfu;
  int io_fhandle;
  char* io_bufp;
  unsigned long io_offset;
  long io_length; /* -1: to the end of the file */
  struct DX_IOTT* io_nextp;
  struct DX_IOTT* io_prevp;
} DX_IOTT;

/* User I/O functions for IO_UIO entries. A read of 0 bytes ends the data. */
typedef struct DX_UIO {
  int (*u_read)(int fd, char* ptr, unsigned cnt);
  int (*u_write)(int fd, char* ptr, unsigned cnt);
  long (*u_seek)(int fd, long offset, int whence);
} DX_UIO;

/* ---- termination table ---- */
#define DX_MAXDTMF 1
#define DX_MAXSIL 2
#define DX_MAXNOSIL 3
#define DX_LCOFF 4
#define DX_IDDTIME 5
#define DX_MAXTIME 6
#define DX_DIGMASK 7
#define DX_PMOFF 8
#define DX_PMON 9
#define DX_DIGTYPE 10
#define DX_TONE 12

/* tp_flags. Lengths count 100 ms units unless TF_10MS is set. */
#define TF_EDGE 0x00
#define TF_LEVEL 0x01   /* a condition already true at the start ends the operation */
#define TF_CLREND 0x02
#define TF_CLRBEG 0x04
#define TF_USE 0x08     /* digits already buffered count */
#define TF_SETINIT 0x10
#define TF_10MS 0x20
#define TF_FIRST 0x40
#define TF_MAXDTMF (TF_LEVEL | TF_USE)
#define TF_MAXSIL TF_USE
#define TF_MAXNOSIL TF_USE
#define TF_LCOFF (TF_LEVEL | TF_USE | TF_CLREND)
#define TF_IDDTIME TF_EDGE
#define TF_MAXTIME TF_EDGE
#define TF_DIGMASK TF_LEVEL
#define TF_TONE (TF_LEVEL | TF_USE | TF_CLREND)

#define DX_TONEOFF 0
#define DX_TONEON 1

typedef struct DV_TPT {
  unsigned short tp_type; /* IO_CONT, IO_LINK or IO_EOT */
  unsigned short tp_termno;
  unsigned short tp_length;
  unsigned short tp_flags;
  unsigned short tp_data;
  unsigned short rfu;
  struct DV_TPT* tp_nextp;
} DV_TPT;

/* Digit mask bits (DX_DIGMASK). */
#define DM_D 0x0001
#define DM_1 0x0002
#define DM_2 0x0004
#define DM_3 0x0008
#define DM_4 0x0010
#define DM_5 0x0020
#define DM_6 0x0040
#define DM_7 0x0080
#define DM_8 0x0100
#define DM_9 0x0200
#define DM_0 0x0400
#define DM_S 0x0800
#define DM_P 0x1000
#define DM_A 0x2000
#define DM_B 0x4000
#define DM_C 0x8000

/* ---- play and record modes ---- */
#define MD_ADPCM 0x0000
#define MD_PCM 0x0100
#define RM_ALAW 0x0020
#define RM_SR6 0x2000
#define RM_SR8 0x4000
#define RM_TONE 0x0001 /* record: beep first */
#define PM_TONE 0x0001
#define DX_CALLP 0x0001 /* dx_dial: call progress analysis */

typedef struct DX_XPB {
  unsigned short wFileFormat;
  unsigned short wDataFormat;
  unsigned long nSamplesPerSec; /* rate code DRT_* */
  unsigned short wBitsPerSample;
} DX_XPB;

#define FILE_FORMAT_VOX 1
#define FILE_FORMAT_WAVE 2
#define DATA_FORMAT_DIALOGIC_ADPCM 1
#define DATA_FORMAT_ALAW 3
#define DATA_FORMAT_MULAW 7
#define DATA_FORMAT_PCM 8
#define DRT_6KHZ 0x30
#define DRT_8KHZ 0x40
#define DRT_11KHZ 0x58

/* ---- digits ---- */
#define LEN_DIGBUF 31
typedef struct DV_DIGIT {
  char dg_value[LEN_DIGBUF + 1];
  char dg_type[LEN_DIGBUF + 1];
} DV_DIGIT;

#define DM_DTMF 0x01
#define DM_LPD 0x02
#define DM_APD 0x04
#define DM_MF 0x08
#define DM_DPD 0x10
#define DM_DPDZ 0x20
#define DG_DTMF 0
#define DG_LPD 1
#define DG_APD 2
#define DG_MF 3
#define DG_DPD 4
#define DG_USER1 5

/* ---- call progress ---- */
typedef struct DX_CAP {
  unsigned short ca_nbrdna;
  unsigned short ca_stdely;
  unsigned short ca_cnosig;
  unsigned short ca_lcdly;
  unsigned short ca_lcdly1;
  unsigned short ca_hedge;
  unsigned short ca_cnosil;
  unsigned short ca_lo1tola;
  unsigned short ca_lo1tolb;
  unsigned short ca_lo2tola;
  unsigned short ca_lo2tolb;
  unsigned short ca_hi1tola;
  unsigned short ca_hi1tolb;
  unsigned short ca_lo1bmax;
  unsigned short ca_lo2bmax;
  unsigned short ca_hi1bmax;
  unsigned short ca_nsbusy;
  unsigned short ca_logltch;
  unsigned short ca_higltch;
  unsigned short ca_lo1rmax;
  unsigned short ca_lo2rmin;
  unsigned short ca_intflg;
  unsigned short rfu1;
  unsigned short rfu2;
  unsigned short rfu3;
  unsigned short rfu4;
  unsigned short rfu5;
  unsigned short ca_hisiz;
  unsigned short ca_alowmax;
  unsigned short ca_blowmax;
  unsigned short ca_nbrbeg;
  unsigned short ca_hi1ceil;
  unsigned short ca_lo1ceil;
  unsigned short ca_lowerfrq;
  unsigned short ca_upperfrq;
  unsigned short ca_timefrq;
  unsigned short ca_rejctfrq;
  unsigned short ca_maxansr;
  unsigned short ca_ansrdgl;
  unsigned short ca_mxtimefrq;
  unsigned short ca_lower2frq;
  unsigned short ca_upper2frq;
  unsigned short ca_time2frq;
  unsigned short ca_mxtime2frq;
  unsigned short ca_lower3frq;
  unsigned short ca_upper3frq;
  unsigned short ca_time3frq;
  unsigned short ca_mxtime3frq;
  unsigned short ca_dtn_pres;
  unsigned short ca_dtn_npres;
  unsigned short ca_dtn_deboff;
  unsigned short ca_pamd_failtime;
  unsigned short ca_pamd_minring;
  unsigned char ca_pamd_spdval;
  unsigned char ca_pamd_qtemp;
  unsigned short ca_noanswer;
  unsigned short ca_maxintering;
} DX_CAP;

#define DX_OPTEN 1
#define DX_OPTDIS 2
#define DX_OPTNOCON 3
#define DX_PVDENABLE 4
#define DX_PVDOPTEN 5
#define DX_PVDOPTNOCON 6
#define DX_PAMDENABLE 7
#define DX_PAMDOPTEN 8
#define PAMD_FULL 1
#define PAMD_QUICK 2
#define PAMD_QUAL1TMP 11
#define PAMD_QUAL2TMP 12

/* Call-progress results (ATDX_CPTERM) and connection types (ATDX_CONNTYPE). */
#define CR_BUSY 7
#define CR_NOANS 8
#define CR_NORB 9
#define CR_CNCT 10
#define CR_CEPT 11
#define CR_STOPD 12
#define CR_NODIALTONE 17
#define CR_FAXTONE 18
#define CR_ERROR 0x100
#define CON_CAD 1
#define CON_LPC 2
#define CON_PVD 3
#define CON_PAMD 4

/* ---- hook ---- */
#define DX_ONHOOK 0
#define DX_OFFHOOK 1

/* ---- tones ---- */
typedef struct TN_GEN {
  unsigned short tg_dflag; /* TN_SINGLE or TN_DUAL */
  unsigned short tg_freq1;
  unsigned short tg_freq2;
  short tg_ampl1;
  short tg_ampl2;
  short tg_dur; /* 10 ms units, TN_INFINITE for ever */
} TN_GEN;

#define TN_SINGLE 0
#define TN_DUAL 1
#define TN_INFINITE (-1)
#define TN_LEADING 1
#define TN_TRAILING 2
#define DM_TONEON 0x01
#define DM_TONEOFF 0x02

/* Built-in call-progress tone ids changed by dx_chgfreq/dx_chgdur/dx_chgrepcnt. */
#define TID_DIAL_LCL 250
#define TID_DIAL_INTL 251
#define TID_DIAL_XTRA 252
#define TID_BUSY1 253
#define TID_RNGBK1 254
#define TID_BUSY2 255
#define TID_RNGBK2 256
#define TID_FAX1 258
#define TID_FAX2 259

/* ---- speed and volume ---- */
typedef struct DX_SVMT {
  char decrease[10];
  char origin;
  char increase[10];
} DX_SVMT;

typedef struct DX_SVCB {
  unsigned short type;  /* SV_SPEEDTBL or SV_VOLUMETBL, or'ed with SV_ABSPOS/SV_RELCURPOS */
  short adjsize;
  unsigned char digit;
  unsigned char digtype;
} DX_SVCB;

#define SV_SPEEDTBL 0x01
#define SV_VOLUMETBL 0x02
#define SV_ABSPOS 0x00
#define SV_RELCURPOS 0x10
#define SV_TOGGLE 0x20
#define SV_TOGORIGIN 3 /* adjsize of SV_TOGGLE: back to the origin */

/* ---- parameters ---- */
#define DXCH_RINGCNT 0x28000001UL
#define DXBD_FLASHTM 0x2080040EUL

/* ---- caller identity ---- */
#define CLIDINFO_CALLID 1
#define CLIDINFO_DIALEDNUM 3
#define CLIDINFO_NAME 7

/* ---- line state (ATDX_LINEST) and channel state (ATDX_STATE) ---- */
#define RLS_SILENCE 0x80 /* no sound on the line */
#define RLS_DTMF 0x40    /* a DTMF tone is present */
#define RLS_LCSENSE 0x20 /* no loop current */
#define RLS_RING 0x10    /* not ringing */
#define RLS_HOOK 0x08    /* on hook */
#define RLS_RINGBK 0x04  /* ring-back present */
#define CS_IDLE 1
#define CS_PLAY 2
#define CS_RECD 3
#define CS_DIAL 4
#define CS_GTDIG 5
#define CS_TONE 6
#define CS_HOOK 7
#define CS_WINK 8
#define CS_CALL 9

/* ---- bus routing and device information ---- */
typedef struct SC_TSINFO {
  unsigned long sc_numts;
  long* sc_tsarrayp;
} SC_TSINFO;

typedef struct CT_DEVINFO {
  unsigned long ct_prodid;
  unsigned char ct_devfamily;
  unsigned char ct_devmode;
  unsigned char ct_nettype;
  unsigned char ct_busmode;
  unsigned char ct_busencoding;
  unsigned char ct_rfu[7];
} CT_DEVINFO;

#define CT_DFD41D 1
#define CT_DMRESOURCE 1
#define CT_DMNETWORK 2
#define CT_NTNONE 0
#define CT_NTANALOG 1
#define CT_NTT1 2
#define CT_NTE1 3
#define CT_BMPEB 0
#define CT_BMSCBUS 1
#define CT_BEULAW 0
#define CT_BEALAW 1

/* ---- error numbers (ATDV_LASTERR of voice devices) ---- */
#define EDX_NOERROR 0
#define EDX_SYSTEM 1
#define EDX_FWERROR 2
#define EDX_TIMEOUT 3
#define EDX_BADIOTT 4
#define EDX_BADTPT 5
#define EDX_BADPARM 6
#define EDX_BADDEV 7
#define EDX_BADPROD 8
#define EDX_BUSY 9
#define EDX_IDLE 10
#define EDX_NOSUPPORT 11
#define EDX_XPBPARM 12
#define EDX_BADWAVEFILE 13
#define EDX_TONEID 14
#define EDX_SVADJBLKS 15
#define EDX_SVMTRANGE 16
#define EDX_SVMTSIZE 17
#define EDX_DIGTYPE 18
#define EDX_NOTIMP 19
#define EDX_CLIDINFO 128
#define EDX_CLIDBLK 129
#define EDX_CLIDOOA 130

/* ---- functions ---- */
int dx_open(const char* namep, int oflags);
int dx_close(int dev);
int dx_play(int dev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode);
int dx_playiottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_rec(int dev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode);
int dx_reciottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_mreciottdata(int dev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode,
                    SC_TSINFO* tsinfop);
int dx_setuio(DX_UIO uioblk);
int dx_setchxfercnt(int dev, int bufsize_id);
int dx_getdig(int dev, DV_TPT* tptp, DV_DIGIT* digitp, unsigned short mode);
int dx_clrdigbuf(int dev);
int dx_setdigtyp(int dev, unsigned short dmask);
int dx_dial(int dev, const char* dialstrp, DX_CAP* capp, unsigned short mode);
int dx_sethook(int dev, int hookstate, unsigned short mode);
int dx_wink(int dev, unsigned short mode);
int dx_stopch(int dev, unsigned short mode);
int dx_setevtmsk(int dev, unsigned int mask);
int dx_setparm(int dev, unsigned long parm, void* valuep);
int dx_getparm(int dev, unsigned long parm, void* valuep);
int dx_bldtngen(TN_GEN* tngenp, unsigned short freq1, unsigned short freq2, short ampl1,
                short ampl2, short duration);
int dx_playtone(int dev, TN_GEN* tngenp, DV_TPT* tptp, int mode);
int dx_bldst(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int mode);
int dx_blddt(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2,
             unsigned int fq2dev, unsigned int mode);
int dx_bldstcad(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int ontime,
                unsigned int ontdev, unsigned int offtime, unsigned int oftdev,
                unsigned int repcnt);
int dx_blddtcad(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2,
                unsigned int fq2dev, unsigned int ontime, unsigned int ontdev,
                unsigned int offtime, unsigned int oftdev, unsigned int repcnt);
int dx_addtone(int dev, unsigned char digit, unsigned char digtype);
int dx_enbtone(int dev, unsigned int tid, unsigned int evt_mask);
int dx_distone(int dev, unsigned int tid, unsigned int evt_mask);
int dx_deltones(int dev);
int dx_chgfreq(int tonetype, int fq1, int dv1, int fq2, int dv2);
int dx_chgdur(int tonetype, int on, int ondv, int off, int offdv);
int dx_chgrepcnt(int tonetype, int repcnt);
int dx_initcallp(int dev);
int dx_setsvmt(int dev, unsigned short tabletype, DX_SVMT* svmtp, unsigned short flag);
int dx_getsvmt(int dev, unsigned short tabletype, DX_SVMT* svmtp);
int dx_adjsv(int dev, unsigned short tabletype, unsigned short action, unsigned short adjsize);
int dx_setsvcond(int dev, unsigned short numblk, DX_SVCB* svcbp);
int dx_clrsvcond(int dev);
int dx_getcursv(int dev, int* curvolp, int* curspeedp);
int dx_gtcallid(int dev, unsigned char* bufferp);
int dx_gtextcallid(int dev, int infotype, unsigned char* bufferp);
int dx_getctinfo(int dev, CT_DEVINFO* ct_devinfop);
int dx_getxmitslot(int dev, SC_TSINFO* sc_tsinfop);
int dx_listen(int dev, SC_TSINFO* sc_tsinfop);
int dx_unlisten(int dev);
int ag_getxmitslot(int dev, SC_TSINFO* sc_tsinfop);
int ag_listen(int dev, SC_TSINFO* sc_tsinfop);
int ag_unlisten(int dev);

/* Files in the runtime's own layer; oflags are the <fcntl.h> O_* flags. Results are
 * non-negative or -1 with dx_fileerrno() telling the error. */
#ifndef O_BINARY
#define O_BINARY 0
#endif
int dx_fileopen(const char* filep, int oflags, int pmode);
int dx_fileclose(int handle);
int dx_fileread(int handle, void* buffp, unsigned int count);
int dx_filewrite(int handle, const void* buffp, unsigned int count);
long dx_fileseek(int handle, long offset, int origin);
int dx_filechsize(int handle, long size);
int dx_filecommit(int handle);
int dx_fileerrno(void);

long ATDX_TERMMSK(int dev);
long ATDX_BUFDIGS(int dev);
long ATDX_CPTERM(int dev);
long ATDX_CONNTYPE(int dev);
long ATDX_CPERROR(int dev);
long ATDX_HOOKST(int dev);
long ATDX_LINEST(int dev);
long ATDX_STATE(int dev);
long ATDX_TRCOUNT(int dev);
long ATDX_FWVER(int dev);
long ATDX_CHNUM(int dev);
long ATDX_ANSRSIZ(int dev);

#ifdef __cplusplus
}
#endif

#endif
