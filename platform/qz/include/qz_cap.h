/* CAP: Video capture engine. */
#ifndef QZ_CAP_H
#define QZ_CAP_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (4 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 4 */
    QZ_U16 u16Reserved;
} QZ_CAP_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_CAP_Init(const QZ_CAP_InitParams_t* pstInitParams);
QZ_RESULT QZ_CAP_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_CAP_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#define QZ_CAP_DEVICES 3
#define QZ_CAP_EVENT_DATA 0x1u
#define QZ_CAP_EVENT_STREAM_INFO 0x2u

/* Memory formats: 0 semi-planar 4:2:0 (luma, interleaved chroma) in a slot of 2 bytes a pixel,
 * 1 and 2 32-bit pixels (1: B, G, R, A in memory; 2: R, G, B, A), 3 packed Y, U, Y, V.
 * Open refuses any other. */
typedef enum {
    E_CAP_MEM_FORMAT_YUV420SP = 0,
    E_CAP_MEM_FORMAT_BGRA = 1,
    E_CAP_MEM_FORMAT_RGBA = 2,
    E_CAP_MEM_FORMAT_YUYV = 3,
    E_CAP_MEM_FORMAT_MAX = 0xFF, /* callers may pass any byte; Open judges it */
} EN_CAP_MEM_FORMAT_e;
typedef struct {
    QZ_U16 u16SizeofStructure; /* 24 */
    QZ_U8 u8CapIndex;
    QZ_U8 u8Reserved;
    QZ_U32 u32BufferAddr;  /* physical */
    QZ_U32 u32BufferSize;
    QZ_U16 u16Alignment;
    QZ_U16 u16Width;
    QZ_U16 u16Height;
    QZ_U16 u16FrameRate;   /* x 100; 0: one frame per Start */
    QZ_U32 eMemFormat;
} QZ_CAP_OpenParams_t;

/* The part of the display captured; all zero: the whole display. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U8 u8Flag;
    QZ_U8 u8Reserved;
    QZ_U16 u16X, u16Y, u16Width, u16Height;
} QZ_CAP_ConnectParams_t;

/* What the data callback is given. */
typedef struct {
    QZ_U32 u32BufferAddr; /* physical address of the frame */
    QZ_U32 u32FrameSize;
    QZ_U16 u16BufferIndex;
    QZ_U16 u16Reserved;
} QZ_CAP_FrameInfo_t;

typedef void (*QZ_CAP_EventCallback)(QZ_HANDLE hCap, QZ_U32 u32EventFlags, void* pData);
typedef struct {
    QZ_U32 u32EventFlags;
    QZ_CAP_EventCallback pfCallback;
    QZ_U32 u32UserData;
} QZ_CAP_CallbackParams_t;

/* A frame buffer stays the caller's from its callback until ProcessDone; a frame with no free
 * buffer is dropped. Frames are the display's composed picture scaled to the open size and
 * written inside the buffer area only. */
QZ_RESULT QZ_CAP_Open(const QZ_CAP_OpenParams_t* pstOpenParams, QZ_HANDLE* phCap);
QZ_RESULT QZ_CAP_Close(QZ_HANDLE hCap);
QZ_RESULT QZ_CAP_RegisterCallback(QZ_HANDLE hCap, const QZ_CAP_CallbackParams_t* pstCb);
QZ_RESULT QZ_CAP_UnRegisterCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags);
QZ_RESULT QZ_CAP_ConnectDisplay(QZ_HANDLE hCap, QZ_HANDLE hDisp, const QZ_CAP_ConnectParams_t* pstConnect);
/* The window's own picture (its source cropped to its input rectangle), scaled to the open size. */
QZ_RESULT QZ_CAP_ConnectWindow(QZ_HANDLE hCap, QZ_HANDLE hWin, const QZ_CAP_ConnectParams_t* pstConnect);
QZ_RESULT QZ_CAP_Start(QZ_HANDLE hCap);
QZ_RESULT QZ_CAP_Stop(QZ_HANDLE hCap);
QZ_RESULT QZ_CAP_ProcessDone(QZ_HANDLE hCap, QZ_U16 u16BufferIndex);

/* Capabilities (4 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 4 */
    QZ_U16 u16MaxRatex100;     /* the highest frame rate x 100 */
} QZ_CAP_Caps_t;
QZ_RESULT QZ_CAP_GetCaps(QZ_HANDLE hCap, QZ_CAP_Caps_t* pstCaps);
/* The open capture of a device index (a new reference). */
QZ_RESULT QZ_CAP_GetHandle(QZ_U8 u8DevIndex, QZ_HANDLE* phCap);
QZ_RESULT QZ_CAP_DupHandle(QZ_HANDLE hCap, QZ_U8 bStrongRef, QZ_HANDLE* phCap);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_CAP_InitParams_t) == 4, "CAP init record size");
static_assert(sizeof(QZ_CAP_OpenParams_t) == 24 && offsetof(QZ_CAP_OpenParams_t, u16Width) == 14 &&
                  offsetof(QZ_CAP_OpenParams_t, eMemFormat) == 20,
              "CAP open record");
static_assert(sizeof(QZ_CAP_ConnectParams_t) == 12, "CAP connect record");
#endif

#endif /* QZ_CAP_H */
