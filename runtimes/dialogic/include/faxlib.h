/* Fax family of the Dialogic runtime. Only the channel-type query is used (by the
 * board scan); the simulated boards have no fax resources, so the fax library
 * exports nothing and every call fails through the binding layer. */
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
