/* Audio output module of the QZ API: output paths, each with its own volume and mute. */
#ifndef QZ_AOUT_H
#define QZ_AOUT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Output paths: 2 S/PDIF, 3 HDMI, 4 and 5 the source flows' outputs, 11 the environment's
 * output. Paths 0 to QZ_AOUT_PATH_NUM - 1 exist. */
#define QZ_AOUT_PATH_SPDIF 2u
#define QZ_AOUT_PATH_HDMI 3u
#define QZ_AOUT_PATH_ENV 11u
#define QZ_AOUT_PATH_NUM 16u

typedef QZ_U32 QZ_AOUT_Path_e;
typedef QZ_U32 QZ_AOUT_TrackMode_e;
/* Mute types are passed through; GetMute reports the mute of the last type set. */
typedef QZ_U32 QZ_AOUT_MuteType_e;
typedef enum { E_QZ_AOUT_DELAY_SPEAKER = 0, E_QZ_AOUT_DELAY_SPDIF = 1, E_QZ_AOUT_DELAY_NUM = 2 } QZ_AOUT_DelayType_e;
typedef enum { E_QZ_AOUT_DIGITAL_PCM = 0, E_QZ_AOUT_DIGITAL_NONPCM = 1, E_QZ_AOUT_DIGITAL_NUM = 2 } QZ_AOUT_DigitalMode_e;
typedef QZ_U32 QZ_AOUT_Output_SourceType_e;
typedef QZ_U32 QZ_AOUT_AdvSndType_e;
typedef QZ_U32 QZ_AOUT_AdvSndFuncType_e;
typedef QZ_U32 QZ_AOUT_AdvSndParamType_e;

/* The one advanced-sound parameter type that carries a block (12 bytes). */
#define QZ_AOUT_ADVSND_PARAM_BLOCK_TYPE 150u
#define QZ_AOUT_ADVSND_PARAM_BLOCK_SIZE 12u

/* Output attributes and what each carries. */
typedef enum {
    E_QZ_AOUT_ATTR_SPDIF_HW_ENABLE = 0,   /* u8 */
    E_QZ_AOUT_ATTR_AD_VOLUME = 1,         /* u8, read as u32 */
    E_QZ_AOUT_ATTR_AD_MUTE = 2,           /* u8, read as u32 */
    E_QZ_AOUT_ATTR_AMP1_MUTE = 3,         /* u8 */
    E_QZ_AOUT_ATTR_AMP2_MUTE = 4,         /* u8 */
    E_QZ_AOUT_ATTR_CAPTURE1_SOURCE = 5,   /* u32 */
    E_QZ_AOUT_ATTR_CAPTURE2_SOURCE = 6,   /* u32 */
    E_QZ_AOUT_ATTR_KTV_MIC_MUTE = 7,      /* u8, read as u32 (7 to 12) */
    E_QZ_AOUT_ATTR_KTV_MP3_MUTE = 8,
    E_QZ_AOUT_ATTR_KTV_PCM_MUTE = 9,
    E_QZ_AOUT_ATTR_KTV_MIC_VOLUME = 10,
    E_QZ_AOUT_ATTR_KTV_MP3_VOLUME = 11,
    E_QZ_AOUT_ATTR_KTV_PCM_VOLUME = 12,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE = 16, /* 16 to 28: the sound-effect record */
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_EQ = 17,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PEQ = 18,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_TREBLE = 19,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_BASS = 20,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_AVC = 21,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SURROUND = 22,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SOUNDMODE = 24,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_DRC = 25,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_ECHO = 26,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_NR = 27,
    E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF = 28,
    E_QZ_AOUT_ATTR_CAPTURE1_VOLUME = 31,  /* u32 */
    E_QZ_AOUT_ATTR_CAPTURE2_VOLUME = 32,  /* u32 */
    E_QZ_AOUT_ATTR_CAPTURE1_MUTE = 33,    /* u8, read as u32 */
    E_QZ_AOUT_ATTR_CAPTURE2_MUTE = 34,    /* u8, read as u32 */
    E_QZ_AOUT_ATTR_HDMITX_STATUS = 35,    /* 12 bytes, read only */
    E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY = 37, /* 12 bytes */
    E_QZ_AOUT_PARAMTYPE_SET_VOLUME_FADINGTIME = 38,   /* 4 bytes */
    E_QZ_AOUT_ATTR_NUM = 39,
} QZ_AOUT_AttrType_e;

