/* QZ API: the demultiplexer (DMX).
 *
 * Paths. A path value is source << 16 | port << 8 | index, one byte each:
 *   source 0x10, 0x20, 0x30, 0x40  live transport-stream inputs 1..4 (a locked tuner feeds live 1)
 *          0x01, 0x02              file inputs 1 and 2 (fed by stream injection)
 *   port   0x10, 0x20              video decoder 0 and 1 (a video filter feeds that decoder)
 *          0x01..0x04              recording paths 1..4
 *   index  the entry's position in the console's path map (no meaning to the demultiplexer)
 * A filter sees every packet of its path's source, whatever the port; 0x101000 and 0x102001 are
 * the live paths of video decoders 0 and 1. Live paths work without registration; file paths
 * are registered with QZ_DMX_PathRegister (registering again succeeds).
 * A started video (type 5) or audio (6, 7) filter hands each whole PES packet of its PID to the
 * decoder attached to its own path; every PCR seen on an input goes to the PCR sinks of that
 * source's decoder paths (0x101000 and 0x102001 for live 1, 0x11018 and 0x22019 for the files).
 *
 * Records keep the offsets of the 32-bit target; each begins with its own size in bytes.
 */
#ifndef QZ_DMX_H
#define QZ_DMX_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    E_QZ_DMX_FILTER_TYPE_SECTION = 0,
    E_QZ_DMX_FILTER_TYPE_PACKET = 1,
    E_QZ_DMX_FILTER_TYPE_PES = 2,
    E_QZ_DMX_FILTER_TYPE_VIDEO = 5,
    E_QZ_DMX_FILTER_TYPE_AUDIO = 6,
    E_QZ_DMX_FILTER_TYPE_AD = 7,
} QZ_DMX_FilterType_e;

/* Section CRC mode: 0 no check, 1 drop sections whose CRC_32 fails, 2 deliver them anyway
 * but counted as CRC errors. */
typedef enum {
    E_QZ_DMX_SECT_CRC_NONE = 0,
    E_QZ_DMX_SECT_CRC_CHECK = 1,
    E_QZ_DMX_SECT_CRC_COUNT = 2,
} QZ_DMX_SectCrcMode_e;

/* How data reach the user: 0 through the callback, 1 announced by the callback and read with
 * QZ_DMX_ObtainData, 2 polled with QZ_DMX_WaitDataArrived and QZ_DMX_ObtainData. */
typedef enum {
    E_QZ_DMX_SECT_MODE_CALLBACK = 0,
    E_QZ_DMX_SECT_MODE_NOTIFY = 1,
    E_QZ_DMX_SECT_MODE_POLL = 2,
} QZ_DMX_SectMode_e;

/* Source inputs of the service-information parser (0x100 live 1, 0x101 live 2). */
typedef QZ_U32 QZ_DMX_SrcInput_e;

typedef enum {
    E_QZ_DMX_PACKET_COUNT = 0,   /* QZ_DMX_PktCntInfo_t: packets of the filter's PID */
    E_QZ_DMX_AV_PACKET_COUNT = 1, /* 1..3: QZ_DMX_AvPktCntInfo_t of the filter's path */
    E_QZ_DMX_AV_DROP_COUNT = 2,
    E_QZ_DMX_AV_ERROR_COUNT = 3,
    E_QZ_DMX_SCRAMBLE_STATUS = 4, /* QZ_U32: 1 when the PID's packets arrive scrambled */
} QZ_DMX_Attr_e;

typedef struct {
    QZ_U16 u16Size; /* 24 */
    QZ_U8 au8Reserved[22];
} QZ_DMX_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 32 */
    QZ_U16 u16Reserved;
    QZ_U32 u32PidFilterNum;
    QZ_U32 u32LiveInputNum;
    QZ_U32 u32FileInputNum;
    QZ_U32 u32SectionFilter; /* low byte: the section-filter pattern depth */
    QZ_U32 u32VideoPathNum;
    QZ_U32 u32AudioPathNum;
    QZ_U32 u32PvrNum;
} QZ_DMX_Caps_t;

typedef struct {
    QZ_U32 u32Value;
    QZ_U8 u8Value1;
    QZ_U8 u8Value2;
    QZ_U8 u8Value3;
    QZ_U8 u8Reserved;
} QZ_DMX_PathSet_t;

typedef struct {
    QZ_U32 u32Handle;     /* the filter that delivers */
    QZ_VOID* pUserParam;  /* from the open record */
    QZ_U8* pu8Data;       /* valid only during the call */
    QZ_U32 u32Length;
} QZ_DMX_CallbackParams_t;

typedef QZ_VOID (*QZ_DMX_Callback_pfn)(QZ_DMX_CallbackParams_t* pstParams);

