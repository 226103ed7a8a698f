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
    E_QZ_AUDIO_CODEC_LPCM = 9,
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

typedef enum {
    E_QZ_AUDIO_ATTR_FRAME_COUNT = 1,   /* u32 */
    E_QZ_AUDIO_ATTR_CURRENT_PTS = 3,   /* u64 */
    E_QZ_AUDIO_ATTR_SAMPLE_RATE = 12,  /* u32 */
    E_QZ_AUDIO_ATTR_CHANNELS = 13,     /* u32 */
    E_QZ_AUDIO_ATTR_CODEC_TYPE = 21,   /* u32 */
} QZ_AUDIO_Attr_e;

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
QZ_RESULT QZ_AUDIO_Stop(QZ_HANDLE hAud);
QZ_RESULT QZ_AUDIO_Pause(QZ_HANDLE hAud);
QZ_RESULT QZ_AUDIO_Resume(QZ_HANDLE hAud);
QZ_RESULT QZ_AUDIO_RegisterCallback(QZ_HANDLE hAud, const QZ_AUDIO_CallbackParams_t* pstCb);
QZ_RESULT QZ_AUDIO_UnRegisterCallback(QZ_HANDLE hAud, QZ_U32 u32EventFlags);
QZ_RESULT QZ_AUDIO_GetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, void* pValue);
QZ_RESULT QZ_AUDIO_SetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, const void* pValue);

#ifdef __cplusplus
}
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
