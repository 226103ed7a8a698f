/* EXTIN: External inputs (HDMI, VGA, YPbPr, CVBS, S-Video, SCART). */
#ifndef QZ_EXTIN_H
#define QZ_EXTIN_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (28 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 28 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
    QZ_BOOL bLoadEdid; /* set for the EDID load */
    QZ_U8 au8Reserved[19];
} QZ_EXTIN_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_EXTIN_Init(const QZ_EXTIN_InitParams_t* pstInitParams);
QZ_RESULT QZ_EXTIN_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_EXTIN_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* An input is a source type and an index (the port, from 0). The ports of each type are
 * board.json's ("extin"/"inputs"). */
typedef enum {
    E_QZ_EXTIN_INPUTSOURCE_YPBPR = 0,
    E_QZ_EXTIN_INPUTSOURCE_VGA = 1,
    E_QZ_EXTIN_INPUTSOURCE_HDMI = 2,
    E_QZ_EXTIN_INPUTSOURCE_CVBS = 3,
    E_QZ_EXTIN_INPUTSOURCE_SVIDEO = 4,
    E_QZ_EXTIN_INPUTSOURCE_SCART = 5,
    E_QZ_EXTIN_INPUTSOURCE_NUM = 6,
} QZ_EXTIN_INPUTSOURCE_TYPE_e;

/* 0 a stable signal; any other value no signal (1) or an unstable one (2). */
typedef enum {
    E_QZ_EXTIN_SIGNAL_STABLE = 0,
    E_QZ_EXTIN_SIGNAL_NONE = 1,
    E_QZ_EXTIN_SIGNAL_UNSTABLE = 2,
} QZ_EXTIN_SIGNAL_STATUS_e;

typedef enum {
    E_QZ_EXTIN_ADC_CALIBRATION_INTERNAL = 0,
    E_QZ_EXTIN_ADC_CALIBRATION_EXTERNAL = 1,
} QZ_EXTIN_ADC_CALIBRATION_TYPE_E;

/* TV systems 0 to 14; 15 is no system. */
typedef enum {
    E_QZ_EXTIN_TVSYSTEM_NTSC = 3,
    E_QZ_EXTIN_TVSYSTEM_NONE = 15,
} QZ_EXTIN_TVSYSTEM_E;

typedef enum {
    E_QZ_EXTIN_GETATTR_PHASE_RANGE = 0,
    E_QZ_EXTIN_GETATTR_GAIN_RANGE = 1,
    E_QZ_EXTIN_GETATTR_OFFSET_RANGE = 2,
    E_QZ_EXTIN_GETATTR_PC_MIN_CLOCK = 3,
    E_QZ_EXTIN_GETATTR_PC_MAX_CLOCK = 4,
    E_QZ_EXTIN_GETATTR_PC_MODE_INDEX = 5,
    E_QZ_EXTIN_GETATTR_VD_VTOTAL = 6,
} QZ_EXTIN_GetAttr_e;

/* Event 1 carries teletext VBI data; event 2 tells that the signal became stable. */
typedef enum {
    E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA = 1,
    E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE = 2,
    E_QZ_EXTIN_CALLBACK_EVENT_ALL = 0xFFFFFFFFu,
} QZ_EXTIN_CallbackEvent_e;

/* SetAttr numbers. */
#define QZ_EXTIN_SETATTR_VBI_INIT 0u       /* 12-byte configuration (zeros) */
#define QZ_EXTIN_SETATTR_EDID_SAD 1u       /* QZ_EXTIN_EdidDescriptor_t; handle may be invalid */
#define QZ_EXTIN_SETATTR_EDID_RESET 2u     /* no record; handle may be invalid */

typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32InputSourceCount;
} QZ_EXTIN_InputSourceCaps_t;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 36 */
    QZ_U32 u32Width;
    QZ_U32 u32Height;
    QZ_BOOL bInterlace;
    QZ_U32 u32FrameRate; /* frames per 1000 s */
    QZ_U32 u32ColorSpace;
    QZ_U32 eTvSystem;
    QZ_BOOL bScartRgb;
    QZ_U32 u32HdmiType;
} QZ_EXTIN_VideoFormat_t;

typedef struct {
    QZ_U32 u32RU;
    QZ_U32 u32GY;
    QZ_U32 u32BV;
} QZ_EXTIN_ADCPhase_t;