typedef struct {
    QZ_U16 u16Size; /* 40 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Path;
    QZ_U32 eFilterType;   /* QZ_DMX_FilterType_e */
    QZ_U32 eCrcMode;      /* QZ_DMX_SectCrcMode_e */
    QZ_DMX_Callback_pfn pfnCallback;
    QZ_VOID* pUserParam;
    QZ_U8 bOneShot;
    QZ_U8 au8Reserved[3];
    QZ_U32 u32BufferSize;
    QZ_U32 u32Reserved;
    QZ_U32 eSectMode;     /* QZ_DMX_SectMode_e */
} QZ_DMX_OpenParams_t;

/* Pattern byte 0 is compared with section byte 0, byte k >= 1 with section byte k + 2 (the
 * section_length bytes cannot be filtered). Bits set in the mask count; of those, bits also set
 * in the not-match array are negative: the section passes when every positive bit equals the
 * match and, if any negative bit exists, at least one negative bit differs. A null or all-zero
 * not-match array has no negative bits. */
typedef struct {
    const QZ_U8* pu8Match;
    const QZ_U8* pu8Mask;
    const QZ_U8* pu8NotMatch;
    QZ_U8 u8Length;
    QZ_U8 au8Reserved[3];
} QZ_DMX_PatternParams_t;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Path;
    QZ_U32 u32Count;
} QZ_DMX_PktCntInfo_t;

typedef struct {
    QZ_U16 u16Size; /* 16 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Path;
    QZ_U32 u32VideoCount;
    QZ_U32 u32AudioCount;
} QZ_DMX_AvPktCntInfo_t;

typedef struct {
    QZ_U32 u32Reserved;        /* 1 */
    QZ_U32 u32HandleNum;
    QZ_HANDLE* phHandles;
    QZ_U32 u32ReadyNum;        /* in: room in phReady; out: filters with data */
    QZ_HANDLE* phReady;
    QZ_U32 u32TimeoutMs;
} QZ_DMX_WaitParams_t;


/* ---------------------------------------------------------------- recorder
 * A recorder copies every transport packet of its PIDs, as the filters see them (after the
 * descrambler), from the source of its path into a ring in the physical memory area
 * "E_MMAP_ID_DMX_REC" (one ring per recorder, a whole number of 3008-byte groups, so that a
 * wrap falls on a packet and AES-block boundary). The write pointer moves only past whole
 * packets; the reader's position is the caller's business (an overrun is not detected). */
typedef enum {
    E_QZ_DMX_REC_ATTR_USER_PARAM = 0,  /* QZ_VOID*: the user parameter of the open record */
    E_QZ_DMX_REC_ATTR_TIMESTAMP = 1,   /* QZ_U32: 90 kHz time of the last packet recorded */
    E_QZ_DMX_REC_ATTR_WRITE_PTR = 2,   /* QZ_U32: physical address the next packet goes to */
    E_QZ_DMX_REC_ATTR_TS_PREFIX = 3,   /* Set only, QZ_U8: 0 plain 188-byte packets */
    E_QZ_DMX_REC_ATTR_BUFFER = 4,      /* QZ_DMX_RecBufferInfo_t (a size field of 0 is accepted) */
} QZ_DMX_RecAttr_e;

typedef struct {
    QZ_U16 u16Size; /* 16 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Path;       /* a record port of a live source, e.g. 0x100102 */
    QZ_U32 u32UserParam;  /* handed back by attribute 0 */
    QZ_U8 bFlag;
    QZ_U8 au8Reserved[3];
} QZ_DMX_RecOpenParams_t;

typedef struct {
    QZ_U16 u16Size; /* 4 */
    QZ_U8 bFlag;
    QZ_U8 u8Reserved;
} QZ_DMX_RecStartParams_t;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32PhyStart;
    QZ_U32 u32Size;
} QZ_DMX_RecBufferInfo_t;

/* Sizes that hold on every build. */
#ifdef __cplusplus
static_assert(sizeof(QZ_DMX_RecOpenParams_t) == 16, "recorder open record");
static_assert(sizeof(QZ_DMX_RecStartParams_t) == 4, "recorder start record");
static_assert(sizeof(QZ_DMX_RecBufferInfo_t) == 12, "recorder buffer record");
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
#define QZ_DMX_LAYOUT(c, m) static_assert(c, m)
#else
#define QZ_DMX_LAYOUT(c, m) _Static_assert(c, m)
#endif
QZ_DMX_LAYOUT(sizeof(QZ_DMX_InitParams_t) == 24, "init record");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_Caps_t) == 32, "caps record");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_PathSet_t) == 8, "path record");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_CallbackParams_t) == 16, "callback record");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_CallbackParams_t, pUserParam) == 4, "callback user");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_CallbackParams_t, pu8Data) == 8, "callback data");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_CallbackParams_t, u32Length) == 12, "callback length");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_OpenParams_t) == 40, "open record");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_OpenParams_t, pfnCallback) == 16, "open callback");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_OpenParams_t, pUserParam) == 20, "open user");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_OpenParams_t, bOneShot) == 24, "open one-shot");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_OpenParams_t, u32BufferSize) == 28, "open buffer");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_OpenParams_t, eSectMode) == 36, "open mode");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_PatternParams_t) == 16, "pattern record");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_PatternParams_t, u8Length) == 12, "pattern length");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_PktCntInfo_t) == 12, "packet count record");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_AvPktCntInfo_t) == 16, "A/V packet count record");
QZ_DMX_LAYOUT(sizeof(QZ_DMX_WaitParams_t) == 24, "wait record");
QZ_DMX_LAYOUT(offsetof(QZ_DMX_WaitParams_t, phReady) == 16, "wait ready");
#endif

