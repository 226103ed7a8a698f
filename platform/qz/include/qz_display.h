/* Display and window module of the QZ API: displays 0 and 1, two windows on each. */
#ifndef QZ_DISPLAY_H
#define QZ_DISPLAY_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_DISPLAY_MAX_DISPLAYS 2
#define QZ_DISPLAY_MAX_WINDOWS 2

/* Display events (flags of the display callback; the event data is a u32 output timing). */
#define QZ_DISPLAY_EVENT_TIMING_CHANGE_START 0x1u
#define QZ_DISPLAY_EVENT_TIMING_CHANGE_DONE 0x2u
/* Window events. */
#define QZ_DISPLAY_WINDOW_EVENT_SOURCE_CHANGE 0x8000u /* data: byte 2 window, byte 3 display */
#define QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE 0x10000u  /* data: u16 width @4, u16 height @6 */

typedef struct {
    QZ_U16 u16Size; /* the callers pass 2 here */
} QZ_DISPLAY_InitParams_t;

typedef void (*QZ_DISPLAY_EventCallback)(QZ_HANDLE hHandle, QZ_U32 u32EventFlags, void* pEventData);

typedef struct {
    QZ_U32 u32EventFlags;
    QZ_DISPLAY_EventCallback pfCallback;
    QZ_U32 u32UserData;
} QZ_DISPLAY_CallbackParams_t;

typedef struct {
    QZ_U8 u8Reserved[2];
    QZ_U8 u8WindowIndex;
    QZ_U8 u8DisplayIndex;
    QZ_U16 u16Width;
    QZ_U16 u16Height;
} QZ_DISPLAY_WindowEventData_t;

typedef struct {
    QZ_U16 u16X;
    QZ_U16 u16Y;
    QZ_U16 u16Width;
    QZ_U16 u16Height;
} QZ_DISPLAY_Rect_t;
#define QZ_DISPLAY_RECT_WHOLE 0xFFFFu

typedef struct {
    QZ_U32 u32Red;
    QZ_U32 u32Green;
    QZ_U32 u32Blue;
} QZ_DISPLAY_Color_t;

typedef struct {
    QZ_U8 u8Size; /* 12; read as a u16 with the byte after it */
    QZ_U8 u8Reserved[3];
    QZ_U32 eTiming;
    QZ_U16 u16HResolution;
    QZ_U16 u16VResolution;
} QZ_DISPLAY_OutputTiming_t;

/* Output timings: the model's table (index -> resolution). */
typedef enum {
    E_QZ_DISPLAY_TIMING_720x240 = 0,
    E_QZ_DISPLAY_TIMING_720x480 = 1,
    E_QZ_DISPLAY_TIMING_720x288 = 2,
    E_QZ_DISPLAY_TIMING_720x576 = 3,
    E_QZ_DISPLAY_TIMING_1280x720_50 = 4,
    E_QZ_DISPLAY_TIMING_1280x720_60 = 5,
    E_QZ_DISPLAY_TIMING_1920x1080_50 = 10,
    E_QZ_DISPLAY_TIMING_1920x1080_60 = 11,
    E_QZ_DISPLAY_TIMING_3840x2160_30 = 26,
    E_QZ_DISPLAY_TIMING_3840x2160_60 = 27,
    E_QZ_DISPLAY_TIMING_NUM = 28
} QZ_DISPLAY_Timing_e;

typedef enum {
    E_QZ_DISPLAY_ATTR_SETOSDTIMING = 0,
    E_QZ_DISPLAY_ATTR_OPCOLORFORMAT = 1,
} QZ_DISPLAY_Attr_e;

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Value;
} QZ_DISPLAY_AttrParams_t;

typedef struct {
    QZ_U16 u16Size;
    QZ_U8 u8SupportedDispCount;
    QZ_U8 u8SupportedWindowCountByDisp;
    QZ_U8 bIsSupport4K2K60POutput;
    QZ_U8 u8Reserved;
} QZ_DISPLAY_Caps_t;

typedef struct {
    QZ_U16 u16Size; /* 24 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Contrast;
    QZ_U32 u32Saturation;
    QZ_U32 u32Hue;
    QZ_U32 u32Brightness;
    QZ_U32 u32Sharpness;
} QZ_DISPLAY_PictureModeParams_t;

typedef struct {
    QZ_U32 u32Value[6]; /* gains and offsets */
} QZ_DISPLAY_ColorTemperature_t;

