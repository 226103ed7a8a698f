/* AFE: the analog front end of the TV inputs, the VIF demodulator and the VD video decoder.
 *
 * The front end follows the analog tuner: after an analog tune (board.json "atv" section) the
 * VIF locks, then the VD, then the standard detection ends with the channel's standard. One
 * front end exists; its handle connects to a display window and to an audio decoder.
 */
#ifndef QZ_AFE_H
#define QZ_AFE_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (2 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 2 */
} QZ_AFE_InitParams_t;

/* Video standards; 8: none detected yet. */
typedef enum {
    E_QZ_AFE_VIDEOSTANDARD_NTSC_M = 0,
    E_QZ_AFE_VIDEOSTANDARD_NTSC_44 = 1,
    E_QZ_AFE_VIDEOSTANDARD_PAL_BGHI = 2,
    E_QZ_AFE_VIDEOSTANDARD_PAL_M = 3,
    E_QZ_AFE_VIDEOSTANDARD_PAL_N = 4,
    E_QZ_AFE_VIDEOSTANDARD_PAL_60 = 5,
    E_QZ_AFE_VIDEOSTANDARD_SECAM = 6,
    E_QZ_AFE_VIDEOSTANDARD_PAL_NC = 7,
    E_QZ_AFE_VIDEOSTANDARD_NOTSTANDARD = 8,
    E_QZ_AFE_VIDEOSTANDARD_AUTO = 9,
} QZ_AFE_VideoStandard_e;

/* SIF audio standards (M is 11: the family has no 10); 15: none. */
typedef enum {
    E_QZ_AFE_SIF_BG = 0,
    E_QZ_AFE_SIF_BG_A2 = 1,
    E_QZ_AFE_SIF_BG_NICAM = 2,
    E_QZ_AFE_SIF_I = 3,
    E_QZ_AFE_SIF_DK = 4,
    E_QZ_AFE_SIF_DK1_A2 = 5,
    E_QZ_AFE_SIF_DK2_A2 = 6,
    E_QZ_AFE_SIF_DK3_A2 = 7,
    E_QZ_AFE_SIF_DK_NICAM = 8,
    E_QZ_AFE_SIF_L = 9,
    E_QZ_AFE_SIF_M = 11,
    E_QZ_AFE_SIF_M_BTSC = 12,
    E_QZ_AFE_SIF_M_A2 = 13,
    E_QZ_AFE_SIF_M_EIA_J = 14,
    E_QZ_AFE_SIF_NOTSTANDARD = 15,
} QZ_AFE_SIF_AudioStandard_Type_e;

typedef enum { E_QZ_AFE_IF_FREQ_TYPE_MAX = 10 } QZ_AFE_IF_FreqType_e;
typedef enum { E_QZ_AFE_RFBAND_VHF_LOW = 0, E_QZ_AFE_RFBAND_VHF_HIGH = 1, E_QZ_AFE_RFBAND_UHF = 2 } QZ_AFE_RFBAND_e;

/* SetAttr: 0 the VBI configuration (null or 12 bytes), 1 a 32-bit value, 2 and 3 the VIF and
 * VD factory records (30 and 18 bytes). GetAttr: 2 and 3. */
typedef enum {
    E_QZ_AFE_VBI_INIT_CONFIG = 0,
    E_QZ_AFE_SET_USER_PARAM = 1,
    E_QZ_AFE_VIF_SETFACTORYPARAMS = 2,
    E_QZ_AFE_VD_SETFACTORYPARAMS = 3,
} QZ_AFE_SetAttr_ParamType_e;
typedef enum {
    E_QZ_AFE_GET_VIF_FACTORYPARAMS = 2,
    E_QZ_AFE_GET_VD_FACTORYPARAMS = 3,
} QZ_AFE_GetAttr_ParamType_e;

typedef enum {
    E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA = 1,
    E_QZ_AFE_CALLBACK_EVENT_ALL = (int)0xFFFFFFFFu,
} QZ_AFE_CallbackEvent_e;

/* Signal status: 0 locked, 1 a signal while the VD detects, 2 none. */
#define QZ_AFE_SIGNAL_LOCKED 0u
#define QZ_AFE_SIGNAL_DETECTING 1u
#define QZ_AFE_SIGNAL_NONE 2u
/* AFC value of CheckFELockandAFC without VIF lock. */
#define QZ_AFE_AFC_OUT_OF_RANGE 16u

