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

/* Trick modes: the non-zero ones decode intra pictures only. */
typedef enum {
    E_QZ_VIDEO_TRICK_DEC_ALL = 0,
    E_QZ_VIDEO_TRICK_DEC_I = 1,
    E_QZ_VIDEO_TRICK_DEC_IP = 2,
    E_QZ_VIDEO_TRICK_DEC_KEY = 3,
} QZ_VIDEO_TrickDec_e;

/* Playback speeds 0 to 10 (the model keeps the value). */
typedef enum {
    E_QZ_VIDEO_SPEED_NORMAL = 0,
    E_QZ_VIDEO_SPEED_MAX = 10,
} QZ_VIDEO_Speed_e;

typedef enum {
    E_QZ_VIDEO_FLUSH_KEEP_PICTURE = 1, /* drop queued data, keep showing the last picture */
    E_QZ_VIDEO_FLUSH_ALL = 2,          /* drop queued data and the picture */
} QZ_VIDEO_FlushType_e;

/* I-frame record of PlayIFrame: one whole coded picture. */
typedef struct {
    const void* pData;
    QZ_U32 u32Size;
    QZ_U32 eCodec; /* 1 MPEG-2, 11 H.264 */
} QZ_VIDEO_IFrameData_t;

/* Codec parameter record of SetCodecParam (48 bytes). */
typedef struct {
    QZ_U32 eCodec;
    QZ_U16 u16Param0;
    QZ_U16 u16Param1;
    QZ_U32 u32Param2;
    QZ_U32 u32Param3;
    QZ_U8 au8Param4[4]; /* a 32-bit value, most significant byte first */
    QZ_U32 u32Param5;
    QZ_U32 u32Reserved[6];
} QZ_VIDEO_CodecParam_t;

/* Decoder mode record of SetMode (68 bytes). Mode 11 makes a decoder of stream type 3 a
 * source of the given timing showing colour bars; a frame address makes it show the
 * 4:2:2 YUY2 frame at that physical address (copied at SetMode time). */
#define QZ_VIDEO_MODE_VOP_TIMING 11u
typedef struct {
    QZ_U32 u32Mode;          /* @0 */
    QZ_U32 u32FrameAddr;     /* @4: physical address, 0 for none */
    QZ_U32 u32Value8;        /* @8 */
    QZ_U8 u8Value12;         /* @12 */
    QZ_U8 u8Reserved13;
    QZ_U16 u16FrameRate;     /* @14: frames per second x 1000 */
    QZ_U8 u8Interlace;       /* @16 */
    QZ_U8 u8Reserved17;
    QZ_U16 u16Width;         /* @18 */
    QZ_U16 u16Height;        /* @20 */
    QZ_U16 au16Value22[4];   /* @22, 24, 26, 28 */
    QZ_U8 u8Value30;         /* @30 */
    QZ_U8 u8Value31;         /* @31 */
    QZ_U32 u32Value32;       /* @32 */
    QZ_U8 u8Value36;         /* @36 */
    QZ_U8 u8Value37;         /* @37 */
    QZ_U8 au8Reserved38[2];
    QZ_U32 au32Value40[4];   /* @40, 44, 48, 52 */
    QZ_U32 u32Width;         /* @56 */
    QZ_U32 u32Height;        /* @60 */
    QZ_U8 au8Reserved64[4];  /* @64 */
} QZ_VIDEO_ModeInfo_t;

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
/* Pause holds the picture and the counters; FreezeDisp holds the picture while decoding
 * goes on; StepDisp shows one more picture of a paused decoder. */