/* Window attributes. */
#define QZ_DISPLAY_WINDOW_ATTR_FRAME_INFO 1 /* QZ_DISPLAY_WindowFrameInfo_t */
#define QZ_DISPLAY_WINDOW_ATTR_CONNECTED 2  /* one byte */
#define QZ_DISPLAY_WINDOW_ATTR_HDR_ON 3     /* one byte */

typedef struct {
    QZ_U16 u16Size; /* 76 */
    QZ_U16 u16Reserved0;
    QZ_U32 DSStatus;
    QZ_U32 enCodecType;
    QZ_U32 u32YAddress;
    QZ_U32 u32UVAddress;
    QZ_U8 u8DataOnMIF;
    QZ_U8 u8Reserved1;
    QZ_U16 u16FrameRate;
    QZ_U8 u8Interlace;
    QZ_U8 u8Reserved2;
    QZ_U16 u16HorSize;
    QZ_U16 u16VerSize;
    QZ_U16 u16CropRight;
    QZ_U16 u16CropLeft;
    QZ_U16 u16CropBottom;
    QZ_U16 u16CropTop;
    QZ_U8 u8AspectRatio;
    QZ_U8 u8Is3DLayout;
    QZ_U32 en3DLayout;
    QZ_U8 u8DS_Index_Depth;
    QZ_U8 u8EnableDynamicScaling;
    QZ_U16 u16Reserved3;
    QZ_U32 u32DSAddr;
    QZ_U32 u32DSSize;
    QZ_U32 u32SCAddr;
    QZ_U8 u8DS_MIF_Select;
    QZ_U8 u8Reserved4[3];
    QZ_U32 u32AspectWidth;
    QZ_U32 u32AspectHeight;
    QZ_U32 u32Reserved5;
} QZ_DISPLAY_WindowFrameInfo_t;

QZ_RESULT QZ_DISPLAY_Init(const QZ_DISPLAY_InitParams_t* pstInit);
QZ_RESULT QZ_DISPLAY_DeInit(void);
QZ_RESULT QZ_DISPLAY_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_DISPLAY_GetCaps(QZ_U8 u8DispIndex, QZ_DISPLAY_Caps_t* pstCaps);

QZ_RESULT QZ_DISPLAY_Open(QZ_U8 u8DispIndex, QZ_HANDLE* phDisp);
QZ_RESULT QZ_DISPLAY_GetDisplayHandle(QZ_U8 u8DispIndex, QZ_HANDLE* phDisp);
QZ_RESULT QZ_DISPLAY_Close(QZ_HANDLE hDisp);
QZ_RESULT QZ_DISPLAY_OpenWindowHandle(QZ_U8 u8WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin);
QZ_RESULT QZ_DISPLAY_GetWindowHandle(QZ_U8 u8WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin);
QZ_RESULT QZ_DISPLAY_CloseWindowHandle(QZ_HANDLE hWin);
/* A display or a window handle. */
QZ_RESULT QZ_DISPLAY_Dup(QZ_HANDLE hHandle, QZ_U8 bStrongRef, QZ_HANDLE* phNew);

QZ_RESULT QZ_DISPLAY_RegisterDisplayCallback(QZ_HANDLE hDisp, const QZ_DISPLAY_CallbackParams_t* pstCb);
QZ_RESULT QZ_DISPLAY_UnRegisterDisplayCallback(QZ_HANDLE hDisp, QZ_U32 u32EventFlags);
QZ_RESULT QZ_DISPLAY_RegisterWindowCallback(QZ_HANDLE hWin, const QZ_DISPLAY_CallbackParams_t* pstCb);
QZ_RESULT QZ_DISPLAY_UnRegisterWindowCallback(QZ_HANDLE hWin, QZ_U32 u32EventFlags);

