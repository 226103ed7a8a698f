/* Video decoder module of the QZ API: decoder paths 0 and 1, fed from the demultiplexer's
 * live paths 0x101000 and 0x102001. */
#ifndef QZ_VIDEO_H
#define QZ_VIDEO_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_VIDEO_MAX_DECODERS 2
#define QZ_VIDEO_LIVE_PATH_0 0x101000u
#define QZ_VIDEO_LIVE_PATH_1 0x102001u

typedef enum {
    E_QZ_VIDEO_DECODER_MAIN = 0,
    E_QZ_VIDEO_DECODER_SUB = 1,
    E_QZ_VIDEO_DECODER_NUM = 2,
} QZ_VIDEO_DecoderPath_e;

/* Codecs: the system's stream-type mapping gives 0x1B -> 11, 0x42 -> 12, 0x24 -> 16, others 1. */
typedef enum {
    E_QZ_VIDEO_CODEC_NONE = 0,
    E_QZ_VIDEO_CODEC_MPEG2 = 1,
    E_QZ_VIDEO_CODEC_H264 = 11,
    E_QZ_VIDEO_CODEC_AVS = 12,
    E_QZ_VIDEO_CODEC_HEVC = 16,
    E_QZ_VIDEO_CODEC_MAX = 18,
} QZ_VIDEO_CodecType_e;

typedef enum {
    E_QZ_VIDEO_STREAM_LIVE = 0,
    E_QZ_VIDEO_STREAM_FILE = 1,
    E_QZ_VIDEO_STREAM_TS_FILE = 2,
    E_QZ_VIDEO_STREAM_MEMORY = 3,
    E_QZ_VIDEO_STREAM_ES_FILE = 4,
    E_QZ_VIDEO_STREAM_OTHER = 5,
} QZ_VIDEO_StreamType_e;

/* Decoder events. */
#define QZ_VIDEO_EVENT_DECODE_ERROR 0x1u
#define QZ_VIDEO_EVENT_FIRST_FRAME 0x2u

typedef struct {
    QZ_U16 u16Size; /* 4 */
    QZ_U16 u16Reserved;
} QZ_VIDEO_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32MaxDecoders;
    QZ_U32 u32SupportedCodecs; /* bit n: codec n */
} QZ_VIDEO_Caps_t;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U8 u8DecoderPath;
    QZ_U8 u8Reserved0;
    QZ_U32 eStreamType;
    QZ_U8 bDosMode;
    QZ_U8 bSingleDecoder;
    QZ_U8 u8Reserved1[2];
} QZ_VIDEO_PlayerAttr_t;

typedef QZ_U32 (*QZ_VIDEO_EventCallback)(QZ_HANDLE hDec, QZ_U32 u32EventFlags, void* pData);

typedef struct {
    QZ_U32 u32EventFlags;
    QZ_VIDEO_EventCallback pfCallback;
    QZ_U32 u32UserData;
} QZ_VIDEO_CallbackParams_t;

/* Decoder stages a Clear acts on. */
typedef enum {
    E_QZ_VIDEO_VDEC_STAGE_0 = 0,
    E_QZ_VIDEO_VDEC_STAGE_1 = 1,
    E_QZ_VIDEO_VDEC_STAGE_2 = 2,
    E_QZ_VIDEO_VDEC_STAGE_3 = 3,
} QZ_VIDEO_VdecStage_e;

typedef QZ_U32 (*QZ_VIDEO_ClearCallback)(QZ_HANDLE hDec, QZ_U32 u32Stage, void* pData);
/* Clear record (16 bytes on the target). */
typedef struct {
    QZ_U16 u16Value;
    QZ_U8 u8Value;
    QZ_U8 u8Reserved;
    QZ_U32 u32Reserved; /* 0 */
    QZ_VIDEO_ClearCallback pfCallback;
    QZ_U32 eStage;      /* QZ_VIDEO_VdecStage_e */
} QZ_VIDEO_ClearParams_t;