/* Basic sound-effect record: bytes 0 to 11 enable one effect each (0 prescale, 1 GEQ, 2 PEQ,
 * 3 treble, 4 bass, 5 AVC, 6 surround, 8 sound mode, 9 DRC, 10 echo, 11 noise reduction);
 * a set merges the values of the effects whose enable byte is given, a get returns the
 * whole record. */
typedef struct {
    QZ_U8 u8Enable[12];
    QZ_U8 u8Reserved0[2];
    QZ_U16 u16Prescale;   /* 14 */
    QZ_U16 u16Treble;     /* 16 */
    QZ_U16 u16Bass;       /* 18 */
    QZ_U8 u8Reserved1[4];
    QZ_U32 u32SoundMode;  /* 24 */
    QZ_U8 u8GeqBands;     /* 28 */
    QZ_U8 u8PeqBands;     /* 29 */
    QZ_U16 u16Geq[5];     /* 30 */
    struct {
        QZ_U16 u16Fc;
        QZ_U16 u16Gain;
        QZ_U16 u16Q;
    } stPeq[8];           /* 40 */
    QZ_U16 u16AvcThreshold;   /* 88 */
    QZ_U16 u16AvcAttack;      /* 90 */
    QZ_U16 u16AvcRelease;     /* 92 */
    QZ_U16 u16SurroundXA;     /* 94 */
    QZ_U16 u16SurroundXB;     /* 96 */
    QZ_U16 u16SurroundXK;     /* 98 */
    QZ_U16 u16SurroundLpGain; /* 100 */
    QZ_U16 u16DrcThreshold;   /* 102 */
    QZ_U16 u16NrThreshold;    /* 104 */
    QZ_U16 u16Echo;           /* 106 */
} QZ_AOUT_BSEParam_t;

typedef struct {
    QZ_U32 u32AoutPath;
    QZ_U32 u32CodecType;
    QZ_U8 bSupport;
    QZ_U8 u8SupportCh;
    QZ_U8 u8SupportSampleRate;
    QZ_U8 u8SupportSAD;
} QZ_AOUT_HdmiArcCapability_t;

typedef struct {
    QZ_U16 u16FadingTimeParam1;
    QZ_U16 u16FadingTimeParam2;
} QZ_AOUT_VolumeFadingTime_t;

typedef struct {
    QZ_U8 au8Status[12];
} QZ_AOUT_HdmiTxStatus_t;

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U16 u16Reserved[3];
} QZ_AOUT_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 4 */
    QZ_U16 u16PathCount;
} QZ_AOUT_Caps_t;

typedef struct {
    QZ_U32 eOpenPath;
    QZ_U32 u32Reserved[2];
    QZ_U32 u32Value;
} QZ_AOUT_OpenParams_t;