/* The input is a video decoder, external-input or front-end handle. */
QZ_RESULT QZ_DISPLAY_ConnectWindowInput(QZ_HANDLE hInput, QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_DisconnectWindowInput(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_EnableWindow(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_DisableWindow(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_GetWindowEnableStatus(QZ_HANDLE hWin, QZ_U32* pu32Status);
QZ_RESULT QZ_DISPLAY_EnableWindowMute(QZ_HANDLE hWin, QZ_U32 u32MuteFlags);
QZ_RESULT QZ_DISPLAY_DisableWindowMute(QZ_HANDLE hWin, QZ_U32 u32MuteFlags);
QZ_RESULT QZ_DISPLAY_SetWindowMuteColor(QZ_HANDLE hWin, const QZ_DISPLAY_Color_t* pstColor);
QZ_RESULT QZ_DISPLAY_GetWindowMuteStatus(QZ_HANDLE hWin, QZ_U32* pu32MuteFlags, QZ_DISPLAY_Color_t* pstColor);

/* A null rectangle removes the crop (input) or takes the whole output (output). The
 * rectangles take effect on ApplyWindowRect; the Get calls return the applied rectangles with
 * the whole-source and whole-output markers resolved to pixels. */
QZ_RESULT QZ_DISPLAY_UpdateWindowInputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect);
QZ_RESULT QZ_DISPLAY_UpdateWindowOutputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect);
QZ_RESULT QZ_DISPLAY_GetWindowInputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect);
QZ_RESULT QZ_DISPLAY_GetWindowOutputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect);
QZ_RESULT QZ_DISPLAY_ApplyWindowRect(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_UpdatePointToPoint(QZ_HANDLE hWin, QZ_U32 bEnable);
QZ_RESULT QZ_DISPLAY_UpdatePanorama(QZ_HANDLE hWin, QZ_U32 bEnable);
QZ_RESULT QZ_DISPLAY_FreezeWindow(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_UnFreezeWindow(QZ_HANDLE hWin);

QZ_RESULT QZ_DISPLAY_SetDisplayColor(QZ_HANDLE hDisp, const QZ_DISPLAY_Color_t* pstColor);
QZ_RESULT QZ_DISPLAY_GetDisplayColor(QZ_HANDLE hDisp, QZ_DISPLAY_Color_t* pstColor);
QZ_RESULT QZ_DISPLAY_SetWindowAlpha(QZ_HANDLE hWin, QZ_U32 u32Alpha);
QZ_RESULT QZ_DISPLAY_GetWindowAlpha(QZ_HANDLE hWin, QZ_U32* pu32Alpha);
QZ_RESULT QZ_DISPLAY_SetWindowZOrder(QZ_HANDLE hWin, QZ_U32 u32ZOrder);
QZ_RESULT QZ_DISPLAY_GetWindowZOrder(QZ_HANDLE hWin, QZ_U32* pu32ZOrder);
/* Set fills the resolutions of the record from the timing. */
QZ_RESULT QZ_DISPLAY_SetOutputTiming(QZ_HANDLE hDisp, QZ_DISPLAY_OutputTiming_t* pstTiming);
QZ_RESULT QZ_DISPLAY_GetOutputTiming(QZ_HANDLE hDisp, QZ_DISPLAY_OutputTiming_t* pstTiming);
QZ_RESULT QZ_DISPLAY_SetAttr(QZ_HANDLE hDisp, QZ_U32 eAttr, const QZ_DISPLAY_AttrParams_t* pstAttr);
QZ_RESULT QZ_DISPLAY_GetAttr(QZ_HANDLE hDisp, QZ_U32 eAttr, QZ_DISPLAY_AttrParams_t* pstAttr);
QZ_RESULT QZ_DISPLAY_SetPixelShift(QZ_HANDLE hDisp, QZ_S32 s32X, QZ_S32 s32Y);
QZ_RESULT QZ_DISPLAY_GetPixelShift(QZ_HANDLE hDisp, QZ_U32* pu32X, QZ_U32* pu32Y);
/* Display or window handle; mode 0-7; the parameter record may be null. */
QZ_RESULT QZ_DISPLAY_GenerateTestPattern(QZ_HANDLE hHandle, QZ_U32 u32Mode, const void* pParams);
QZ_RESULT QZ_DISPLAY_GetWindowAttr(QZ_HANDLE hWin, QZ_U32 u32Attr, void* pValue);
QZ_RESULT QZ_DISPLAY_SetWindowAttr(QZ_HANDLE hWin, QZ_U32 u32Attr, const void* pValue);

QZ_RESULT QZ_DISPLAY_SetWindowPictureMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_PictureModeParams_t* pst);
QZ_RESULT QZ_DISPLAY_GetWindowPictureMode(QZ_HANDLE hWin, QZ_DISPLAY_PictureModeParams_t* pst);
QZ_RESULT QZ_DISPLAY_SetWindowColorTemperature(QZ_HANDLE hWin, const QZ_DISPLAY_ColorTemperature_t* pst);
QZ_RESULT QZ_DISPLAY_GetWindowColorTemperature(QZ_HANDLE hWin, QZ_DISPLAY_ColorTemperature_t* pst);
QZ_RESULT QZ_DISPLAY_SetNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level);
QZ_RESULT QZ_DISPLAY_GetNR(QZ_HANDLE hWin, QZ_U32* pbEnable, QZ_U32* pu32Level);
QZ_RESULT QZ_DISPLAY_EnableGameMode(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_DisableGameMode(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_GetGameMode(QZ_HANDLE hWin, QZ_U32* pbEnable);
QZ_RESULT QZ_DISPLAY_EnableXVYCC(QZ_HANDLE hWin, QZ_U32 u32Format);
QZ_RESULT QZ_DISPLAY_DisableXVYCC(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_GetXVYCC(QZ_HANDLE hWin, QZ_U32* pbEnable, QZ_U32* pu32Format);

/* ---------------------------------------------------------------- picture quality */
typedef enum { E_QZ_DISPLAY_PICTURE_MODE_MIN = 1, E_QZ_DISPLAY_PICTURE_MODE_MAX = 31 } QZ_DISPLAY_PictureMode_TYPE_e;
typedef enum { E_QZ_DISPLAY_COLORRANGE_MIN = 0, E_QZ_DISPLAY_COLORRANGE_MAX = 4 } QZ_DISPLAY_COLORRANGE_e;
typedef enum { E_QZ_DISPLAY_XVYCC_FORMAT_MIN = 0, E_QZ_DISPLAY_XVYCC_FORMAT_NONE = 255 } QZ_DISPLAY_XVYCC_FORMAT_e;
typedef enum { E_QZ_DISPLAY_DC_MIN = 0, E_QZ_DISPLAY_DC_MAX = 6 } QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e;
typedef enum { E_QZ_DISPLAY_OUTPUT_TIMING_MIN = 0, E_QZ_DISPLAY_OUTPUT_TIMING_MAX = 27 } QZ_DISPLAY_OutputTiming_e;
typedef enum { E_QZ_DISPLAY_GAMMA_ENTRY_256 = 0, E_QZ_DISPLAY_GAMMA_ENTRY_1024 = 1 } QZ_DISPLAY_GAMMA_ENTRY_TYPE_e;
typedef enum { E_QZ_DISPLAY_GAMMA_BIT_10 = 0, E_QZ_DISPLAY_GAMMA_BIT_12 = 1 } QZ_DISPLAY_GAMMA_BIT_TYPE_e;
typedef enum {
    E_QZ_DISPLAY_COLOR_STAGE_INPUT = 1,
    E_QZ_DISPLAY_COLOR_STAGE_PQ = 2,
    E_QZ_DISPLAY_COLOR_STAGE_OUTPUT = 3
} QZ_DISPLAY_COLOR_STAGE_e;
typedef enum { E_QZ_DISPLAY_TEST_PATTERN_MIN = 0, E_QZ_DISPLAY_TEST_PATTERN_MAX = 7 } QZ_DISPLAY_Test_Pattern_Mode_e;

#define QZ_DISPLAY_GAMMA_ENTRIES 256      /* the tables the callers pass hold 256 entries */
#define QZ_DISPLAY_DC_CURVE_POINTS 16
#define QZ_DISPLAY_LUMA_HISTOGRAM_BINS 32

typedef struct {
    QZ_U8 u8Size; /* 12 */
    QZ_U8 u8Reserved;
    QZ_U8 bGameModeEnable;
    QZ_U8 bNREnable;
    QZ_U32 eColorRange;
    QZ_U32 eDCType;
} QZ_DISPLAY_PQStatus_t;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Value[4];
    QZ_U8 u8Flag;
    QZ_U8 u8Reserved;
} QZ_DISPLAY_DemoMode_t;

typedef struct {
    QZ_U32 eEntryType;
    QZ_U32 eBitType;
    QZ_U16* pu16Red;   /* QZ_DISPLAY_GAMMA_ENTRIES each */
    QZ_U16* pu16Green;
    QZ_U16* pu16Blue;
} QZ_DISPLAY_GammaSetting_t;

typedef struct {
    QZ_U16 u16Size; /* 24 */
    QZ_U16 u16X;
    QZ_U16 u16Y;
    QZ_U16 u16Width;
    QZ_U16 u16Height;
    QZ_U16 u16Reserved;
    QZ_U32 eColorStage;
    QZ_U32 u32Value;
    QZ_U8 u8Value;
    QZ_U8 u8Reserved[3];
} QZ_DISPLAY_PixelReportWindow_t;

typedef struct {
    QZ_U16 u16Size; /* 40 */
    QZ_U16 u16Reserved;
    QZ_U32 u32RCrMin;
    QZ_U32 u32RCrMax;
    QZ_U32 u32GYMin;
    QZ_U32 u32GYMax;
    QZ_U32 u32BCbMin;
    QZ_U32 u32BCbMax;
    QZ_U32 u32RCrSum;
    QZ_U32 u32GYSum;
    QZ_U32 u32BCbSum;
} QZ_DISPLAY_PixelReport_t;

typedef struct {
    QZ_U16 u16Size; /* 18 */
    QZ_U8 u8Value[16]; /* one value per colour type */
} QZ_DISPLAY_AdvancedColor_t;

typedef struct {
    QZ_U8 au8Info[68];
} QZ_DISPLAY_ModeInfo_t;

typedef struct {
    QZ_U16 u16Size; /* 172 */
    QZ_U16 u16Value;
    QZ_U8 au8Value[3];
    QZ_U8 au8Data[165];
} QZ_DISPLAY_HdrMetadata_t;

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U8 bHdrEnable;
    QZ_U8 bAutoDetect;
    QZ_U32 eActiveHdrLevel;
} QZ_DISPLAY_HdrStatus_t;

QZ_RESULT QZ_DISPLAY_GetPQStatus(QZ_HANDLE hWin, QZ_DISPLAY_PQStatus_t* pstStatus);
/* How much the window's picture changed since the previous call (0 to 255). */
QZ_RESULT QZ_DISPLAY_GetMotion(QZ_HANDLE hWin, QZ_U32* pu32Motion);
QZ_RESULT QZ_DISPLAY_SetMPEGNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level);
QZ_RESULT QZ_DISPLAY_GetMPEGNR(QZ_HANDLE hWin, QZ_U32* pbEnable, QZ_U32* pu32Level);
QZ_RESULT QZ_DISPLAY_EnableFilmMode(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_DisableFilmMode(QZ_HANDLE hWin);
QZ_RESULT QZ_DISPLAY_GetFilmMode(QZ_HANDLE hWin, QZ_U32* pbEnable);
QZ_RESULT QZ_DISPLAY_SetDemoMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_DemoMode_t* pstDemo);
QZ_RESULT QZ_DISPLAY_GetDemoMode(QZ_HANDLE hWin, QZ_U32* pu32Mode, QZ_DISPLAY_DemoMode_t* pstDemo);
/* A display or a window handle; the three tables hold QZ_DISPLAY_GAMMA_ENTRIES entries. */
QZ_RESULT QZ_DISPLAY_SetGAMMA(QZ_HANDLE hHandle, QZ_U32 u32Type, const QZ_DISPLAY_GammaSetting_t* pstGamma);
QZ_RESULT QZ_DISPLAY_GetGAMMA(QZ_HANDLE hHandle, QZ_U32* pu32Type, QZ_U16* pu16Red, QZ_U16* pu16Green, QZ_U16* pu16Blue);
QZ_RESULT QZ_DISPLAY_SetInputColorRange(QZ_HANDLE hWin, QZ_U32 eRange);
QZ_RESULT QZ_DISPLAY_SetDynamicContrastMode(QZ_HANDLE hWin, QZ_U32 eType);
/* Curves of QZ_DISPLAY_DC_CURVE_POINTS points. */
QZ_RESULT QZ_DISPLAY_SetDynamicContrastCurve(QZ_HANDLE hWin, const QZ_U32* pu32Curve);
QZ_RESULT QZ_DISPLAY_GetDynamicContrastCurve(QZ_HANDLE hWin, QZ_U32* pu32Curve);
/* BT.601 luma of the window's picture (inside the luma report window when one is set). */
QZ_RESULT QZ_DISPLAY_GetLumaHistogram(QZ_HANDLE hWin, QZ_U32 u32Type, QZ_U32* pu32Bins);
QZ_RESULT QZ_DISPLAY_GetAverageLuma(QZ_HANDLE hWin, QZ_U32* pu32Luma);
QZ_RESULT QZ_DISPLAY_LumaReportWindow(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRange);
QZ_RESULT QZ_DISPLAY_SetPixelReportWindow(QZ_HANDLE hWin, QZ_U32 bEnable, const QZ_DISPLAY_PixelReportWindow_t* pst);
/* Minimum, maximum and sum of each colour over the pixel report window of the picture. */
QZ_RESULT QZ_DISPLAY_GetPixelReport(QZ_HANDLE hWin, QZ_DISPLAY_PixelReport_t* pstReport);
QZ_RESULT QZ_DISPLAY_SetPQGRuleStatus(QZ_HANDLE hHandle, QZ_U32 u32Rule, QZ_U32 u32Status);
QZ_RESULT QZ_DISPLAY_GetPQGRuleStatus(QZ_HANDLE hHandle, QZ_U32 u32Rule, QZ_U32* pu32Status);
QZ_RESULT QZ_DISPLAY_SetAdvancedColor(QZ_HANDLE hWin, QZ_U32 eHsbType, QZ_U32 eColorType, QZ_U8 u8Value);
QZ_RESULT QZ_DISPLAY_GetAdvancedColor(QZ_HANDLE hWin, QZ_U32 eHsbType, QZ_DISPLAY_AdvancedColor_t* pst);
QZ_RESULT QZ_DISPLAY_SetMode(QZ_HANDLE hWin, const QZ_DISPLAY_ModeInfo_t* pstInfo, QZ_U32 u32WinEnable);
QZ_RESULT QZ_DISPLAY_SetHdrMetadata(QZ_HANDLE hWin, const QZ_DISPLAY_HdrMetadata_t* pst);
QZ_RESULT QZ_DISPLAY_SetHdrLevel(QZ_HANDLE hWin, QZ_U8 u8Value, QZ_U32 u32Level);
QZ_RESULT QZ_DISPLAY_GetHdrStatus(QZ_HANDLE hWin, QZ_DISPLAY_HdrStatus_t* pst);

