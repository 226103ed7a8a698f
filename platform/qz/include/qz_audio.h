/* Audio decoder module of the QZ API: decoders addressed by path (0, 1) and player type,
 * fed from the demultiplexer's audio filters on the live paths. */
#ifndef QZ_AUDIO_H
#define QZ_AUDIO_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_AUDIO_MAX_PATHS 2
#define QZ_AUDIO_MAX_PLAYER_TYPES 8

typedef enum {
    E_QZ_AUDIO_PLAYER_MAIN = 0,
    E_QZ_AUDIO_PLAYER_AD = 1,
    E_QZ_AUDIO_PLAYER_KARAOKE = 3,
    E_QZ_AUDIO_PLAYER_ATV = 4,
    E_QZ_AUDIO_PLAYER_HDMI = 5,
} QZ_AUDIO_PlayerType_e;

/* Codecs: 0x81 -> 2 (AC-3), 0x87 -> 3, 0x11 / 0x0F -> 4, MPEG audio 5, LPCM 9. */
typedef enum {
    E_QZ_AUDIO_CODEC_NONE = 0,
    E_QZ_AUDIO_CODEC_MPEG = 1,
    E_QZ_AUDIO_CODEC_AC3 = 2,
    E_QZ_AUDIO_CODEC_EAC3 = 3,
    E_QZ_AUDIO_CODEC_AAC = 4,
    E_QZ_AUDIO_CODEC_MP3 = 5,
    E_QZ_AUDIO_CODEC_WMA = 6,
    E_QZ_AUDIO_CODEC_LPCM = 9,
    E_QZ_AUDIO_CODEC_DTS = 10,
    E_QZ_AUDIO_CODEC_WMA3 = 11,
    E_QZ_AUDIO_CODEC_FLAC = 12,
    E_QZ_AUDIO_CODEC_VORBIS = 13,
    E_QZ_AUDIO_CODEC_AMR_NB = 15,
    E_QZ_AUDIO_CODEC_AMR_WB = 16,
    E_QZ_AUDIO_CODEC_DRA = 17,
    /* Audio description: MPEG, AC-3 and AAC (from AD stream types 1, 2 and 4). */
    E_QZ_AUDIO_CODEC_AD_MPEG = 49,
    E_QZ_AUDIO_CODEC_AD_AC3 = 50,
    E_QZ_AUDIO_CODEC_AD_AAC = 51,
} QZ_AUDIO_CodecType_e;

/* Events of the audio callback. */
#define QZ_AUDIO_EVENT_DEC_STATUS 0x1u /* parameter: 1 ok, other not ok */
#define QZ_AUDIO_EVENT_PCM_EMPTY 0x2u
#define QZ_AUDIO_EVENT_ES_EMPTY 0x4u

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U16 u16Reserved[3];
} QZ_AUDIO_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 6 */
    QZ_U16 u16MaxDecoders;
    QZ_U16 u16Reserved;
} QZ_AUDIO_Caps_t;

typedef struct {
    QZ_U16 u16Size; /* 24 */
    QZ_U16 u16Reserved0;
    QZ_U32 ePath;
    QZ_U32 ePlayerType;
    QZ_U32 eInputKind;
    QZ_U32 u32Reserved1;
    QZ_U32 u32Value;
} QZ_AUDIO_OpenParams_t;

typedef void (*QZ_AUDIO_EventCallback)(QZ_HANDLE hAud, QZ_U32 u32Event, QZ_U32* pu32Param);

typedef struct {
    QZ_U32 u32EventFlags;
    QZ_AUDIO_EventCallback pfCallback;
    QZ_U32 u32UserData;
} QZ_AUDIO_CallbackParams_t;

/* Attributes. Read from the stream: 1 ES level, 2 PCM level, 3 PTS (u64), 4 and 12 frame
 * count, 5 bit rate, 13 status, 37 sample rate, 38 channels, 40 non-PCM, 43 codec; 10 the
 * pending data as one byte (0 once the input has run dry); 15 the SIF standard as set; 16
 * (one byte, 1) starts the standard detection, and 17 reads 15 until a standard is found.
 * Every other number reads back what was set as 32 bits (0 at first). Each read writes
 * exactly its size. */
typedef enum {
    E_QZ_AUDIO_ATTR_CODEC_PARAMS = 0,    /* QZ_AUDIO_CodecParams_t, set and read back whole */
    E_QZ_AUDIO_ATTR_ES_LEVEL = 1,
    E_QZ_AUDIO_ATTR_PCM_LEVEL = 2,
    E_QZ_AUDIO_ATTR_CURRENT_PTS = 3,     /* u64 */
    E_QZ_AUDIO_ATTR_FRAME_COUNT = 4,
    E_QZ_AUDIO_ATTR_BIT_RATE = 5,
    E_QZ_AUDIO_ATTR_PENDING_DATA = 10,   /* u8 */
    E_QZ_AUDIO_ATTR_STREAM_TYPE = 11,
    E_QZ_AUDIO_ATTR_COMM_FRAME_COUNT = 12,
    E_QZ_AUDIO_ATTR_STATUS = 13,
    E_QZ_AUDIO_ATTR_SIF_STANDARD = 15,
    E_QZ_AUDIO_ATTR_START_DETECTION = 16, /* u8 */
    E_QZ_AUDIO_ATTR_DETECTED_STANDARD = 17,
    E_QZ_AUDIO_ATTR_SAMPLE_RATE = 37,
    E_QZ_AUDIO_ATTR_CHANNELS = 38,
    E_QZ_AUDIO_ATTR_NON_PCM = 40,
    E_QZ_AUDIO_ATTR_CODEC_TYPE = 43,
    E_QZ_AUDIO_ATTR_NUM = 64,
} QZ_AUDIO_AttrType_e;

