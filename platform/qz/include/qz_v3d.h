/* V3D: the 3D format converter of the display path. */
#ifndef QZ_V3D_H
#define QZ_V3D_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 3D formats. 10 and 13 are used in conversion tables without a name. */
typedef enum {
    E_QZ_V3D_NONE = 0,
    E_QZ_V3D_SIDE_BY_SIDE_HALF = 1,
    E_QZ_V3D_TOP_BOTTOM = 2,
    E_QZ_V3D_FRAME_PACKING_1080P = 3,
    E_QZ_V3D_FRAME_PACKING_720P = 4,
    E_QZ_V3D_LINE_ALTERNATIVE = 5,
    E_QZ_V3D_FRAME_ALTERNATIVE = 6,
    E_QZ_V3D_FIELD_ALTERNATIVE = 7,
    E_QZ_V3D_CHECK_BOARD = 8,
    E_QZ_V3D_2DTO3D = 9,
    E_QZ_V3D_PIXEL_ALTERNATIVE = 11,
    E_QZ_V3D_4K2K_VIDEO_SPLIT = 12,
} QZ_V3D_3dType_e;

/* One conversion rule (20 bytes): what the input format becomes at the scaler output, in
 * the FRC chip and on the panel. Each rule carries its size even when its formats are 0. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 20 */
    QZ_U16 u16Reserved;
    QZ_U32 eInput;  /* QZ_V3D_3dType_e (32-bit) */
    QZ_U32 eOutput;
    QZ_U32 ePelk;   /* the FRC chip's format */
    QZ_U32 ePanel;
} QZ_V3D_ConvRule_t;

#define QZ_V3D_RULE_GROUPS 4
#define QZ_V3D_RULES_PER_GROUP 15

/* Init record (1204 bytes): 60 rules in four groups of fifteen. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 1204 */
    QZ_U16 u16Reserved;
    QZ_V3D_ConvRule_t astRules[QZ_V3D_RULE_GROUPS][QZ_V3D_RULES_PER_GROUP];
} QZ_V3D_InitParams_t;

/* Attribute selectors of SetAttr / GetAttr and the data each takes. */
typedef enum {
    E_QZ_V3D_PARAMTYPE_3D_FORMAT = 0,              /* QZ_U32 format, get only */
    E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG = 1,  /* QZ_U8 */
    E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH = 2,           /* QZ_U8 */
    E_QZ_V3D_PARAMTYPE_3D_GAIN = 3,                /* QZ_U16 */
    E_QZ_V3D_PARAMTYPE_3D_OFFSET = 4,              /* QZ_U16 */
    E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY = 5,      /* QZ_V3D_2dTo3dCapability_t, get only */
    E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM = 6, /* QZ_V3D_FormatDetectParams_t */
    E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO = 7,          /* QZ_U8, set only */
} QZ_V3D_ParamsType_e;

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_V3D_OpenParams_t;

/* Capabilities (8 bytes): bit n of u32Formats set when the unit shows format n. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Formats;
} QZ_V3D_Caps_t;

/* What the 2D-to-3D conversion lets a caller set (4 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 4 */
    QZ_U8 bSupportSetGain;
    QZ_U8 bSupportSetOffset;
} QZ_V3D_2dTo3dCapability_t;

/* How the unit looks for a 3D format in a picture (20 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 20 */
    QZ_U16 u16HorSearchRange;
    QZ_U16 u16VerSearchRange;
    QZ_U16 u16GYPixelThreshold;
    QZ_U16 u16RCrPixelThreshold;
    QZ_U16 u16BCbPixelThreshold;
    QZ_U16 u16HorSampleCount;
    QZ_U16 u16VerSampleCount;
    QZ_U16 u16MaxCheckingFrameCount;
    QZ_U16 u16HitPixelPercentage;
} QZ_V3D_FormatDetectParams_t;

/* Events: a format change (Enable3d, Enable3dTo2d) and a finished detection. */
#define QZ_V3D_EVENT_FORMAT_CHANGED 0x1u
#define QZ_V3D_EVENT_FORMAT_DETECTED 0x2u

/* Called on the unit's callback thread with the event that happened and the user data. */
typedef void (*QZ_V3D_Callback_f)(QZ_HANDLE hV3d, QZ_U32 u32EventFlags, void* pUserData);

/* A registration (12 bytes on the 32-bit target): the events wanted, the function, its data. */
typedef struct {
    QZ_U32 u32EventFlags;
    QZ_V3D_Callback_f pfnCallback;
    void* pUserData;
} QZ_V3D_CallbackParams_t;