typedef struct {
    QZ_U32 u32RUGain;
    QZ_U32 u32GYGain;
    QZ_U32 u32BVGain;
    QZ_U32 u32RUOffset;
    QZ_U32 u32GYOffset;
    QZ_U32 u32BVOffset;
} QZ_EXTIN_ADCGainOffset_t;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 20 */
    QZ_U16 u16PhaseRange;
    QZ_U32 u32GainRange;
    QZ_U32 u32OffsetRange;
    QZ_U16 u16PcMinClock;
    QZ_U16 u16PcMaxClock;
    QZ_U8 u8PcModeIndex;
    QZ_U16 u16VdVTotal;
} QZ_EXTIN_Attr_t;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 72 */
    QZ_U8 au8Data[38];
    QZ_U32 u32ITC;
    QZ_U8 au8Tail[28];
} QZ_EXTIN_AviInfoFrame_t;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 34 */
    QZ_U8 au8Packet[32];
} QZ_EXTIN_AviPacket_t;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 28 */
    QZ_U8 u8ModeIndex;
    QZ_U32 u32AdcClock;
    QZ_EXTIN_ADCPhase_t stPhase;
    QZ_S32 s32PositionX;
    QZ_S32 s32PositionY;
} QZ_EXTIN_PcModeInfo_t;

/* Data of event 1: one teletext line. */
typedef struct {
    QZ_BOOL bTopField;
    QZ_U8 u8Bytes;
    QZ_U16 u16LineNumber;
    QZ_U8* pu8Data;
} QZ_EXTIN_TtxVbiData_t;

/* Record of SetAttr 1: short audio descriptors (3 bytes each) for the HDMI EDID. */
typedef struct {
    const QZ_U8* pu8Data;
    QZ_U32 u32Count;
} QZ_EXTIN_EdidDescriptor_t;

/* u32First: a word the callers ignore; u32Event: one event; pData: the event's record. */
typedef void (*QZ_EXTIN_Callback_t)(QZ_U32 u32First, QZ_U32 u32Event, void* pData);

typedef struct {
    QZ_U32 u32EventMask;
    QZ_EXTIN_Callback_t pfnCallback;
    QZ_U32 u32Reserved;
} QZ_EXTIN_CallbackParams_t;

QZ_RESULT QZ_EXTIN_GetInputSourceCaps(QZ_U32 eSourceType, QZ_EXTIN_InputSourceCaps_t* pstCaps);
/* Open of an open input: QZ_ERR_BUSY. GetHandle: a reference to an open input. */
QZ_RESULT QZ_EXTIN_Open(QZ_U32 eSourceType, QZ_U32 u32Index, QZ_HANDLE* phExtin);
QZ_RESULT QZ_EXTIN_GetHandle(QZ_U32 eSourceType, QZ_U32 u32Index, QZ_HANDLE* phExtin);
QZ_RESULT QZ_EXTIN_DupHandle(QZ_HANDLE hExtin, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_EXTIN_Close(QZ_HANDLE hExtin);
/* The status follows the port's timeline in board.json, from the moment the input opened. */
QZ_RESULT QZ_EXTIN_GetSignalStatus(QZ_HANDLE hExtin, QZ_U32* peStatus);
/* Only with a stable signal (else QZ_ERR_NOT_AVAILABLE). */
QZ_RESULT QZ_EXTIN_GetVideoFormat(QZ_HANDLE hExtin, QZ_EXTIN_VideoFormat_t* pstFormat);
/* ADC calls: VGA, YPbPr and SCART; other types answer QZ_ERR_NOT_SUPPORT. */
QZ_RESULT QZ_EXTIN_SetADCPhase(QZ_HANDLE hExtin, const QZ_EXTIN_ADCPhase_t* pstPhase);
QZ_RESULT QZ_EXTIN_GetADCPhase(QZ_HANDLE hExtin, QZ_EXTIN_ADCPhase_t* pstPhase);
QZ_RESULT QZ_EXTIN_SetADCGainOffset(QZ_HANDLE hExtin, const QZ_EXTIN_ADCGainOffset_t* pstGainOffset);
QZ_RESULT QZ_EXTIN_GetADCGainOffset(QZ_HANDLE hExtin, QZ_EXTIN_ADCGainOffset_t* pstGainOffset);
QZ_RESULT QZ_EXTIN_SetADCClock(QZ_HANDLE hExtin, QZ_U32 u32Clock);
QZ_RESULT QZ_EXTIN_GetADCClock(QZ_HANDLE hExtin, QZ_U32* pu32Clock);
QZ_RESULT QZ_EXTIN_RunAdcCalibration(QZ_HANDLE hExtin, QZ_U32 eType, QZ_EXTIN_ADCGainOffset_t* pstGainOffset);
/* PC calls: VGA only. */
QZ_RESULT QZ_EXTIN_SetPCPosition(QZ_HANDLE hExtin, QZ_S32 s32X, QZ_S32 s32Y);
QZ_RESULT QZ_EXTIN_GetPCPosition(QZ_HANDLE hExtin, QZ_S32* ps32X, QZ_S32* ps32Y);
QZ_RESULT QZ_EXTIN_PCAuto(QZ_HANDLE hExtin);
QZ_RESULT QZ_EXTIN_UpdatePcModeTable(QZ_HANDLE hExtin, const QZ_EXTIN_PcModeInfo_t* pstMode, QZ_BOOL bSave);
/* HDMI only. */
QZ_RESULT QZ_EXTIN_HdmiGetAviInfoFrameData(QZ_HANDLE hExtin, QZ_EXTIN_AviInfoFrame_t* pstInfoFrame,
                                           QZ_EXTIN_AviPacket_t* pstPacket);
/* SCART only. */
QZ_RESULT QZ_EXTIN_GetScartPin8Level(QZ_HANDLE hExtin, QZ_U32* pu32Level);
/* CVBS, S-Video and SCART. */
QZ_RESULT QZ_EXTIN_SetUserTVSystem(QZ_HANDLE hExtin, QZ_BOOL bEnable, QZ_U32 eTvSystem);
QZ_RESULT QZ_EXTIN_GetUserTVSystem(QZ_HANDLE hExtin, QZ_U32* peTvSystem);
QZ_RESULT QZ_EXTIN_GetAttr(QZ_HANDLE hExtin, QZ_U32 eAttr, QZ_EXTIN_Attr_t* pstAttr);
QZ_RESULT QZ_EXTIN_SetAttr(QZ_HANDLE hExtin, QZ_U32 u32Attr, void* pParam);
/* Teletext lines (board.json "ttx_lines") arrive as event 1 while enabled; not on HDMI or VGA. */
QZ_RESULT QZ_EXTIN_EnableVBIDataOutput(QZ_HANDLE hExtin, QZ_BOOL bEnable);
/* One callback per input; the record is copied and its mask ORs into the registered one.
 * UnRegister takes the mask's events off and returns once no call runs. */
QZ_RESULT QZ_EXTIN_RegisterCallback(QZ_HANDLE hExtin, const QZ_EXTIN_CallbackParams_t* pstCallback);
QZ_RESULT QZ_EXTIN_UnRegisterCallback(QZ_HANDLE hExtin, QZ_U32 u32EventMask);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_EXTIN_InitParams_t) == 28, "EXTIN init record size");
static_assert(offsetof(QZ_EXTIN_InitParams_t, bLoadEdid) == 8, "EXTIN init record: bLoadEdid");
static_assert(sizeof(QZ_EXTIN_InputSourceCaps_t) == 8, "EXTIN caps record size");
static_assert(sizeof(QZ_EXTIN_VideoFormat_t) == 36, "EXTIN video format size");
static_assert(offsetof(QZ_EXTIN_VideoFormat_t, u32Width) == 4 && offsetof(QZ_EXTIN_VideoFormat_t, u32Height) == 8 &&
                  offsetof(QZ_EXTIN_VideoFormat_t, bInterlace) == 12 &&
                  offsetof(QZ_EXTIN_VideoFormat_t, u32FrameRate) == 16 &&
                  offsetof(QZ_EXTIN_VideoFormat_t, eTvSystem) == 24 &&
                  offsetof(QZ_EXTIN_VideoFormat_t, bScartRgb) == 28 &&
                  offsetof(QZ_EXTIN_VideoFormat_t, u32HdmiType) == 32,
              "EXTIN video format offsets");
