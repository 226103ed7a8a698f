/* VENC: Video encoder. Raw semi-planar 4:2:0 frames in, an H.264 elementary stream (Annex B)
 * out through the stream callback. */
#ifndef QZ_VENC_H
#define QZ_VENC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_VENC_DEVICES 1
#define QZ_VENC_MAX_WIDTH 1920
#define QZ_VENC_MAX_HEIGHT 1080
#define QZ_VENC_MAX_FRAMERATE 60      /* frames a second */
#define QZ_VENC_MAX_BITRATE 20000     /* kbit/s */

/* Init record (2 bytes); a null record or one whose size field is 0 is accepted too. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 2 */
} QZ_VENC_InitParams_t;

QZ_RESULT QZ_VENC_Init(const QZ_VENC_InitParams_t* pstInitParams);
QZ_RESULT QZ_VENC_DeInit(void);
/* Level 0 to 5 (a QZ_DBG_LEVEL_e). */
QZ_RESULT QZ_VENC_SetDebugLevel(QZ_U32 eDbgLevel);
/* Prints the encoder's state. */
QZ_RESULT QZ_VENC_DumpInfo(void);

/* Colour formats of the input frames: 0 semi-planar 4:2:0 (a luma plane, then interleaved
 * chroma at half height). Other values are kept as given and read the same way. */
typedef enum {
    E_QZ_VENC_COLOR_FORMAT_YUV420SP = 0,
} QZ_VENC_ColorFormat_e;

typedef enum {
    E_QZ_VENC_TYPE_H264 = 0,
} QZ_VENC_EncoderType_e;

/* Size and pace of the frames. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* callers write 56; not checked */
    QZ_U16 u16Reserved;
    QZ_U32 u32Width;
    QZ_U32 u32Height;
    QZ_U32 u32FrameRate; /* frames a second x 100 */
} QZ_VENC_FrameParams_t;

/* Attributes (36 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* callers write 56; not checked */
    QZ_U16 u16Reserved;
    QZ_U32 eColorFormat;
    QZ_VENC_FrameParams_t stFrame;
    QZ_U32 u32OutputBitrate; /* kbit/s */
    QZ_U16 u16PbetweenI;     /* P frames between two I frames: GOP - 1 */
    QZ_U16 u16BbetweenP;     /* 0: the encoder makes no B frames */
    QZ_U8 bIFrameOnly;       /* every frame an I frame */
    QZ_U8 bLargeSize;        /* more pixels than 1280 x 720 */
    QZ_U16 u16Reserved2;
} QZ_VENC_AttrParams_t;

/* Open record (56 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 56 */
    QZ_U16 u16Reserved;
    QZ_U32 eEncoderType;       /* QZ_VENC_EncoderType_e */
    QZ_VENC_AttrParams_t stAttr;
    QZ_U32 u32Reserved;        /* callers write 1 */
    QZ_U32 au32Reserved[2];
} QZ_VENC_OpenParams_t;

/* One input frame (36 bytes). The encoder reads luma and chroma by their physical addresses;
 * the virtual-address words are the caller's and never read. */
typedef struct {
    QZ_U32 u32LumaVirAddr;
    QZ_U32 u32LumaPhyAddr;
    QZ_U32 u32ChromaVirAddr;
    QZ_U32 u32ChromaPhyAddr;
    QZ_U32 u32LumaSize;   /* width x height */
    QZ_U32 u32ChromaSize; /* width x height / 2 */
    QZ_U16 u16BufferIndex; /* handed back with the frame's output */
    QZ_U16 u16Reserved;
    QZ_U32 au32Reserved[2];
} QZ_VENC_InputFrame_t;

typedef enum {
    E_QZ_VENC_FRAME_TYPE_I = 0,
    E_QZ_VENC_FRAME_TYPE_P = 1,
    E_QZ_VENC_FRAME_TYPE_B = 2,
    E_QZ_VENC_FRAME_TYPE_HEADER = 3, /* the stream's parameter sets (SPS and PPS) */
} QZ_VENC_FrameType_e;

/* What the stream callback is given; the bytes are valid during the callback only. */
typedef struct {
    void* pVirAddr;
    QZ_U32 u32Size;
    QZ_U32 u32Reserved;
    QZ_U32 eFrameType;       /* QZ_VENC_FrameType_e */
    QZ_U8 u8BufferIndexLow;  /* the input frame's buffer index */
    QZ_U8 u8BufferIndexHigh;
    QZ_U16 u16Reserved;
} QZ_VENC_StreamBuffer_t;

/* The parameter sets the header buffers carry; the bytes stay the encoder's. */
typedef struct {
    void* pHeader;
    QZ_U32 u32Length;
} QZ_VENC_HeaderInfo_t;

/* Capabilities (20 bytes). */
typedef struct {
    QZ_U32 u32MaxWidth;
    QZ_U32 u32MaxHeight;
    QZ_U32 u32MaxFrameRate; /* frames a second */
    QZ_U32 u32MaxBitrate;   /* kbit/s */
    QZ_U32 u32Reserved;
} QZ_VENC_Caps_t;

