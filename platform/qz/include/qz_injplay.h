/* INJPLAY: Injection player (host buffers to the decoders). The player of path 0 takes a
 * transport stream in buffers the caller fills, and feeds the packets of its video PID to
 * video decoder 0 and those of its audio PID to the main audio decoder, at the stream's own
 * pace (its PCR): what a decoder started on its live path decodes. */
#ifndef QZ_INJPLAY_H
#define QZ_INJPLAY_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (2 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 2 */
} QZ_INJPLAY_InitParams_t;

/* Open record (12 bytes). A path has one player of each kind: a transport stream (type 0,
 * feeding video decoder p and the audio decoder of path p by its codec data's PIDs), a video
 * elementary stream (type 3, units with their PTS, to video decoder p) and an audio
 * elementary stream (type 4, to the audio decoder of path p). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Path;        /* 0 or 1 */
    QZ_U32 eStreamType;    /* 0, 3 or 4 (a QZ_INJECT_StreamType_e) */
} QZ_INJPLAY_OpenParams_t;

/* Codec data: video 24 bytes, audio 56 bytes, the same head. */
typedef struct {
    QZ_U32 eCodec;
    QZ_U16 u16Pid;
    QZ_U8 u8PacketSize; /* 188 */
    QZ_U8 au8Reserved[17];
} QZ_INJPLAY_VideoCodecData_t;

typedef struct {
    QZ_U32 eCodec;
    QZ_U16 u16Pid;
    QZ_U8 u8PacketSize;
    QZ_U8 au8Reserved[49];
} QZ_INJPLAY_AudioCodecData_t;

/* The audio codec data of an audio elementary-stream player (56 bytes): the codec and, for
 * PCM, its wave format (bLpcm 255). */
typedef struct {
    QZ_U32 eCodec;
    QZ_U16 u16Reserved0;
    QZ_S8 s8Channels;
    QZ_U8 u8Reserved1;
    QZ_S32 s32SampleRate;
    QZ_U8 au8Reserved2[6];
    QZ_S8 s8BitsPerSample;
    QZ_U8 bLpcm;
    QZ_U8 au8Reserved3[36];
} QZ_INJPLAY_EsAudioCodecData_t;

/* Events, delivered only when the registered mask holds them. START_DONE: the first picture
 * is decoded; DECODE_ERROR: a continuity error or a damaged PES on the video PID; FIRST_FRAME
 * follows START_DONE; PLAYBACK_DONE: the end-of-stream buffer has played out. */
typedef enum {
    E_QZ_INJPLAY_VIDEO_EVENT_START_DONE = 1,
    E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR = 2,
    E_QZ_INJPLAY_VIDEO_EVENT_FIRST_FRAME = 4,
    E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE = 8,
    E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE = 256,
} QZ_INJPLAY_Event_e;

/* The callback runs on the player's own thread; it may Stop and Close its player. */
typedef QZ_VOID (*QZ_INJPLAY_Callback_pfn)(QZ_HANDLE hPlayer, QZ_U32 u32Event);

typedef struct {
    QZ_U32 u32EventMask;
    QZ_INJPLAY_Callback_pfn pfnCallback;
    QZ_U32 u32Reserved;
} QZ_INJPLAY_CallbackParams_t;

/* A buffer to fill (20 bytes on the 32-bit target). Query: u32Size in is what is wanted; out,
 * the buffer and its size when that much is free (else a null buffer). */
#define QZ_INJPLAY_PTS_NONE 0xFFFFFFFFu
typedef struct {
    QZ_U8* pu8Buffer;
    QZ_U32 u32Size;
    QZ_U32 au32Pts[2]; /* low, high; both all ones: none */
    QZ_U8 bEos;
    QZ_U8 u8Flag17;
    QZ_U8 u8Flag18;
    QZ_U8 u8Reserved;
} QZ_INJPLAY_BufferInfo_t;

