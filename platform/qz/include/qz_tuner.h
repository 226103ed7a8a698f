/* QZ API: the tuner (front end and demodulator).
 *
 * A tuned and locked tuner feeds the broadcast of its channel (board.json "tuner" section)
 * into live input 1 of the demultiplexer. Records keep the offsets of the 32-bit target.
 */
#ifndef QZ_TUNER_H
#define QZ_TUNER_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    E_QZ_TUNER_MODE_DVBT = 1,
    E_QZ_TUNER_MODE_DVBC = 2,
    E_QZ_TUNER_MODE_DVBS = 4,
    E_QZ_TUNER_MODE_DTMB = 8,
    E_QZ_TUNER_MODE_ATSC = 16,
    E_QZ_TUNER_MODE_PAL = 32,
    E_QZ_TUNER_MODE_SECAM = 64,
    E_QZ_TUNER_MODE_NTSC = 128,
    E_QZ_TUNER_MODE_ISDBC = 256,
    E_QZ_TUNER_MODE_DVBT2 = 512,
    E_QZ_TUNER_MODE_ISDBT = 1024,
    E_QZ_TUNER_MODE_ISDBS = 2048,
} QZ_TUNER_Mode_e;

/* QAM order index of the DVB-C record: 16, 32, 64, 128, 256. */
typedef enum {
    E_QZ_TUNER_QAM_16 = 0,
    E_QZ_TUNER_QAM_32 = 1,
    E_QZ_TUNER_QAM_64 = 2,
    E_QZ_TUNER_QAM_128 = 3,
    E_QZ_TUNER_QAM_256 = 4,
} QZ_TUNER_Qam_e;

/* Bandwidth index: 6, 7, 8 MHz. */
typedef enum {
    E_QZ_TUNER_BW_6M = 0,
    E_QZ_TUNER_BW_7M = 1,
    E_QZ_TUNER_BW_8M = 2,
} QZ_TUNER_Bandwidth_e;

typedef enum {
    E_QZ_TUNER_CMD_GET_SIGNAL_QUALITY = 0,
    E_QZ_TUNER_CMD_GET_SIGNAL_STRENGTH = 1,
    E_QZ_TUNER_CMD_ATV_GET_STEP = 2,     /* frequency step: 62.5 kHz 2, 50 kHz 1, else 0 */
    E_QZ_TUNER_CMD_ATV_GET_IF_FREQ = 3,
    E_QZ_TUNER_CMD_ATV_GET_AFC_DISTANCE = 15, /* 16: out of range */
} QZ_TUNER_Attr_e;

#define QZ_TUNER_AFC_OUT_OF_RANGE 16u

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U8 au8Reserved[6];
} QZ_TUNER_InitParams_t;

/* Open and query record. */
typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U8 u8Index;  /* 0xFF: any tuner */
    QZ_U8 u8Reserved;
    QZ_U32 eMode;   /* QZ_TUNER_Mode_e */
} QZ_TUNER_OpenParams_t;

typedef struct {
    QZ_U32 u32Frequency; /* kHz */
    QZ_U32 eQam;         /* QZ_TUNER_Qam_e */
    QZ_U16 u16SymbolRate;
} QZ_TUNER_DvbcParams_t;

typedef struct {
    QZ_U32 u32Frequency;
    QZ_U8 u8PlpId;
    QZ_U8 au8Reserved[3];
    QZ_U32 eBandwidth;   /* QZ_TUNER_Bandwidth_e (DTMB and ISDB-T use it too) */
    QZ_U8 au8Reserved2[24];
    QZ_U32 u32Priority;  /* +36 */
} QZ_TUNER_DvbtParams_t;

typedef struct {
    QZ_U32 u32Frequency;
    QZ_U8 au8Reserved[16];
    QZ_U16 u16SymbolRate;   /* +20 */
    QZ_U8 u8Polarity;       /* +22 */
    QZ_U8 au8Reserved2[35];
    QZ_U16 u16LnbLowFreq;   /* +58, MHz */
    QZ_U16 u16LnbHighFreq;  /* +60 */
    QZ_U8 au8Reserved3[10];
    QZ_U32 u32Diseqc;       /* +72 */
    QZ_U32 u32DiseqcPort;   /* +76 */
    QZ_U32 u32Tone;         /* +80 */
    QZ_U32 u32LnbType;      /* +84 */
    QZ_U32 u32LnbPower;     /* +88 */
    QZ_U8 au8Reserved4[12];
    QZ_U32 u32ToneBurst;    /* +104 */
} QZ_TUNER_DvbsParams_t;

typedef struct {
    QZ_U32 u32Frequency;
    QZ_U8 bVIFInternal;
    QZ_U8 au8Reserved[3];
    QZ_U32 eAtvTunerMode;     /* PAL 32, SECAM 64, NTSC 128 */
    QZ_U32 eAtvAudioStandard;
} QZ_TUNER_AtvParams_t;