/* CheckFELockandAFC's status record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32AFCValue;
    QZ_U32 u32Reserved;
} QZ_AFE_AFCStatus_t;

/* GetAFC_Distance's record (12 bytes): type in AFC units (half the tuner step), 4-bit
 * signed (0..7 up, 15..8 for -1..-8); offset: carrier minus tuned, kHz. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32AFCType;
    QZ_FLOAT fOffset;
} QZ_AFE_AFCDistance_t;

/* Teletext data of event 1: one 42-byte packet of a VBI line. */
typedef struct {
    QZ_BOOL bTopField;
    QZ_U8 u8Bytes;
    QZ_U16 u16LineNumber;
    QZ_U8* pu8Data;
} QZ_AFE_VBIData_t;

/* u32First: a word the callbacks ignore; u32Event: one event; pData: the event's record. */
typedef void (*QZ_AFE_Callback_t)(QZ_U32 u32First, QZ_U32 u32Event, void* pData);
typedef struct {
    QZ_U32 u32EventFlags;
    QZ_AFE_Callback_t pfnCallback;
    QZ_U32 u32Reserved;
} QZ_AFE_CallbackParams_t;

/* VIF factory parameters (30 bytes, no size field). */
typedef struct {
    QZ_U8 u8VifTop;
    QZ_U8 u8Pad1;
    QZ_U16 u16VifVgaMaximum;
    QZ_U16 u16GainDistributionThr;
    QZ_U8 u8VifAgcVgaBase;
    QZ_U8 u8ChinaDescramblerBox;
    QZ_U8 u8VifCrKp1;
    QZ_U8 u8VifCrKi1;
    QZ_U8 u8VifCrKp2;
    QZ_U8 u8VifCrKi2;
    QZ_U8 u8VifCrKp;
    QZ_U8 u8VifCrKi;
    QZ_U16 u16VifCrLockThr;
    QZ_U16 u16VifCrThr;
    QZ_U8 bVifCrKpKiAdjust;
    QZ_U8 u8VifDelayReduce;
    QZ_U8 bVifOverModulation;
    QZ_U8 u8Pad21;
    QZ_U16 u16VifClampgainClampOvNegative;
    QZ_U16 u16VifClampgainGainOvNegative;
    QZ_U8 u8VifACIAGCREF;
    QZ_U8 u8VifAgcRefNegative;
    QZ_U8 bVifAsiaSignalOption;
    QZ_U8 u8Pad29;
} QZ_AFE_VifFactoryParams_t;

/* VD factory parameters (18 bytes, no size field). */
typedef struct {
    QZ_U8 u8DspDebug;
    QZ_U8 u8ResetAgc;
    QZ_U8 u8ForceKpi;
    QZ_U8 u8NotStdSigPatch;
    QZ_U8 u8BurstDetectionLowThr;
    QZ_U8 u8BurstDetectionHighThr;
    QZ_U8 u8LowSyncDetectionFlag;
    QZ_U8 u8ForceDplK1;
    QZ_U8 u8ForceDplK2;
    QZ_U8 u8ForceVSliceLevel;
    QZ_U8 u8ForceHSliceLevel;
    QZ_U8 u8VSliceLevel;
    QZ_U8 u8HSliceLevel;
    QZ_U8 u8AutoAgcOnOff;
    QZ_U8 u8FineGain;
    QZ_U8 u8VideoStdDisableFlag;
    QZ_U8 u8AtvDsp;
    QZ_U8 u8AvDsp;
} QZ_AFE_VdFactoryParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_AFE_Init(const QZ_AFE_InitParams_t* pstInitParams);
QZ_RESULT QZ_AFE_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_AFE_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_AFE_Open(QZ_HANDLE* phAfe);
QZ_RESULT QZ_AFE_Close(QZ_HANDLE hAfe);
QZ_RESULT QZ_AFE_GetHandle(QZ_HANDLE* phAfe);
QZ_RESULT QZ_AFE_DupHandle(QZ_HANDLE hAfe, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);