/* Attributes 8 to 11 are read only; 2 and 7 are set only. */
typedef enum {
    E_QZ_INJPLAY_ATTR_PCR = 2,       /* QZ_INJPLAY_PcrParams_t: the PCR PID the play clock follows */
    E_QZ_INJPLAY_ATTR_LOW_DELAY = 7, /* QZ_U8: 1 shows pictures as soon as they are decoded */
    E_QZ_INJPLAY_ATTR_STEP_READY = 8, /* QZ_U8: display done: 1 while playing, or once a step's picture is shown */
    E_QZ_INJPLAY_ATTR_AUDIO_INFO = 9, /* QZ_INJPLAY_AudioInfo_t */
    E_QZ_INJPLAY_ATTR_VIDEO_INFO = 10, /* QZ_INJPLAY_VideoInfo_t */
    E_QZ_INJPLAY_ATTR_STC = 11,       /* QZ_U64: the play clock, 90 kHz */
    E_QZ_INJPLAY_ATTR_PICTURES = 0x80, /* QZ_U32: video PES packets (pictures) played out */
    E_QZ_INJPLAY_ATTR_BYTES = 0x81,    /* QZ_U32: stream bytes played out */
} QZ_INJPLAY_Attr_e;

/* Attribute 2 (8 bytes). */
typedef struct {
    QZ_U16 u16PcrPid;
    QZ_U16 u16Reserved;
    QZ_U32 u32SyncMode; /* 4: the clock follows the PCR */
} QZ_INJPLAY_PcrParams_t;

/* What attributes 9 and 10 return (40 bytes each, size first). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 40 */
    QZ_U16 u16Pid;
    QZ_U32 eCodec;
    QZ_U32 u32Units; /* PES packets played out */
    QZ_U32 au32Reserved[7];
} QZ_INJPLAY_AudioInfo_t;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 40 */
    QZ_U16 u16Pid;
    QZ_U32 eCodec;
    QZ_U32 u32Pictures;
    QZ_U32 au32Reserved[7];
} QZ_INJPLAY_VideoInfo_t;

/* Capabilities (40 bytes): buffer sizes in bytes. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 40 */
    QZ_U16 u16Reserved;
    QZ_U32 u32TsBufferSize;
    QZ_U32 u32VpesBufferSize;
    QZ_U32 u32ApesBufferSize;
    QZ_U32 u32VesBufferSize;
    QZ_U32 u32PesBufferSize;
    QZ_U32 au32Reserved[4];
} QZ_INJPLAY_Caps_t;

typedef enum {
    E_QZ_INJPLAY_STATE_STOP = 0,
    E_QZ_INJPLAY_STATE_PLAY = 1,
    E_QZ_INJPLAY_STATE_PAUSE = 2,
    E_QZ_INJPLAY_STATE_FAST_FORWARD = 3,
    E_QZ_INJPLAY_STATE_SLOW_FORWARD = 4,
} QZ_INJPLAY_PlaybackState_e;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_INJPLAY_Init(const QZ_INJPLAY_InitParams_t* pstInitParams);
QZ_RESULT QZ_INJPLAY_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_INJPLAY_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_INJPLAY_Open(const QZ_INJPLAY_OpenParams_t* pstOpenParams, QZ_HANDLE* phPlayer);
QZ_RESULT QZ_INJPLAY_Close(QZ_HANDLE hPlayer);
QZ_RESULT QZ_INJPLAY_SetVideoCodecData(QZ_HANDLE hPlayer, const QZ_INJPLAY_VideoCodecData_t* pstData);
/* pstData: a QZ_INJPLAY_AudioCodecData_t for a transport-stream player, a
 * QZ_INJPLAY_EsAudioCodecData_t for an audio elementary-stream player. */
QZ_RESULT QZ_INJPLAY_SetAudioCodecData(QZ_HANDLE hPlayer, const QZ_VOID* pstData);
QZ_RESULT QZ_INJPLAY_RegisterCallback(QZ_HANDLE hPlayer, const QZ_INJPLAY_CallbackParams_t* pstParams);
QZ_RESULT QZ_INJPLAY_Start(QZ_HANDLE hPlayer);
/* Stops playing; no callback of the player runs or will run after it returns (except the one
 * that calls it). */