QZ_RESULT QZ_DMX_Init(const QZ_DMX_InitParams_t* pstInitParams);
QZ_RESULT QZ_DMX_DeInit(QZ_VOID);
QZ_RESULT QZ_DMX_GetCaps(QZ_DMX_Caps_t* pstCaps);
QZ_RESULT QZ_DMX_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

QZ_RESULT QZ_DMX_PathRegister(QZ_U32 u32Path, const QZ_DMX_PathSet_t* pstPathSet);
QZ_RESULT QZ_DMX_PathQuery(QZ_U32 u32Path, QZ_DMX_PathSet_t* pstPathSet);
QZ_RESULT QZ_DMX_PathSwitch(QZ_U32 u32Path);

QZ_RESULT QZ_DMX_Open(const QZ_DMX_OpenParams_t* pstOpenParams, QZ_HANDLE* phFilter);
QZ_RESULT QZ_DMX_Close(QZ_HANDLE hFilter);
QZ_RESULT QZ_DMX_DupHandle(QZ_HANDLE hFilter, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_DMX_SetPid(QZ_HANDLE hFilter, QZ_U16 u16Pid);
QZ_RESULT QZ_DMX_GetPid(QZ_HANDLE hFilter, QZ_U16* pu16Pid);
QZ_RESULT QZ_DMX_SetCrcMode(QZ_HANDLE hFilter, QZ_U32 eCrcMode);
QZ_RESULT QZ_DMX_GetCrcMode(QZ_HANDLE hFilter, QZ_U32* peCrcMode);
QZ_RESULT QZ_DMX_SetPattern(QZ_HANDLE hFilter, const QZ_DMX_PatternParams_t* pstPattern);
QZ_RESULT QZ_DMX_ClearPattern(QZ_HANDLE hFilter);
QZ_RESULT QZ_DMX_Start(QZ_HANDLE hFilter);
QZ_RESULT QZ_DMX_Stop(QZ_HANDLE hFilter);
QZ_RESULT QZ_DMX_Reset(QZ_HANDLE hFilter);
QZ_RESULT QZ_DMX_ChangeSectionBufferSize(QZ_HANDLE hFilter, QZ_U32 u32Size);
QZ_RESULT QZ_DMX_GetAttr(QZ_HANDLE hFilter, QZ_U32 eAttr, QZ_VOID* pValue);

/* Notified and polled data: one item (a section, packet or PES packet) at a time. */
QZ_RESULT QZ_DMX_WaitDataArrived(QZ_DMX_WaitParams_t* pstWait);
QZ_RESULT QZ_DMX_ObtainData(QZ_HANDLE hFilter, QZ_U8** ppu8Data, QZ_U32* pu32Length, QZ_BOOL* pbMoreData);
QZ_RESULT QZ_DMX_ReleaseData(QZ_HANDLE hFilter, QZ_U8* pu8Data, QZ_U32 u32Length);

/* Recorders: at most board.json dmx.recorders (2) open at once. */
QZ_RESULT QZ_DMX_RecOpen(const QZ_DMX_RecOpenParams_t* pstOpenParams, QZ_HANDLE* phRec);
QZ_RESULT QZ_DMX_RecClose(QZ_HANDLE hRec);
QZ_RESULT QZ_DMX_RecStart(QZ_HANDLE hRec, const QZ_DMX_RecStartParams_t* pstStartParams);
QZ_RESULT QZ_DMX_RecStop(QZ_HANDLE hRec);
QZ_RESULT QZ_DMX_RecReset(QZ_HANDLE hRec);
QZ_RESULT QZ_DMX_RecAddPid(QZ_HANDLE hRec, QZ_U16 u16Pid);
QZ_RESULT QZ_DMX_RecRemovePid(QZ_HANDLE hRec, QZ_U16 u16Pid);
QZ_RESULT QZ_DMX_RecGetAttr(QZ_HANDLE hRec, QZ_U32 eAttr, QZ_VOID* pValue);
QZ_RESULT QZ_DMX_RecSetAttr(QZ_HANDLE hRec, QZ_U32 eAttr, QZ_VOID* pValue);

#ifdef __cplusplus
}
#endif

#endif /* QZ_DMX_H */