static_assert(sizeof(QZ_EXTIN_ADCPhase_t) == 12, "EXTIN phase size");
static_assert(sizeof(QZ_EXTIN_ADCGainOffset_t) == 24, "EXTIN gain/offset size");
static_assert(sizeof(QZ_EXTIN_Attr_t) == 20 && offsetof(QZ_EXTIN_Attr_t, u16PcMinClock) == 12 &&
                  offsetof(QZ_EXTIN_Attr_t, u8PcModeIndex) == 16 && offsetof(QZ_EXTIN_Attr_t, u16VdVTotal) == 18,
              "EXTIN attribute record");
static_assert(sizeof(QZ_EXTIN_AviInfoFrame_t) == 72 && offsetof(QZ_EXTIN_AviInfoFrame_t, u32ITC) == 40,
              "EXTIN AVI InfoFrame record");
static_assert(sizeof(QZ_EXTIN_AviPacket_t) == 34, "EXTIN AVI packet record");
static_assert(sizeof(QZ_EXTIN_PcModeInfo_t) == 28 && offsetof(QZ_EXTIN_PcModeInfo_t, stPhase) == 8 &&
                  offsetof(QZ_EXTIN_PcModeInfo_t, s32PositionX) == 20,
              "EXTIN PC mode record");
static_assert(sizeof(void*) != 4 || sizeof(QZ_EXTIN_CallbackParams_t) == 12, "EXTIN callback record: three words");
static_assert(sizeof(void*) != 4 || sizeof(QZ_EXTIN_TtxVbiData_t) == 8, "EXTIN teletext record");
static_assert(sizeof(void*) != 4 || sizeof(QZ_EXTIN_EdidDescriptor_t) == 8, "EXTIN EDID descriptor record");
#endif

#endif /* QZ_EXTIN_H */