QZ_RESULT QZ_INJPLAY_Stop(QZ_HANDLE hPlayer);
QZ_RESULT QZ_INJPLAY_Pause(QZ_HANDLE hPlayer);
QZ_RESULT QZ_INJPLAY_Resume(QZ_HANDLE hPlayer);
/* Plays twice as fast. */
QZ_RESULT QZ_INJPLAY_FastForward(QZ_HANDLE hPlayer, QZ_U32 u32Level);
/* Plays at 1 / (level + 1) of the pace, levels 1 to 4. */
QZ_RESULT QZ_INJPLAY_SlowForward(QZ_HANDLE hPlayer, QZ_U32 u32Level);
/* Drops what is queued and not played yet. */
QZ_RESULT QZ_INJPLAY_Clear(QZ_HANDLE hPlayer, QZ_U32 u32Flag);
/* Shows one picture of what follows. */
QZ_RESULT QZ_INJPLAY_StepDisp(QZ_HANDLE hPlayer);
QZ_RESULT QZ_INJPLAY_QueryFreeBuffer(QZ_HANDLE hPlayer, QZ_INJPLAY_BufferInfo_t* pstBuffer);
QZ_RESULT QZ_INJPLAY_WriteBufferComplete(QZ_HANDLE hPlayer, const QZ_INJPLAY_BufferInfo_t* pstBuffer);
QZ_RESULT QZ_INJPLAY_GetAttr(QZ_HANDLE hPlayer, QZ_U32 eAttr, QZ_VOID* pValue);
QZ_RESULT QZ_INJPLAY_GetCaps(QZ_INJPLAY_Caps_t* pstCaps);
QZ_RESULT QZ_INJPLAY_DupHandle(QZ_HANDLE hPlayer, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
/* Takes the events of the flags off the registration. */
QZ_RESULT QZ_INJPLAY_UnRegisterCallback(QZ_HANDLE hPlayer, QZ_U32 u32EventFlags);
/* A transport stream written in order cannot be played backwards or seeked: 5. */
QZ_RESULT QZ_INJPLAY_FastBackward(QZ_HANDLE hPlayer, QZ_U32 u32Level);
QZ_RESULT QZ_INJPLAY_Seek(QZ_HANDLE hPlayer);
QZ_RESULT QZ_INJPLAY_GetPlaybackState(QZ_HANDLE hPlayer, QZ_U32* pePlaybackState);
/* Attributes 2 and 7 can be set; the others answer 5. */
QZ_RESULT QZ_INJPLAY_SetAttr(QZ_HANDLE hPlayer, QZ_U32 eAttr, QZ_VOID* pParam);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_INJPLAY_InitParams_t) == 2, "INJPLAY init record size");
static_assert(sizeof(QZ_INJPLAY_OpenParams_t) == 12, "INJPLAY open record");
static_assert(sizeof(QZ_INJPLAY_VideoCodecData_t) == 24, "INJPLAY video codec data");
static_assert(sizeof(QZ_INJPLAY_AudioCodecData_t) == 56, "INJPLAY audio codec data");
static_assert(sizeof(QZ_INJPLAY_EsAudioCodecData_t) == 56, "INJPLAY ES audio codec data");
static_assert(offsetof(QZ_INJPLAY_EsAudioCodecData_t, s8Channels) == 6, "INJPLAY ES audio codec data: channels");
static_assert(offsetof(QZ_INJPLAY_EsAudioCodecData_t, s32SampleRate) == 8, "INJPLAY ES audio codec data: rate");
static_assert(offsetof(QZ_INJPLAY_EsAudioCodecData_t, s8BitsPerSample) == 18, "INJPLAY ES audio codec data: bits");
static_assert(offsetof(QZ_INJPLAY_EsAudioCodecData_t, bLpcm) == 19, "INJPLAY ES audio codec data: LPCM");
static_assert(offsetof(QZ_INJPLAY_VideoCodecData_t, u8PacketSize) == 6, "INJPLAY codec data: packet size");
static_assert(sizeof(QZ_INJPLAY_PcrParams_t) == 8, "INJPLAY PCR record");
static_assert(sizeof(QZ_INJPLAY_AudioInfo_t) == 40, "INJPLAY audio info");
static_assert(sizeof(QZ_INJPLAY_VideoInfo_t) == 40, "INJPLAY video info");
static_assert(sizeof(QZ_INJPLAY_Caps_t) == 40, "INJPLAY caps");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_INJPLAY_BufferInfo_t) == 20, "INJPLAY buffer record");
static_assert(offsetof(QZ_INJPLAY_BufferInfo_t, bEos) == 16, "INJPLAY buffer record: end of stream");
static_assert(offsetof(QZ_INJPLAY_BufferInfo_t, u8Flag18) == 18, "INJPLAY buffer record: third flag");
static_assert(sizeof(QZ_INJPLAY_CallbackParams_t) == 12, "INJPLAY callback record");
#endif
#endif

#endif /* QZ_INJPLAY_H */
