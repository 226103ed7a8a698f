/* SWDMX: software demultiplexer of stream files. An instance reads a transport-stream file
 * itself and hands the payload of each PES packet of one PID, with its PTS, to the caller's
 * callback on the instance's own thread, then one end of stream. */
#ifndef QZ_SWDMX_H
#define QZ_SWDMX_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (4 bytes): zero. */
typedef struct {
    QZ_U32 u32Reserved;
} QZ_SWDMX_InitParams_t;

#define QZ_SWDMX_PTS_NONE 0xFFFFFFFFFFFFFFFFull

/* One elementary-stream unit: the PES payload of the instance's PID (u32Len bytes at pu8Data,
 * valid during the call only), its PTS (90 kHz, QZ_SWDMX_PTS_NONE when the packet has none),
 * a flag (0) and the end of stream (1 with no data, once, at the end of the file). The
 * callback may block: that holds the file's reading back. The result is not used. */
typedef QZ_U32 (*QZ_SWDMX_EsCallback_pfn)(QZ_HANDLE hSource, QZ_U8* pu8Data, QZ_U32 u32Len, QZ_U32 u32Reserved,
                                          QZ_U64 u64Pts, QZ_U8 u8Flag, QZ_U8 bEos);

/* Open record (12 bytes on the 32-bit target): the file, as the caller names it, and the PID
 * whose PES packets are delivered. The packet size (188, 192, 204) is found from the file. */
typedef struct {
    const char* pszFileName;
    QZ_U16 u16Pid;
    QZ_U16 u16Reserved;
    QZ_SWDMX_EsCallback_pfn pfnCallback;
} QZ_SWDMX_OpenParams_t;

/* Init nests with DeInit; a null record is accepted. DeInit closes what is still open. */
QZ_RESULT QZ_SWDMX_Init(const QZ_SWDMX_InitParams_t* pstInitParams);
QZ_RESULT QZ_SWDMX_DeInit(void);
/* u32Level: a QZ_DBG_LEVEL_e. */
QZ_RESULT QZ_SWDMX_SetDebugLevel(QZ_U32 u32Level);
/* Starts delivering at once. A file that cannot be opened or holds no transport stream:
 * QZ_ERR_FAILED; a null record, file name or callback, or a PID above 0x1FFE:
 * QZ_ERR_INVALID_PARAMETER. */
QZ_RESULT QZ_SWDMX_Open(const QZ_SWDMX_OpenParams_t* pstOpenParams, QZ_HANDLE* phSwdmx);
/* Ends the instance; returns once its thread has ended (a callback that blocks must be let
 * go first). Called from the instance's own callback it does not wait for itself. */
QZ_RESULT QZ_SWDMX_Close(QZ_HANDLE hSwdmx);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_SWDMX_InitParams_t) == 4, "SWDMX init record");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_SWDMX_OpenParams_t) == 12, "SWDMX open record");
static_assert(offsetof(QZ_SWDMX_OpenParams_t, u16Pid) == 4, "SWDMX open record: PID");
static_assert(offsetof(QZ_SWDMX_OpenParams_t, pfnCallback) == 8, "SWDMX open record: callback");
#endif
#endif

#endif /* QZ_SWDMX_H */