/* Attribute selectors of GetAttr / SetAttr. */
typedef enum {
    E_QZ_VIDEO_ATTR_DROP_ERROR_FRAME = 2, /* one byte */
    E_QZ_VIDEO_ATTR_DEBUG_COUNTERS = 3,   /* QZ_VIDEO_DebugCounters_t, read only */
    E_QZ_VIDEO_ATTR_CURRENT_PTS = 4,      /* u64, read only */
    E_QZ_VIDEO_ATTR_PICTURE_INFO = 6,     /* QZ_VIDEO_PictureInfo_t, read only */
    E_QZ_VIDEO_ATTR_MODE = 10,            /* u32 */
    E_QZ_VIDEO_ATTR_START_MODE = 19,      /* u32 */
    E_QZ_VIDEO_ATTR_FIFO_CONTROL = 20,    /* u32 */
} QZ_VIDEO_Attr_e;

typedef struct {
    QZ_U16 u16Size; /* 24 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Decoded;
    QZ_U32 u32Error;
    QZ_U32 u32Skipped;
    QZ_U32 u32Dropped;
    QZ_U32 u32Displayed;
} QZ_VIDEO_DebugCounters_t;

typedef struct {
    QZ_U16 u16Size; /* 48 */
    QZ_U16 u16Width;
    QZ_U16 u16Height;
    QZ_U16 u16Reserved0;
    QZ_U32 u32FrameRate; /* frames per second x 1000 */
    QZ_U8 u8Interlace;
    QZ_U8 u8Reserved1[3];
    QZ_U32 eCodec;
    QZ_U32 u32Reserved[7];
} QZ_VIDEO_PictureInfo_t;

QZ_RESULT QZ_VIDEO_Init(const QZ_VIDEO_InitParams_t* pstInit);
QZ_RESULT QZ_VIDEO_DeInit(void);
QZ_RESULT QZ_VIDEO_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_VIDEO_GetCaps(QZ_VIDEO_Caps_t* pstCaps);
QZ_RESULT QZ_VIDEO_Open(const QZ_VIDEO_PlayerAttr_t* pstAttr, QZ_HANDLE* phDec);
QZ_RESULT QZ_VIDEO_GetHandle(QZ_U32 eDecPath, QZ_HANDLE* phDec);
QZ_RESULT QZ_VIDEO_DupHandle(QZ_HANDLE hDec, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_VIDEO_Close(QZ_HANDLE hDec);
QZ_RESULT QZ_VIDEO_Start(QZ_HANDLE hDec, QZ_U32 eCodec);
QZ_RESULT QZ_VIDEO_Stop(QZ_HANDLE hDec);
QZ_RESULT QZ_VIDEO_RegisterCallback(QZ_HANDLE hDec, const QZ_VIDEO_CallbackParams_t* pstCb);
QZ_RESULT QZ_VIDEO_UnRegisterCallback(QZ_HANDLE hDec, QZ_U32 u32EventFlags);
QZ_RESULT QZ_VIDEO_GetAttr(QZ_HANDLE hDec, QZ_U32 eAttr, void* pValue);
QZ_RESULT QZ_VIDEO_SetAttr(QZ_HANDLE hDec, QZ_U32 eAttr, const void* pValue);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_VIDEO_Caps_t) == 12, "caps record");
static_assert(sizeof(QZ_VIDEO_PlayerAttr_t) == 12, "open record");
static_assert(offsetof(QZ_VIDEO_PlayerAttr_t, eStreamType) == 4, "open record");
static_assert(offsetof(QZ_VIDEO_PlayerAttr_t, bDosMode) == 8, "open record");
static_assert(sizeof(QZ_VIDEO_DebugCounters_t) == 24, "counters");
static_assert(offsetof(QZ_VIDEO_DebugCounters_t, u32Dropped) == 16, "counters");
static_assert(sizeof(QZ_VIDEO_PictureInfo_t) == 48, "picture info");
static_assert(offsetof(QZ_VIDEO_PictureInfo_t, u32FrameRate) == 8, "picture info");
static_assert(offsetof(QZ_VIDEO_PictureInfo_t, u8Interlace) == 12, "picture info");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_VIDEO_CallbackParams_t) == 12, "callback record");
static_assert(sizeof(QZ_VIDEO_ClearParams_t) == 16, "clear record");
static_assert(offsetof(QZ_VIDEO_ClearParams_t, pfCallback) == 8, "clear record");
static_assert(offsetof(QZ_VIDEO_ClearParams_t, eStage) == 12, "clear record");
#endif
#endif

#endif /* QZ_VIDEO_H */