/* Event bits: 1 a stream buffer (pData a QZ_VENC_StreamBuffer_t), 2 a refused input frame after
 * accepted ones, asking for an I frame (pData null). */
#define QZ_VENC_EVENT_STREAM 0x1u
#define QZ_VENC_EVENT_REQUEST_IFRAME 0x2u
typedef void (*QZ_VENC_EventCallback)(QZ_HANDLE hVenc, QZ_U32 u32EventFlags, void* pData);
typedef struct {
    QZ_U32 u32EventFlags;
    QZ_VENC_EventCallback pfCallback;
    QZ_U32 u32UserData;
} QZ_VENC_CallbackParams_t;

QZ_RESULT QZ_VENC_GetCaps(QZ_VENC_Caps_t* pstCaps);
/* Sizes up to 1920 x 1080, even; up to 60 frames a second; a bit rate from 1 kbit/s. */
QZ_RESULT QZ_VENC_Open(const QZ_VENC_OpenParams_t* pstOpenParams, QZ_HANDLE* phVenc);
QZ_RESULT QZ_VENC_Close(QZ_HANDLE hVenc);
/* New attributes take effect at the next frame, which is then an IDR frame after a header. */
QZ_RESULT QZ_VENC_SetAttr(QZ_HANDLE hVenc, const QZ_VENC_AttrParams_t* pstAttr);
QZ_RESULT QZ_VENC_GetAttr(QZ_HANDLE hVenc, QZ_VENC_AttrParams_t* pstAttr);
/* The open encoder of a device index (a new reference). */
QZ_RESULT QZ_VENC_GetHandle(QZ_U32 u32DevIndex, QZ_HANDLE* phVenc);
QZ_RESULT QZ_VENC_Start(QZ_HANDLE hVenc);
/* No callback runs or comes after Stop returns; frames still queued are dropped. */
QZ_RESULT QZ_VENC_Stop(QZ_HANDLE hVenc);
/* Copies the frame into the encoder's queue and returns. QZ_ERR_INVALID_PARAMETER for a frame
 * outside the memory areas or whose sizes are not those of the opened size; QZ_ERR_BUSY when
 * the queue is full; QZ_ERR_FAILED when not started. */
QZ_RESULT QZ_VENC_PutFrame(QZ_HANDLE hVenc, const QZ_VENC_InputFrame_t* pstFrame);
/* The next frame encoded is an IDR frame. */
QZ_RESULT QZ_VENC_RequestIFrame(QZ_HANDLE hVenc);
QZ_RESULT QZ_VENC_GetHeaderInfo(QZ_HANDLE hVenc, QZ_VENC_HeaderInfo_t* pstHeaderInfo);
/* bDropFrame 1: the queued frames are dropped without output; 0: they are encoded first. */
QZ_RESULT QZ_VENC_Flush(QZ_HANDLE hVenc, QZ_U8 bDropFrame);
QZ_RESULT QZ_VENC_RegisterCallback(QZ_HANDLE hVenc, const QZ_VENC_CallbackParams_t* pstCb);
QZ_RESULT QZ_VENC_UnRegisterCallback(QZ_HANDLE hVenc, QZ_U32 u32EventFlags);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_VENC_InitParams_t) == 2, "VENC init record");
static_assert(sizeof(QZ_VENC_AttrParams_t) == 36 && offsetof(QZ_VENC_AttrParams_t, stFrame) == 8 &&
                  offsetof(QZ_VENC_AttrParams_t, u32OutputBitrate) == 24 &&
                  offsetof(QZ_VENC_AttrParams_t, u16PbetweenI) == 28 && offsetof(QZ_VENC_AttrParams_t, bIFrameOnly) == 32 &&
                  offsetof(QZ_VENC_AttrParams_t, bLargeSize) == 33,
              "VENC attribute record");
static_assert(sizeof(QZ_VENC_OpenParams_t) == 56 && offsetof(QZ_VENC_OpenParams_t, stAttr) == 8 &&
                  offsetof(QZ_VENC_OpenParams_t, u32Reserved) == 44,
              "VENC open record");
static_assert(sizeof(QZ_VENC_InputFrame_t) == 36 && offsetof(QZ_VENC_InputFrame_t, u32LumaSize) == 16 &&
                  offsetof(QZ_VENC_InputFrame_t, u16BufferIndex) == 24,
              "VENC input frame");
static_assert(sizeof(QZ_VENC_Caps_t) == 20, "VENC capability record");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_VENC_StreamBuffer_t) == 20 && offsetof(QZ_VENC_StreamBuffer_t, u32Size) == 4 &&
                  offsetof(QZ_VENC_StreamBuffer_t, eFrameType) == 12 &&
                  offsetof(QZ_VENC_StreamBuffer_t, u8BufferIndexLow) == 16,
              "VENC stream buffer");
static_assert(sizeof(QZ_VENC_HeaderInfo_t) == 8, "VENC header information");
static_assert(sizeof(QZ_VENC_CallbackParams_t) == 12, "VENC callback record");
#endif
#endif

#endif /* QZ_VENC_H */
