/* Fax family of the Dialogic runtime. Only the channel-type query is used (by the
 * board scan): ATFX_CHTYPE() of a voice channel gives DFS_FAX40 when its board was
 * configured with fax resources (Fax=1 in the board set), and fails otherwise. */
#ifndef QRVLX_DIALOGIC_FAXLIB_H
#define QRVLX_DIALOGIC_FAXLIB_H

#ifdef __cplusplus
extern "C" {
#endif

#define DFS_FAX40 0x3400
#define DFS_FAX40E 0x3401
#define DFS_FAX40EPLUS 0x3402

long ATFX_CHTYPE(int dev);

#ifdef __cplusplus
}
#endif

#endif