/* A null record, or a record whose size field is 0, is accepted; the rules carry the size 20,
 * or 0 each. Init nests with DeInit: a repeated Init answers QZ_OK, counts, and the unit takes
 * the newer record. DeInit that ends the unit ends every handle of it. */
QZ_RESULT QZ_V3D_Init(const QZ_V3D_InitParams_t* pstInitParams);
QZ_RESULT QZ_V3D_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything (the whole init record among it). */
QZ_RESULT QZ_V3D_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* One unit: Open needs Init and answers QZ_ERR_BUSY while the unit is open; GetHandle(0)
 * takes a reference to the open unit; DupHandle gives another; Close drops one, and the
 * unit closes with the last. Every handle drives the same unit. */
QZ_RESULT QZ_V3D_Open(const QZ_V3D_OpenParams_t* pstOpenParams, QZ_HANDLE* phV3d);
QZ_RESULT QZ_V3D_Close(QZ_HANDLE hV3d);
QZ_RESULT QZ_V3D_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phV3d);
QZ_RESULT QZ_V3D_DupHandle(QZ_HANDLE hV3d, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
/* Needs Init only (no handle). */
QZ_RESULT QZ_V3D_GetCaps(QZ_V3D_Caps_t* pstCaps);

/* Shows a format: 0 to 9, 11 and 12 (QZ_V3D_3dType_e); others are refused. */
QZ_RESULT QZ_V3D_Enable3d(QZ_HANDLE hV3d, QZ_U32 e3dType);
/* Shows a 3D format as 2D (0 to 8, 11 and 12); the current format becomes E_QZ_V3D_NONE. */
QZ_RESULT QZ_V3D_Enable3dTo2d(QZ_HANDLE hV3d, QZ_U32 e3dType);
/* The 3D format of what a window shows (an external input's, 0 for other sources). */
QZ_RESULT QZ_V3D_Detect3dFormat(QZ_HANDLE hV3d, QZ_HANDLE hWindow, QZ_U32* pe3dType);
QZ_RESULT QZ_V3D_EnableDualView(QZ_HANDLE hV3d, QZ_U32 bEnable);
/* The rule last set on the unit (four zero formats before any). */
QZ_RESULT QZ_V3D_Set3dConvertRule(QZ_HANDLE hV3d, const QZ_V3D_ConvRule_t* pstRule);
QZ_RESULT QZ_V3D_Get3dConvertRule(QZ_HANDLE hV3d, QZ_V3D_ConvRule_t* pstRule);
/* pData points at the data of the selector (QZ_V3D_ParamsType_e); the record of selector 6
 * carries its size. Selectors outside the table, a get-only one set or a set-only one read
 * answer QZ_ERR_INVALID_PARAMETER. */
QZ_RESULT QZ_V3D_SetAttr(QZ_HANDLE hV3d, QZ_U32 eParamsType, const void* pData);
QZ_RESULT QZ_V3D_GetAttr(QZ_HANDLE hV3d, QZ_U32 eParamsType, void* pData);

/* Registering the same function and data again adds the events to its registration.
 * UnRegister removes the events (0xFFFF: all) from the handle's registrations and returns
 * when none of its callbacks runs any more. */
QZ_RESULT QZ_V3D_RegisterCallback(QZ_HANDLE hV3d, const QZ_V3D_CallbackParams_t* pstParams);
QZ_RESULT QZ_V3D_UnRegisterCallback(QZ_HANDLE hV3d, QZ_U32 u32EventFlags);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_V3D_ConvRule_t) == 20, "V3D conversion rule size");
static_assert(offsetof(QZ_V3D_ConvRule_t, ePanel) == 16, "V3D rule: panel format");
static_assert(sizeof(QZ_V3D_InitParams_t) == 1204, "V3D init record size");
static_assert(offsetof(QZ_V3D_InitParams_t, astRules[1][0]) == 304, "V3D init record: group 1");
static_assert(sizeof(QZ_V3D_OpenParams_t) == 8, "V3D open record size");
static_assert(sizeof(QZ_V3D_Caps_t) == 8, "V3D capability record size");
static_assert(sizeof(QZ_V3D_2dTo3dCapability_t) == 4, "V3D 2D-to-3D capability size");
static_assert(offsetof(QZ_V3D_2dTo3dCapability_t, bSupportSetOffset) == 3, "V3D capability: offset flag");
static_assert(sizeof(QZ_V3D_FormatDetectParams_t) == 20, "V3D format-detect record size");
static_assert(offsetof(QZ_V3D_FormatDetectParams_t, u16HitPixelPercentage) == 18, "V3D detect: hit percentage");
static_assert(sizeof(void*) != 4 || sizeof(QZ_V3D_CallbackParams_t) == 12, "V3D callback record size");
#endif

#endif /* QZ_V3D_H */
