/* A/V synchronisation module of the QZ API: one sync per playback path, with an STC that
 * runs at 90 kHz, locked to the PCR of the chosen PID in the PCR modes. */
#ifndef QZ_SYNC_H
#define QZ_SYNC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_SYNC_MAX_PATHS 2

typedef enum {
    E_QZ_SYNC_MODE_FREERUN = 0,
    E_QZ_SYNC_MODE_PCR_MASTER = 1,
    E_QZ_SYNC_MODE_PCR_AUDIO_AUTO = 2,
    E_QZ_SYNC_MODE_AUDIO_MASTER = 3,
    E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER = 4,
    E_QZ_SYNC_MODE_FPTS_INIT_AUDIO_MASTER = 5,
    E_QZ_SYNC_MODE_VIDEO_MASTER = 6,
    E_QZ_SYNC_MODE_NUM = 7,
} QZ_SYNC_SyncMode_e;

typedef struct {
    QZ_U16 u16Size; /* 2 */
} QZ_SYNC_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 ePlaybackPath;
} QZ_SYNC_OpenParams_t;

/* The 16-byte mode record. Modes 1 and 2: {u32 demultiplexer path, u32 0, u16 PCR PID, u16 0,
 * u32 audio handle}; mode 3: {u32 audio handle}; modes 4 to 6: {u32 video, u32 audio}. */
typedef struct {
    QZ_U32 u32Word0;
    QZ_U32 u32Word1;
    QZ_U16 u16PcrPid;
    QZ_U16 u16Reserved;
    QZ_U32 u32Word3;
} QZ_SYNC_ModeParams_t;

QZ_RESULT QZ_SYNC_Init(const QZ_SYNC_InitParams_t* pstInit);
QZ_RESULT QZ_SYNC_DeInit(void);
QZ_RESULT QZ_SYNC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_SYNC_Open(const QZ_SYNC_OpenParams_t* pstOpen, QZ_HANDLE* phSync);
QZ_RESULT QZ_SYNC_DupHandle(QZ_HANDLE hSync, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_SYNC_Close(QZ_HANDLE hSync);
QZ_RESULT QZ_SYNC_SetMode(QZ_HANDLE hSync, QZ_U32 eMode, const QZ_SYNC_ModeParams_t* pstMode);
QZ_RESULT QZ_SYNC_Start(QZ_HANDLE hSync);
QZ_RESULT QZ_SYNC_Stop(QZ_HANDLE hSync);
QZ_RESULT QZ_SYNC_ReSync(QZ_HANDLE hSync);
/* 90 kHz units (33 bits used). */
QZ_RESULT QZ_SYNC_GetStc(QZ_HANDLE hSync, QZ_U64* pu64Stc);
QZ_RESULT QZ_SYNC_SetStc(QZ_HANDLE hSync, QZ_U64 u64Stc);
/* The last PCR seen on the PCR PID, as its 90 kHz base. */
QZ_RESULT QZ_SYNC_GetPcr(QZ_HANDLE hSync, QZ_U64* pu64Pcr);
/* Attribute 1: a 20-byte block. */
#define QZ_SYNC_ATTR_BLOCK 1u
QZ_RESULT QZ_SYNC_SetAttr(QZ_HANDLE hSync, QZ_U32 eAttr, const void* pValue);
QZ_RESULT QZ_SYNC_GetAttr(QZ_HANDLE hSync, QZ_U32 eAttr, void* pValue);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_SYNC_OpenParams_t) == 8, "open record");
static_assert(sizeof(QZ_SYNC_ModeParams_t) == 16, "mode record");
static_assert(offsetof(QZ_SYNC_ModeParams_t, u16PcrPid) == 8, "mode record");
static_assert(offsetof(QZ_SYNC_ModeParams_t, u32Word3) == 12, "mode record");
#endif

#endif /* QZ_SYNC_H */