QZ_RESULT QZ_AFE_Monitor(QZ_HANDLE hAfe);
QZ_RESULT QZ_AFE_SetHsyncDetectionForTuning(QZ_HANDLE hAfe, QZ_BOOL bEnable);
/* Restarts the standard detection on the current channel. */
QZ_RESULT QZ_AFE_StartAutoStandardDetection(QZ_HANDLE hAfe);
QZ_RESULT QZ_AFE_AsiaChinaNTSCDetection(QZ_HANDLE hAfe);
QZ_RESULT QZ_AFE_IsAsiaChinaNTSCDetected(QZ_HANDLE hAfe, QZ_BOOL* pbDetected);
QZ_RESULT QZ_AFE_SetIfFreq(QZ_HANDLE hAfe, QZ_U32 u32IfFrequency);
QZ_RESULT QZ_AFE_SetIfFreqType(QZ_HANDLE hAfe, QZ_U32 eIfFreqType);
QZ_RESULT QZ_AFE_SetPeakingParameters(QZ_HANDLE hAfe, QZ_U32 eRfBand);
QZ_RESULT QZ_AFE_IsInternalVIF(QZ_HANDLE hAfe, QZ_BOOL* pbInternal);
QZ_RESULT QZ_AFE_SetInternalVIF(QZ_HANDLE hAfe, QZ_BOOL bInternal);
QZ_RESULT QZ_AFE_VIFHandler(QZ_HANDLE hAfe, QZ_BOOL bEnable);
/* u32Reserved: 0. *pu32LockStatus: 0 VIF not locked, 1 VIF locked, VD not, 2 both. */
QZ_RESULT QZ_AFE_CheckFELockandAFC(QZ_HANDLE hAfe, QZ_U32 u32Reserved, QZ_AFE_AFCStatus_t* pstAfc,
                                   QZ_U32* pu32LockStatus);
QZ_RESULT QZ_AFE_GetAFC_Distance(QZ_HANDLE hAfe, QZ_AFE_AFCDistance_t* pstDistance);
QZ_RESULT QZ_AFE_SetAttr(QZ_HANDLE hAfe, QZ_U32 eParamType, void* pParam);
QZ_RESULT QZ_AFE_GetAttr(QZ_HANDLE hAfe, QZ_U32 eParamType, void* pParam);
QZ_RESULT QZ_AFE_GetSignalStatus(QZ_HANDLE hAfe, QZ_U32* pu32Status);
/* 8 while detecting. */
QZ_RESULT QZ_AFE_GetVideoStandardDetection(QZ_HANDLE hAfe, QZ_U32* peStandard);
/* 1 while detecting, 0 when done. */
QZ_RESULT QZ_AFE_GetVDDetectStatus(QZ_HANDLE hAfe, QZ_U32* pu32Status);
QZ_RESULT QZ_AFE_GetVideoStandard(QZ_HANDLE hAfe, QZ_U32* peStandard);
/* A standard of another family than the channel's unlocks the VD until a matching one or a
 * new detection. */
QZ_RESULT QZ_AFE_SetVideoStandard(QZ_HANDLE hAfe, QZ_U32 eStandard);
QZ_RESULT QZ_AFE_ForceVideoStandard(QZ_HANDLE hAfe, QZ_U32 eStandard);
QZ_RESULT QZ_AFE_SetVIF_SoundSystem(QZ_HANDLE hAfe, QZ_U32 eSifStandard);
QZ_RESULT QZ_AFE_IsVDLocked(QZ_HANDLE hAfe, QZ_BOOL* pbLocked);
/* While enabled and registered for event 1, one teletext packet a frame arrives. */
QZ_RESULT QZ_AFE_EnableVBIDataOutput(QZ_HANDLE hAfe, QZ_BOOL bEnable);
/* The event flags must not be 0. UnRegister returns once no call runs. */
QZ_RESULT QZ_AFE_RegisterCallback(QZ_HANDLE hAfe, const QZ_AFE_CallbackParams_t* pstCallback);
QZ_RESULT QZ_AFE_UnRegisterCallback(QZ_HANDLE hAfe, QZ_U32 u32EventFlags);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_AFE_InitParams_t) == 2, "AFE init record size");
static_assert(sizeof(QZ_AFE_AFCStatus_t) == 12 && offsetof(QZ_AFE_AFCStatus_t, u32AFCValue) == 4, "AFC status");
static_assert(sizeof(QZ_AFE_AFCDistance_t) == 12 && offsetof(QZ_AFE_AFCDistance_t, u32AFCType) == 4 &&
                  offsetof(QZ_AFE_AFCDistance_t, fOffset) == 8,
              "AFC distance");
static_assert(sizeof(QZ_AFE_VifFactoryParams_t) == 30 && offsetof(QZ_AFE_VifFactoryParams_t, u16VifCrLockThr) == 14 &&
                  offsetof(QZ_AFE_VifFactoryParams_t, u16VifClampgainClampOvNegative) == 22 &&
                  offsetof(QZ_AFE_VifFactoryParams_t, bVifAsiaSignalOption) == 28,
              "VIF factory record");
static_assert(sizeof(QZ_AFE_VdFactoryParams_t) == 18, "VD factory record");
static_assert(sizeof(void*) != 4 || sizeof(QZ_AFE_CallbackParams_t) == 12, "AFE callback record");
static_assert(sizeof(void*) != 4 || sizeof(QZ_AFE_VBIData_t) == 8, "AFE VBI record");
#endif

#endif /* QZ_AFE_H */