#ifdef __cplusplus
}

#ifdef __cplusplus
static_assert(sizeof(QZ_DISPLAY_Rect_t) == 8, "rect");
static_assert(sizeof(QZ_DISPLAY_PQStatus_t) == 12, "pq status");
static_assert(sizeof(QZ_DISPLAY_DemoMode_t) == 12, "demo mode record");
static_assert(offsetof(QZ_DISPLAY_DemoMode_t, u8Flag) == 10, "demo mode record");
static_assert(sizeof(QZ_DISPLAY_PixelReportWindow_t) == 24, "pixel report window");
static_assert(offsetof(QZ_DISPLAY_PixelReportWindow_t, eColorStage) == 12, "pixel report window");
static_assert(offsetof(QZ_DISPLAY_PixelReportWindow_t, u8Value) == 20, "pixel report window");
static_assert(sizeof(QZ_DISPLAY_PixelReport_t) == 40, "pixel report");
static_assert(sizeof(QZ_DISPLAY_AdvancedColor_t) == 18, "advanced colour");
static_assert(sizeof(QZ_DISPLAY_ModeInfo_t) == 68, "mode record");
static_assert(sizeof(QZ_DISPLAY_HdrMetadata_t) == 172, "hdr metadata");
static_assert(sizeof(QZ_DISPLAY_HdrStatus_t) == 8, "hdr status");
static_assert(sizeof(QZ_DISPLAY_Caps_t) == 6, "caps record");
static_assert(sizeof(QZ_DISPLAY_OutputTiming_t) == 12, "timing record");
static_assert(sizeof(QZ_DISPLAY_AttrParams_t) == 8, "attr record");
static_assert(sizeof(QZ_DISPLAY_PictureModeParams_t) == 24, "picture mode record");
static_assert(sizeof(QZ_DISPLAY_WindowFrameInfo_t) == 76, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, u16FrameRate) == 22, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, u16HorSize) == 26, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, u8AspectRatio) == 38, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, en3DLayout) == 40, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, u32DSAddr) == 48, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, u8DS_MIF_Select) == 60, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowFrameInfo_t, u32AspectHeight) == 68, "frame record");
static_assert(offsetof(QZ_DISPLAY_WindowEventData_t, u16Width) == 4, "window event");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_DISPLAY_CallbackParams_t) == 12, "callback record");
static_assert(sizeof(QZ_DISPLAY_GammaSetting_t) == 20, "gamma record");
#endif
#endif
#endif

#endif /* QZ_DISPLAY_H */