/* The 116-byte tune record, read by the standard the tuner was opened with. */
typedef union {
    QZ_TUNER_DvbcParams_t stDvbc;
    QZ_TUNER_DvbtParams_t stDvbt; /* DVB-T, DVB-T2, DTMB, ISDB-T */
    QZ_TUNER_DvbsParams_t stDvbs;
    QZ_TUNER_AtvParams_t stAtv;
    QZ_U8 au8Raw[116];
} QZ_TUNER_TuneParams_t;

#ifdef __cplusplus
static_assert(sizeof(QZ_TUNER_TuneParams_t) == 116, "tune record");
static_assert(sizeof(QZ_TUNER_OpenParams_t) == 8, "open record");
static_assert(offsetof(QZ_TUNER_DvbcParams_t, u16SymbolRate) == 8, "DVB-C symbol rate");
static_assert(offsetof(QZ_TUNER_DvbtParams_t, eBandwidth) == 8, "bandwidth");
static_assert(offsetof(QZ_TUNER_DvbtParams_t, u32Priority) == 36, "DVB-T +36");
static_assert(offsetof(QZ_TUNER_DvbsParams_t, u16SymbolRate) == 20, "DVB-S symbol rate");
static_assert(offsetof(QZ_TUNER_DvbsParams_t, u8Polarity) == 22, "DVB-S +22");
static_assert(offsetof(QZ_TUNER_DvbsParams_t, u16LnbLowFreq) == 58, "DVB-S +58");
static_assert(offsetof(QZ_TUNER_DvbsParams_t, u32Diseqc) == 72, "DVB-S +72");
static_assert(offsetof(QZ_TUNER_DvbsParams_t, u32LnbType) == 84, "DVB-S +84");
static_assert(offsetof(QZ_TUNER_DvbsParams_t, u32ToneBurst) == 104, "DVB-S +104");
static_assert(offsetof(QZ_TUNER_AtvParams_t, eAtvAudioStandard) == 12, "ATV +12");
#endif

QZ_RESULT QZ_TUNER_Init(const QZ_TUNER_InitParams_t* pstInitParams);
QZ_RESULT QZ_TUNER_DeInit(QZ_VOID);
QZ_RESULT QZ_TUNER_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_TUNER_Open(const QZ_TUNER_OpenParams_t* pstOpenParams, QZ_HANDLE* phTuner);
QZ_RESULT QZ_TUNER_Close(QZ_HANDLE hTuner);
QZ_RESULT QZ_TUNER_GetHandle(const QZ_TUNER_OpenParams_t* pstGetParams, QZ_HANDLE* phTuner);
QZ_RESULT QZ_TUNER_DupHandle(QZ_HANDLE hTuner, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_TUNER_Tune(QZ_HANDLE hTuner, const QZ_TUNER_TuneParams_t* pstParams, QZ_U32 u32TuneModel);
/* QZ_OK when the demodulator is locked. */
QZ_RESULT QZ_TUNER_GetLock(QZ_HANDLE hTuner);
QZ_RESULT QZ_TUNER_GetFrontendType(QZ_HANDLE hTuner, QZ_U32* peMode);
QZ_RESULT QZ_TUNER_GetSnr(QZ_HANDLE hTuner, QZ_U16* pu16Snr);
QZ_RESULT QZ_TUNER_GetBer(QZ_HANDLE hTuner, QZ_FLOAT* pfBer);
QZ_RESULT QZ_TUNER_GetAttr(QZ_HANDLE hTuner, QZ_U32 eAttr, QZ_U32* pu32Value);
/* The parameters of the last tune. */
QZ_RESULT QZ_TUNER_GetTpsInfo(QZ_HANDLE hTuner, QZ_TUNER_TuneParams_t* pstParams);
QZ_RESULT QZ_TUNER_SetPower(QZ_HANDLE hTuner, QZ_BOOL bOn);
QZ_RESULT QZ_TUNER_SetLoopThrough(QZ_HANDLE hTuner, QZ_BOOL bOn);
QZ_RESULT QZ_TUNER_SetPlpGroupId(QZ_HANDLE hTuner, QZ_U8 u8PlpId, QZ_U8 u8GroupId);
QZ_RESULT QZ_TUNER_SetDemodType(QZ_HANDLE hTuner, QZ_U8 u8Type);
QZ_RESULT QZ_TUNER_SetTsSerial(QZ_HANDLE hTuner, QZ_BOOL bSerial);
QZ_RESULT QZ_TUNER_Reset(QZ_HANDLE hTuner, QZ_BOOL bReset);

#ifdef __cplusplus
}
#endif

#endif /* QZ_TUNER_H */