QZ_RESULT QZ_VIDEO_Pause(QZ_HANDLE hDec);
QZ_RESULT QZ_VIDEO_Resume(QZ_HANDLE hDec);
QZ_RESULT QZ_VIDEO_FreezeDisp(QZ_HANDLE hDec, QZ_U8 bFreeze);
QZ_RESULT QZ_VIDEO_StepDisp(QZ_HANDLE hDec);
QZ_RESULT QZ_VIDEO_SetSpeed(QZ_HANDLE hDec, QZ_U32 eSpeed);
QZ_RESULT QZ_VIDEO_SetTrickMode(QZ_HANDLE hDec, QZ_U32 eTrickMode);
QZ_RESULT QZ_VIDEO_GetTrickMode(QZ_HANDLE hDec, QZ_U32* peTrickMode);
QZ_RESULT QZ_VIDEO_Flush(QZ_HANDLE hDec, QZ_U32 eFlushType);
/* After SetEndOfStream the decoder drains what it holds; IsPlayDone then answers 1. */
QZ_RESULT QZ_VIDEO_SetEndOfStream(QZ_HANDLE hDec, QZ_U32 eFlushType);
QZ_RESULT QZ_VIDEO_IsPlayDone(QZ_HANDLE hDec, QZ_U8* pbPlayDone);
/* Free room of the decoder's input queue, in bytes. */
QZ_RESULT QZ_VIDEO_GetDecQVacancy(QZ_HANDLE hDec, QZ_U32* pu32Vacancy);
/* Decodes the given picture and shows it until StopIFrame; a picture that does not decode
 * is refused. */
QZ_RESULT QZ_VIDEO_PlayIFrame(QZ_HANDLE hDec, const QZ_VIDEO_IFrameData_t* pstIFrame);
QZ_RESULT QZ_VIDEO_StopIFrame(QZ_HANDLE hDec);
QZ_RESULT QZ_VIDEO_SetCodecParam(QZ_HANDLE hDec, const QZ_VIDEO_CodecParam_t* pstParam);
QZ_RESULT QZ_VIDEO_Clear(QZ_HANDLE hDec, const QZ_VIDEO_ClearParams_t* pstClear);
/* A frame address outside the board's memory map is refused. */
QZ_RESULT QZ_VIDEO_SetMode(QZ_HANDLE hDec, const QZ_VIDEO_ModeInfo_t* pstMode);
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
static_assert(sizeof(QZ_VIDEO_CodecParam_t) == 48, "codec parameter record");
static_assert(offsetof(QZ_VIDEO_CodecParam_t, au8Param4) == 16 && offsetof(QZ_VIDEO_CodecParam_t, u32Param5) == 20,
              "codec parameter record");
static_assert(sizeof(QZ_VIDEO_ModeInfo_t) == 68, "mode record");
static_assert(offsetof(QZ_VIDEO_ModeInfo_t, u16FrameRate) == 14 && offsetof(QZ_VIDEO_ModeInfo_t, u8Interlace) == 16 &&
                  offsetof(QZ_VIDEO_ModeInfo_t, u16Width) == 18 && offsetof(QZ_VIDEO_ModeInfo_t, u16Height) == 20 &&
                  offsetof(QZ_VIDEO_ModeInfo_t, u8Value30) == 30 && offsetof(QZ_VIDEO_ModeInfo_t, u32Value32) == 32 &&
                  offsetof(QZ_VIDEO_ModeInfo_t, u8Value36) == 36 && offsetof(QZ_VIDEO_ModeInfo_t, au32Value40) == 40 &&
                  offsetof(QZ_VIDEO_ModeInfo_t, u32Width) == 56 && offsetof(QZ_VIDEO_ModeInfo_t, u32Height) == 60,
              "mode record");
static_assert(offsetof(QZ_VIDEO_PictureInfo_t, u32FrameRate) == 8, "picture info");
static_assert(offsetof(QZ_VIDEO_PictureInfo_t, u8Interlace) == 12, "picture info");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_VIDEO_CallbackParams_t) == 12, "callback record");
static_assert(sizeof(QZ_VIDEO_ClearParams_t) == 16, "clear record");
static_assert(sizeof(QZ_VIDEO_IFrameData_t) == 12, "I-frame record");
static_assert(offsetof(QZ_VIDEO_ClearParams_t, pfCallback) == 8, "clear record");
static_assert(offsetof(QZ_VIDEO_ClearParams_t, eStage) == 12, "clear record");
#endif
#endif

#endif /* QZ_VIDEO_H */