/* Attribute 0: what a decoder of a raw or container stream needs beside the codec (40 bytes;
 * fields a codec does not use are 0). */
typedef struct {
    QZ_U32 eCodec;
    QZ_U16 u16Reserved0;
    QZ_U8 u8Channels;        /* PCM, ADPCM: channels minus 1; WMA: channels */
    QZ_U8 u8Reserved1;
    QZ_U32 u32SampleRate;
    QZ_U32 u32ByteRate;      /* WMA */
    QZ_U16 u16BlockAlign;    /* ADPCM */
    QZ_U8 u8BitsPerSample;   /* PCM, ADPCM; WMA3 */
    QZ_U8 u8Reserved2;
    QZ_U16 u16Version;       /* WMA3 */
    QZ_U16 u16Reserved3;
    QZ_U8 u8Encoder;         /* WMA3 */
    QZ_U8 au8Reserved4[11];
    QZ_U8 u8AdvancedOption;  /* WMA3 */
    QZ_U8 au8Reserved5[3];
} QZ_AUDIO_CodecParams_t;

/* The detected-standard value while no standard has been found. */
#define QZ_AUDIO_STANDARD_NONE 15u

QZ_RESULT QZ_AUDIO_Init(const QZ_AUDIO_InitParams_t* pstInit);
QZ_RESULT QZ_AUDIO_DeInit(void);
QZ_RESULT QZ_AUDIO_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_AUDIO_GetCaps(QZ_AUDIO_Caps_t* pstCaps);
QZ_RESULT QZ_AUDIO_Open(const QZ_AUDIO_OpenParams_t* pstAttr, QZ_HANDLE* phAud);
QZ_RESULT QZ_AUDIO_GetHandle(QZ_U32 ePath, QZ_U32 ePlayerType, QZ_HANDLE* phAud);
QZ_RESULT QZ_AUDIO_DupHandle(QZ_HANDLE hAud, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_AUDIO_Close(QZ_HANDLE hAud);
/* The input is an external-input or front-end handle; the invalid handle means no input. */
QZ_RESULT QZ_AUDIO_ConnectInput(QZ_HANDLE hAud, QZ_HANDLE hInput);
QZ_RESULT QZ_AUDIO_DisconnectInput(QZ_HANDLE hAud, QZ_HANDLE hInput);
QZ_RESULT QZ_AUDIO_Start(QZ_HANDLE hAud, QZ_U8 eCodec);
/* Mixes the audio-description decoder's sound into the main sound (hAud: the AD decoder). */
QZ_RESULT QZ_AUDIO_EnableAd(QZ_HANDLE hAud, QZ_U8 bEnable);
QZ_RESULT QZ_AUDIO_Stop(QZ_HANDLE hAud);
QZ_RESULT QZ_AUDIO_Pause(QZ_HANDLE hAud);
QZ_RESULT QZ_AUDIO_Resume(QZ_HANDLE hAud);
QZ_RESULT QZ_AUDIO_RegisterCallback(QZ_HANDLE hAud, const QZ_AUDIO_CallbackParams_t* pstCb);
QZ_RESULT QZ_AUDIO_UnRegisterCallback(QZ_HANDLE hAud, QZ_U32 u32EventFlags);
QZ_RESULT QZ_AUDIO_GetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, void* pValue);
QZ_RESULT QZ_AUDIO_SetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, const void* pValue);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_AUDIO_CodecParams_t) == 40, "audio codec parameters");
static_assert(offsetof(QZ_AUDIO_CodecParams_t, u8Channels) == 6 && offsetof(QZ_AUDIO_CodecParams_t, u32SampleRate) == 8 &&
                  offsetof(QZ_AUDIO_CodecParams_t, u32ByteRate) == 12 &&
                  offsetof(QZ_AUDIO_CodecParams_t, u16BlockAlign) == 16 &&
                  offsetof(QZ_AUDIO_CodecParams_t, u8BitsPerSample) == 18 &&
                  offsetof(QZ_AUDIO_CodecParams_t, u16Version) == 20 && offsetof(QZ_AUDIO_CodecParams_t, u8Encoder) == 24 &&
                  offsetof(QZ_AUDIO_CodecParams_t, u8AdvancedOption) == 36,
              "audio codec parameters layout");
static_assert(sizeof(QZ_AUDIO_InitParams_t) == 8, "init record");
static_assert(sizeof(QZ_AUDIO_Caps_t) == 6, "caps record");
static_assert(sizeof(QZ_AUDIO_OpenParams_t) == 24, "open record");
static_assert(offsetof(QZ_AUDIO_OpenParams_t, ePlayerType) == 8, "open record");
static_assert(offsetof(QZ_AUDIO_OpenParams_t, u32Value) == 20, "open record");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_AUDIO_CallbackParams_t) == 12, "callback record");
#endif
#endif

#endif /* QZ_AUDIO_H */