QZ_RESULT QZ_AOUT_Init(const QZ_AOUT_InitParams_t* pstInit);
QZ_RESULT QZ_AOUT_DeInit(void);
QZ_RESULT QZ_AOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_AOUT_GetCaps(QZ_AOUT_Caps_t* pstCaps);
QZ_RESULT QZ_AOUT_Open(const QZ_AOUT_OpenParams_t* pstOpen, QZ_HANDLE* phAout);
/* Handle first, then the path. */
QZ_RESULT QZ_AOUT_GetHandle(QZ_HANDLE* phAout, QZ_U32 ePath);
QZ_RESULT QZ_AOUT_DupHandle(QZ_HANDLE hAout, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_AOUT_Close(QZ_HANDLE hAout);
QZ_RESULT QZ_AOUT_SetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8 u8Volume);
QZ_RESULT QZ_AOUT_GetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pu8Volume);
QZ_RESULT QZ_AOUT_SetMute(QZ_HANDLE hAout, QZ_U32 eMuteType, QZ_U32 ePath, QZ_U8 bMute);
/* Reports the mute of the last type set on the path. */
QZ_RESULT QZ_AOUT_GetMute(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pbMute);
QZ_RESULT QZ_AOUT_SetTrackMode(QZ_HANDLE hAout, QZ_U32 eMode);
QZ_RESULT QZ_AOUT_GetTrackMode(QZ_HANDLE hAout, QZ_U32* peMode);
QZ_RESULT QZ_AOUT_SetDelay(QZ_HANDLE hAout, QZ_U32 eType, QZ_U32 u32DelayMs);
QZ_RESULT QZ_AOUT_GetDelay(QZ_HANDLE hAout, QZ_U32 eType, QZ_U32* pu32DelayMs);
QZ_RESULT QZ_AOUT_SetDigitalMode(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U32 eMode);
QZ_RESULT QZ_AOUT_GetDigitalMode(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U32* peMode);
QZ_RESULT QZ_AOUT_SetBalance(QZ_HANDLE hAout, QZ_U8 u8LeftFactor, QZ_U8 u8RightFactor);
QZ_RESULT QZ_AOUT_GetBalance(QZ_HANDLE hAout, QZ_U8* pu8LeftFactor, QZ_U8* pu8RightFactor);
QZ_RESULT QZ_AOUT_SetOutputSource(QZ_HANDLE hAout, QZ_U32 eSource);
QZ_RESULT QZ_AOUT_GetOutputSource(QZ_HANDLE hAout, QZ_U32* peSource);
/* pValue: the attribute's value (QZ_AOUT_AttrType_e says its size). */
QZ_RESULT QZ_AOUT_SetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, const void* pValue);
QZ_RESULT QZ_AOUT_GetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, void* pValue);
QZ_RESULT QZ_AOUT_AdvSound_ProcessEnable(QZ_HANDLE hAout, QZ_U32 eAdvSndType);
QZ_RESULT QZ_AOUT_AdvSound_SubProcessEnable(QZ_HANDLE hAout, QZ_U32 eAdvSndFuncType, QZ_U8 bEnable);
QZ_RESULT QZ_AOUT_AdvSound_SetParam(QZ_HANDLE hAout, QZ_U32 eAdvSndParamType, QZ_U16 u16Param1, QZ_U16 u16Param2);
/* A block of u32Size bytes (12 for the block type, else none). */
QZ_RESULT QZ_AOUT_AdvSoundSetParam2(QZ_HANDLE hAout, QZ_U32 eAdvSndParamType, const void* pParam, QZ_U32 u32Size);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_AOUT_InitParams_t) == 8, "init record");
static_assert(sizeof(QZ_AOUT_OpenParams_t) == 16, "open record");
static_assert(sizeof(QZ_AOUT_BSEParam_t) == 108, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u16Prescale) == 14, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u32SoundMode) == 24, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u8GeqBands) == 28, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u16Geq) == 30, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, stPeq) == 40, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u16AvcThreshold) == 88, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u16SurroundXA) == 94, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u16DrcThreshold) == 102, "sound-effect record");
static_assert(offsetof(QZ_AOUT_BSEParam_t, u16Echo) == 106, "sound-effect record");
static_assert(sizeof(QZ_AOUT_HdmiArcCapability_t) == 12, "ARC record");
static_assert(offsetof(QZ_AOUT_HdmiArcCapability_t, bSupport) == 8, "ARC record");
static_assert(sizeof(QZ_AOUT_VolumeFadingTime_t) == 4, "fading record");
#endif

#endif /* QZ_AOUT_H */
